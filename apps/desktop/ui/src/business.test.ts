import { describe, expect, test } from 'vitest';

import type { EstPayment, ScheduleC } from './api/business';
import { barShares, followedText, paidTotals, yearOf } from './business';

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
