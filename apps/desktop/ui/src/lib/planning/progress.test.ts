import { describe, expect, it } from 'vitest';

import type { PlanVsActual } from '../../api/planning/plans';
import { pvaChart, statusWords } from './progress';

const base: PlanVsActual = {
  example: false,
  start: '2026-01-01',
  defaultStart: '2026-01-01',
  startSource: 'chosen',
  inflation: 0.025,
  defaultInflation: 0.025,
  startSavingsCents: 100,
  months: [
    { month: '2026-01', end: '2026-01-31', actualCents: 100, netWorthCents: 150, planCents: 100, lowCents: 50, highCents: 150 },
    { month: '2026-02', end: '2026-02-28', actualCents: 200, netWorthCents: 250, planCents: 120, lowCents: 60, highCents: 180 },
  ],
  aheadPath: [{ date: '2027-01-31', age: 50, planCents: 300, lowCents: 0, highCents: 400 }],
  aheadCents: 80,
  aheadShare: 0.6667,
  status: 'ahead',
  withinRange: false,
  checkIns: [{ date: ' 2026-02-10 ', note: 'payday', savingsCents: 400, planCents: 110 }],
};

describe('the plan versus actual chart', () => {
  it('spans every point in time and amount', () => {
    const chart = pvaChart(base, 100, 40);
    expect(chart.plan.startsWith('M0.0,')).toBe(true);
    expect(chart.plan.split(' ')).toHaveLength(3);
    expect(chart.plan.endsWith('100.0,10.0')).toBe(true); // 300 of 0..400
    expect(chart.band.endsWith(' Z')).toBe(true);
    expect(chart.actual.split(' ')).toHaveLength(2);
    expect(chart.checkIns).toEqual([{ x: expect.closeTo(2.74, 1), y: 0, label: '2026-02-10: payday' }]);
  });

  it('draws nothing without points', () => {
    expect(pvaChart({ ...base, months: [], aheadPath: [], checkIns: [] }, 100, 40)).toEqual({
      plan: '',
      band: '',
      actual: '',
      checkIns: [],
    });
  });

  it('words the status', () => {
    expect(statusWords(base)).toBe('Ahead of the plan by 67%.');
    expect(statusWords({ ...base, status: 'behind', aheadShare: -0.05 })).toBe('Behind the plan by 5%.');
    expect(statusWords({ ...base, status: 'no data' })).toBe('No readings since the start yet.');
    expect(statusWords({ ...base, status: 'on track' })).toBe('On track with the plan.');
  });
});
