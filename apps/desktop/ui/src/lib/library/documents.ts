// documents.ts: what the Documents screen says about filed documents, vault rows and log
// entries, worked out apart from the screen.
import type { DocumentRow, FiledDoc, FilingEntry, PaystubSummary, SsaSummary } from '../../api/library/documents';
import { formatCents } from '../money';

// One line about a filed document: where it went, what was imported, and whether it was known.
export function filedSummary(doc: FiledDoc): string {
  const parts: string[] = [];
  if (doc.duplicate) parts.push('Already filed');
  else if (doc.filedAs !== null) parts.push(`Filed as ${doc.filedAs}`);
  else parts.push('Kept in the vault');
  if (doc.imported !== null) {
    const { added, skippedDuplicates, account } = doc.imported;
    parts.push(`${added} ${added === 1 ? 'line' : 'lines'} added to ${account}${skippedDuplicates > 0 ? `, ${skippedDuplicates} already there` : ''}`);
  }
  if (doc.pages !== null) parts.push(doc.pages);
  return parts.join(' · ');
}

// The fields of a vault row as "Amount due $42.50; Total $4.20".
export function fieldsText(row: DocumentRow): string {
  return row.fields.map((f) => `${f.label} ${formatCents(f.cents)}`).join('; ');
}

// What a log entry says happened.
export function entryOutcome(entry: FilingEntry): string {
  if (entry.error !== null) return `Couldn't file: ${entry.error}`;
  if (entry.duplicate) return 'Already filed';
  const where = entry.filedAs ?? entry.name;
  if (entry.account !== null) return `${where}: ${entry.added} added to ${entry.account}, ${entry.already} already there`;
  return where;
}

export type Share = { label: string; cents: number; part: number };

// Where one period's gross pay goes: taxes, retirement, benefits and net pay, as parts of the
// gross (0 to 1) for a split bar; the taxes take in Social Security and Medicare.
export function payShares(stub: PaystubSummary): Share[] {
  const taxes = stub.federalTaxCents + stub.stateTaxCents + stub.socialSecurityCents + stub.medicareCents;
  const parts = [
    { label: 'Taxes', cents: taxes },
    { label: 'Retirement', cents: stub.retirementCents },
    { label: 'Benefits', cents: stub.benefitsCents },
    { label: 'Net pay', cents: stub.netCents },
  ];
  const whole = parts.reduce((sum, p) => sum + Math.max(0, p.cents), 0);
  return parts.map((p) => ({ ...p, part: whole > 0 ? Math.max(0, p.cents) / whole : 0 }));
}

// The three monthly benefits as bars, each a part (0 to 1) of the largest; a missing one is 0.
export function benefitBars(ssa: SsaSummary): Share[] {
  const bars = [
    { label: 'At 62', cents: ssa.monthlyAt62Cents ?? 0 },
    { label: ssa.fullRetirementAge !== null ? `At ${ssa.fullRetirementAge}` : 'At full retirement age', cents: ssa.monthlyAtFullRetirementCents ?? 0 },
    { label: 'At 70', cents: ssa.monthlyAt70Cents ?? 0 },
  ];
  const top = Math.max(...bars.map((b) => b.cents));
  return bars.map((b) => ({ ...b, part: top > 0 ? b.cents / top : 0 }));
}
