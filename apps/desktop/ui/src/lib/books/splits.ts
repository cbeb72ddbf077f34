// splits.ts: the split editor's rows turned into the parts the program stores. A person types each
// part as a size; it takes the line's direction, so a $30.00 charge splits into parts below zero.
import type { SplitPart } from '../../api/books/transactions';
import { centsForInput, parseAmount, type Cents, type Read } from '../money';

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

// What the parts still leave of the line, in the line's direction; null while a row doesn't read.
export function remainder(drafts: PartDraft[], lineCents: Cents): Cents | null {
  const parts = partsOf(drafts, lineCents);
  if (!parts.ok) return null;
  return parts.value.reduce((left, part) => left - part.cents, lineCents);
}
