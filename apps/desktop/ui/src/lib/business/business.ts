// business.ts: the Business page's arithmetic and words: the bars of the Schedule C lines, the
// year's paid totals, what a remembered move did, the estimate's notes and due dates, and paid
// against required.
import type { EstPayment, QuarterlyEstimate, ScheduleC } from '../../api/business/business';
import type { Cents } from '../money';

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

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

// Not business days: weekends, the third Monday of January, and the April holiday (16 April,
// observed on the 15th when it is a Saturday and on the 17th when it is a Sunday).
function isBusinessDay(date: Date): boolean {
  const weekday = date.getUTCDay();
  if (weekday === 0 || weekday === 6) return false;
  const [month, day] = [date.getUTCMonth() + 1, date.getUTCDate()];
  if (month === 1 && weekday === 1 && day >= 15 && day <= 21) return false;
  if (month === 4) {
    const sixteenth = new Date(Date.UTC(date.getUTCFullYear(), 3, 16)).getUTCDay();
    const holiday = sixteenth === 6 ? 15 : sixteenth === 0 ? 17 : 16;
    if (day === holiday) return false;
  }
  return true;
}

// The year's four estimated-payment due dates: 15 April, 15 June, 15 September and 15 January
// of the next year, each moved on to a business day.
export function dueDates(year: number): string[] {
  return [
    [year, 4],
    [year, 6],
    [year, 9],
    [year + 1, 1],
  ].map(([y, month]) => {
    const date = new Date(Date.UTC(y, month - 1, 15));
    date.setUTCFullYear(y); // years below 100 are not moved into the 1900s
    while (!isBusinessDay(date)) date.setUTCDate(date.getUTCDate() + 1);
    return `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
  });
}

// What the estimate's figures rest on, in words.
export function estimateNotes(estimate: QuarterlyEstimate): string[] {
  const figures = [estimate.fromTransactions, ...(estimate.fromPlan ? [estimate.fromPlan] : [])];
  const notes: string[] = [];
  if (figures.some((t) => t.safeHarborUsed))
    notes.push(`Last year's tax set the federal amount: paying ${estimate.safeHarborRate ?? 100}% of it is safe.`);
  if (figures.some((t) => t.under1000)) notes.push('The federal balance is under $1,000, so no federal estimated payments are required.');
  if (estimate.withheldFederalCents === null)
    notes.push('A wage stream has no withholding entry, so withholding is not counted against the federal amount.');
  if (estimate.stateIsEstimate) notes.push("The state's tax figures are approximate.");
  notes.push('Above its taxable-income limit the business income deduction is left out, so the figure may be high.');
  return notes;
}

// The year's payments against what the books' estimate requires for it: federal at the required
// amount, state at the state tax. The share is 0 to 100.
export function paidAgainstRequired(estimate: QuarterlyEstimate): { paidCents: Cents; requiredCents: Cents; share: number } {
  const t = estimate.fromTransactions;
  const requiredCents = Math.max(0, t.requiredFederalCents) + Math.max(0, t.stateCents);
  const paidCents = estimate.paidFederalCents + estimate.paidStateCents;
  const share = requiredCents > 0 ? Math.min(100, (100 * Math.max(0, paidCents)) / requiredCents) : paidCents > 0 ? 100 : 0;
  return { paidCents, requiredCents, share };
}
