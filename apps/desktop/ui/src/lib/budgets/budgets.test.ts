import { describe, expect, test } from 'vitest';

import type { BudgetFillRow } from '../../api/budgets/budgets';
import { fillPicks, monthsOf, needsShare, picksTotal } from './budgets';

const row = (category: string): BudgetFillRow => ({
  category,
  averageCents: 1000,
  lastMonthCents: 0,
  monthsWithSpending: 1,
  currentCents: null,
});

describe('budget fill form', () => {
  test('only ticked rows become picks, read as typed', () => {
    const picks = fillPicks([row('Food'), row('Fun'), row('Rent')], [
      { ticked: true, text: '$1,200.50' },
      { ticked: false, text: 'nonsense' },
      { ticked: true, text: '0' },
    ]);
    expect(picks).toEqual({
      ok: true,
      value: [
        { category: 'Food', monthlyCents: 120050 },
        { category: 'Rent', monthlyCents: 0 },
      ],
    });
    expect(picks.ok && picksTotal(picks.value)).toBe(120050);
  });

  test('one amount that does not read refuses the form', () => {
    expect(fillPicks([row('Food')], [{ ticked: true, text: '12.345' }])).toEqual({
      ok: false,
      error: 'Food: Enter an amount like 12.34.',
    });
    expect(fillPicks([row('Food')], [{ ticked: true, text: '-5' }]).ok).toBe(false);
  });
});

describe('needs and plan months', () => {
  test('the needs share rounds and is 0 without spending', () => {
    expect(needsShare(1, 2)).toBe(33);
    expect(needsShare(0, 0)).toBe(0);
    expect(needsShare(500, 0)).toBe(100);
  });

  test('years open into their months and months stay as they are', () => {
    expect(monthsOf(['2026-05', '2026-06', '2026-07'], [2, 0])).toEqual(['2026-05', '2026-07']);
    expect(monthsOf(['2025', '2026'], [1])).toHaveLength(12);
    expect(monthsOf(['2025'], [0])[11]).toBe('2025-12');
    expect(monthsOf(['2025'], [4])).toEqual([]);
  });
});
