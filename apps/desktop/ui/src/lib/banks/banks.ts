// banks.ts: what the Banks screen says about a linked bank and a sync.
import type { BankOutcome, BankSyncReport, LinkedItem } from '../../api/banks/banks';

// The state of a linked bank in words.
export function statusText(item: LinkedItem): string {
  if (item.status === 'paused') return 'Paused';
  if (item.status === 'login_required') return 'Needs you to sign in again';
  if (item.lastError !== '') return `Last sync failed: ${item.lastError}`;
  if (item.lastSynced === '') return 'Not synced yet';
  return `Synced ${item.lastSynced}`;
}

function plural(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

// "3 new lines, 1 changed, 2 removed", or "Nothing new".
export function reportText(report: BankSyncReport): string {
  const parts: string[] = [];
  if (report.added > 0) parts.push(`${plural(report.added, 'new line')}`);
  if (report.updated > 0) parts.push(`${report.updated} changed`);
  if (report.removed > 0) parts.push(`${report.removed} removed`);
  if (report.reconciled > 0) parts.push(`${report.reconciled} matched to imported lines`);
  if (report.skipped > 0) parts.push(`${report.skipped} skipped`);
  return parts.length === 0 ? 'Nothing new' : parts.join(', ');
}

// One line per bank of a sync of all banks.
export function outcomeText(outcome: BankOutcome): string {
  const said = outcome.report ? reportText(outcome.report) : (outcome.error ?? 'Failed');
  return `${outcome.bank}: ${said}`;
}

// The bank's own picture: only a PNG data address, and a colour only of the "#rrggbb" form.
export function bankLook(item: LinkedItem): { logo?: string; color?: string } {
  const look: { logo?: string; color?: string } = {};
  if (/^data:image\/png;base64,[A-Za-z0-9+/=]+$/.test(item.logo)) look.logo = item.logo;
  if (/^#[0-9a-fA-F]{6}$/.test(item.color)) look.color = item.color;
  return look;
}
