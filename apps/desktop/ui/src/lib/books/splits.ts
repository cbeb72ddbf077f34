// splits.ts: the split editor's rows turned into the parts the program stores. A person types each
// part as a size; it takes the line's direction, so a $30.00 charge splits into parts below zero.
import type { SplitPart } from '../../api/books/transactions';
import { centsForInput, formatCents, parseAmount, type Cents, type Read } from '../money';

export type PartDraft = { category: string; amount: string };

export function draftsOf(parts: SplitPart[]): PartDraft[] {
  return parts.map((part) => ({ category: part.category, amount: centsForInput(Math.abs(part.cents)) }));
}

// Rows left wholly empty are skipped; the program checks the rest (categories, directions, sums).
export function partsOf(drafts: PartDraft[], lineCents: Cents): Read<SplitPart[]> {
  const sign = lineCents < 0 ? -1 : 1;
  const parts: SplitPart[] = [];
  for (const draft of drafts) {
    if (draft.category.trim() === '' && draft.amount.trim() === '') continue;
    const amount = parseAmount(draft.amount);
    if (!amount.ok) return amount;
    parts.push({ category: draft.category, cents: sign * Math.abs(amount.value) });
  }
  return { ok: true, value: parts };
}

// What the parts still leave of the line, in the line's direction; null while a typed amount
// doesn't read. A part whose amount is still empty shares nothing yet (a categorised line opens
// with its category in the first part and no amount).
export function remainder(drafts: PartDraft[], lineCents: Cents): Cents | null {
  const parts = partsOf(drafts.filter((draft) => draft.amount.trim() !== ''), lineCents);
  if (!parts.ok) return null;
  return parts.value.reduce((left, part) => left - part.cents, lineCents);
}

// The line under the parts: what is left to share, or how to write an amount while one doesn't
// read.
export function shareText(drafts: PartDraft[], lineCents: Cents): string {
  const left = remainder(drafts, lineCents);
  return left === null ? 'Enter each part as an amount like 12.34.' : `Left to share: ${formatCents(left)}`;
}

// The parts to send once they add up to the line: a person is told the difference in money, not
// in the cents the program counts. No parts at all (the split removed) always go.
export function balancedParts(drafts: PartDraft[], lineCents: Cents): Read<SplitPart[]> {
  const parts = partsOf(drafts, lineCents);
  if (!parts.ok || parts.value.length === 0) return parts;
  const sum = parts.value.reduce((total, part) => total + part.cents, 0);
  if (sum !== lineCents) return { ok: false, error: `The parts add up to ${formatCents(sum)} but the line is ${formatCents(lineCents)}.` };
  return parts;
}
