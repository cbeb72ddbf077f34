// search.ts: the transaction screen's search and its saved views. A search is words; a line
// matches when every word is found, letter case aside, in its payee, shown name, memo, category
// or split categories, account, note, tags or amount.
import type { TxnRow } from '../../api/books/transactions';
import type { SavedView } from '../../api/books/views';
import { addDays, daysIn } from '../dates';
import { formatCents } from '../money';

export function searchWords(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter((word) => word !== '');
}

function searchedText(row: TxnRow): string {
  return [
    row.payee,
    row.merchant ?? '',
    row.memo,
    row.category ?? 'uncategorized',
    ...row.splits.map((part) => part.category),
    row.account,
    row.note,
    ...row.tags,
    formatCents(row.amountCents),
  ]
    .join('\n')
    .toLowerCase();
}

export function matches(row: TxnRow, words: string[]): boolean {
  if (words.length === 0) return true;
  const text = searchedText(row);
  return words.every((word) => text.includes(word));
}

// The screen's filter, as the saved views keep it.
export type Filter = { from: string; to: string; onlyUncategorized: boolean; query: string; side: string };

// The days a view shows as of `today`: its last `days` days, today among them, or its dates.
export function viewRange(view: SavedView, today: string): { from: string; to: string } {
  if (view.days !== undefined && view.days > 0) return { from: addDays(today, 1 - view.days), to: today };
  return { from: view.from ?? today, to: view.to ?? today };
}

// The view of the filter under `name`: fixed dates, or the same number of days up to today.
export function viewOf(name: string, filter: Filter, recent: boolean): SavedView {
  const base = { name, query: filter.query, onlyUncategorized: filter.onlyUncategorized, side: filter.side };
  if (recent) return { ...base, days: Math.max(1, daysIn(filter.from, filter.to)) };
  return { ...base, from: filter.from, to: filter.to };
}
