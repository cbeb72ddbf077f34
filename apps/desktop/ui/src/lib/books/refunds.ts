// refunds.ts: how a line's refund marks read. A refunded line is netted with the line that
// reverses it, and the two count in no total; a partial refund is money back against an earlier
// purchase, counted against spending rather than as income.
import type { TxnRow } from '../../api/books/transactions';

type Marked = Pick<TxnRow, 'refunded' | 'partialRefund'>;

// The mark the list shows beside the line's amount; null for a line with neither.
export function refundMark(line: Marked): string | null {
  if (line.refunded) return 'Refunded';
  if (line.partialRefund) return 'Partial refund';
  return null;
}

// What the line's panel says of it in its totals; null for a line with neither mark.
export function refundSaid(line: Marked): string | null {
  if (line.refunded) return 'Refunded: this line and the one that reverses it count in no total.';
  if (line.partialRefund) return 'A partial refund: it lowers spending rather than counting as income.';
  return null;
}
