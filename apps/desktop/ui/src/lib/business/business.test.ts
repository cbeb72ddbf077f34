import { describe, expect, test } from 'vitest';

import type { EstPayment, QuarterlyEstimate, ScheduleC, TaxOnProfit } from '../../api/business/business';
import { barShares, dueDates, estimateNotes, followedText, paidAgainstRequired, paidTotals, yearOf } from './business';

const report: ScheduleC = {
  year: 2026,
  grossReceiptsCents: 500000,
  income: [{ category: 'Consulting', cents: 500000 }],
  lines: [
    { line: '18', label: 'Office expense', cents: 4000, deductibleCents: 4000, categories: [{ category: 'Software', cents: 4000 }] },
    { line: '24b', label: 'Deductible meals', cents: 1999, deductibleCents: 999, categories: [{ category: 'Business meals', cents: 1999 }] },
    { line: '27a', label: 'Other expenses', cents: -500, deductibleCents: -500, categories: [{ category: 'Refunds', cents: -500 }] },
  ],
  expensesCents: 4499,
  netProfitCents: 495501,
};

const payment = (kind: string, cents: number): EstPayment => ({ id: 1, year: 2026, day: '2026-04-15', cents, kind, txnId: null });

describe('Schedule C on the page', () => {
  test('bars are shares of the largest deductible amount, never negative', () => {
    expect(barShares(report)).toEqual([100, 24.975, 0]);
    expect(barShares({ ...report, lines: [{ ...report.lines[2] }] })).toEqual([0]);
  });
});

describe('estimated payments on the page', () => {
  test('only "state" exactly counts as state', () => {
    expect(paidTotals([payment('federal', 100), payment('state', 40), payment('State', 5)])).toEqual({ federalCents: 105, stateCents: 40 });
    expect(paidTotals([])).toEqual({ federalCents: 0, stateCents: 0 });
  });
});

describe('page words', () => {
  test('what followed a remembered move', () => {
    expect(followedText(0)).toBe('No other line of this merchant moved.');
    expect(followedText(1)).toBe('1 other line of this merchant followed.');
    expect(followedText(12)).toBe('12 other lines of this merchant followed.');
  });

  test('the year box takes four digits only', () => {
    expect(yearOf(' 2026 ')).toBe(2026);
    expect(yearOf('26')).toBeUndefined();
    expect(yearOf('2026a')).toBeUndefined();
  });
});

const tax: TaxOnProfit = {
  profitCents: 7300000,
  seTaxCents: 1000000,
  federalCents: 800000,
  stateCents: 200000,
  totalCents: 2000000,
  perQuarterCents: 500000,
  nextFederalCents: 450000,
  nextStateCents: 50000,
  leftCents: 1600000,
  householdFederalCents: 3000000,
  requiredFederalCents: 1800000,
  safeHarborUsed: false,
  under1000: false,
};

const estimate: QuarterlyEstimate = {
  year: 2026,
  daysCounted: 74,
  profitSoFarCents: 1480000,
  fromTransactions: tax,
  fromPlan: null,
  wagesCents: 0,
  nextDue: '2026-04-15',
  nextPayment: 1,
  paidFederalCents: 300000,
  paidStateCents: 100000,
  withheldFederalCents: 0,
  priorYear: null,
  safeHarborRate: null,
  stateIsEstimate: false,
};

describe('the quarterly estimate on the page', () => {
  test.each([
    [2026, ['2026-04-15', '2026-06-15', '2026-09-15', '2027-01-15']],
    // 15 January 2028 is a Saturday and the 17th the third Monday.
    [2027, ['2027-04-15', '2027-06-15', '2027-09-15', '2028-01-18']],
    // The 16th is a Saturday, so the April holiday falls on Friday the 15th.
    [2033, ['2033-04-18', '2033-06-15', '2033-09-15', '2034-01-17']],
  ])('the due dates of %i', (year, dates) => {
    expect(dueDates(year)).toEqual(dates);
  });

  test('notes follow the flags of either figure, and the deduction note always shows', () => {
    const last = 'Above its taxable-income limit the business income deduction is left out, so the figure may be high.';
    expect(estimateNotes(estimate)).toEqual([last]);
    const flagged = estimateNotes({
      ...estimate,
      fromPlan: { ...tax, safeHarborUsed: true, under1000: true },
      safeHarborRate: 110,
      withheldFederalCents: null,
      stateIsEstimate: true,
    });
    expect(flagged).toHaveLength(5);
    expect(flagged[0]).toContain('110%');
    expect(flagged[4]).toBe(last);
  });

  test('paid against required counts federal at the required amount and state at its tax', () => {
    expect(paidAgainstRequired(estimate)).toEqual({ paidCents: 400000, requiredCents: 2000000, share: 20 });
    const over = { ...estimate, paidFederalCents: 5000000 };
    expect(paidAgainstRequired(over).share).toBe(100);
    const nothingDue = { ...estimate, fromTransactions: { ...tax, requiredFederalCents: 0, stateCents: -5 } };
    expect(paidAgainstRequired(nothingDue)).toEqual({ paidCents: 400000, requiredCents: 0, share: 100 });
    expect(paidAgainstRequired({ ...nothingDue, paidFederalCents: 0, paidStateCents: 0 }).share).toBe(0);
  });
});
