// business.ts: the Business page's arithmetic and words: the bars of the Schedule C lines, the
// year's paid totals, and what a remembered move did.
import type { EstPayment, ScheduleC } from './api/business';
import type { Cents } from './money';

// Each line's bar as a share (0 to 100) of the largest deductible amount; losses draw no bar.
export function barShares(report: ScheduleC): number[] {
  const largest = Math.max(0, ...report.lines.map((line) => line.deductibleCents));
  return report.lines.map((line) => (largest > 0 ? (100 * Math.max(0, line.deductibleCents)) / largest : 0));
}

// As the books count them: "state" exactly is state, anything else federal.
export function paidTotals(payments: EstPayment[]): { federalCents: Cents; stateCents: Cents } {
  let federalCents = 0;
  let stateCents = 0;
  for (const payment of payments) {
    if (payment.kind === 'state') stateCents += payment.cents;
    else federalCents += payment.cents;
  }
  return { federalCents, stateCents };
}

// What the page says after a move with "remember for this merchant".
export function followedText(count: number): string {
  if (count === 0) return 'No other line of this merchant moved.';
  return count === 1 ? '1 other line of this merchant followed.' : `${count} other lines of this merchant followed.`;
}

// A four-digit year of the page's year box, or undefined.
export function yearOf(text: string): number | undefined {
  const trimmed = text.trim();
  return /^\d{4}$/.test(trimmed) ? Number(trimmed) : undefined;
}
