import { describe, expect, test } from 'vitest';

import type { BacktestWindow, FutureSummary, StressRow } from '../../api/planning/plans';
import type { YearPoint } from '../../api/planning/plan_result';
import {
  bandPolygons,
  barShares,
  breakEvenText,
  futureOutcome,
  linePoints,
  percent,
  percentOne,
  readShare,
  readShares,
  readWhole,
  requestOf,
  stressOutcome,
  valueLine,
  windowBars,
  xOf,
  type PlanForm,
} from './plan';

const form: PlanForm = {
  currentYear: '2026',
  age: '45',
  retireAge: '65',
  filing: 'single',
  state: ' ca ',
  salary: '150,000',
  contribution: '20000',
  spending: '80000',
  cash: '',
  taxable: '200000',
  traditional: '$400,000.00',
  roth: '50000',
  socialSecurity: '30000',
  runs: '500',
};

describe('quick-plan form', () => {
  test('reads every box into the request, an empty amount as nothing', () => {
    const read = requestOf(form);
    expect(read).toEqual({
      ok: true,
      value: {
        currentYear: 2026,
        age: 45,
        retireAge: 65,
        filing: 'single',
        state: 'ca',
        salaryCents: 15000000,
        contributionCents: 2000000,
        spendingCents: 8000000,
        cashCents: 0,
        taxableCents: 20000000,
        traditionalCents: 40000000,
        rothCents: 5000000,
        ssAnnualCents: 3000000,
        runs: 500,
      },
    });
  });

  test('names the first box that does not read', () => {
    expect(requestOf({ ...form, currentYear: '26' })).toEqual({ ok: false, error: 'Enter a year like 2026.' });
    expect(requestOf({ ...form, age: '45.5' })).toEqual({ ok: false, error: 'Enter your age in whole years.' });
    expect(requestOf({ ...form, retireAge: '' })).toEqual({
      ok: false,
      error: 'Enter the age you plan to retire at, in whole years.',
    });
    expect(requestOf({ ...form, roth: '1.234' })).toEqual({ ok: false, error: 'Enter an amount like 12.34.' });
    // A retirement age below the age is the engine's to refuse, with its own message.
    expect(requestOf({ ...form, retireAge: '40' }).ok).toBe(true);
  });

  test('whole numbers keep their sign and refuse the rest', () => {
    expect(readWhole('-3', 'x')).toEqual({ ok: true, value: -3 });
    expect(readWhole(' 70 ', 'x')).toEqual({ ok: true, value: 70 });
    expect(readWhole('1e3', 'x')).toEqual({ ok: false, error: 'x' });
    expect(readWhole('1234567890', 'x')).toEqual({ ok: false, error: 'x' });
  });
});

describe('plan figures', () => {
  test('percentages of success', () => {
    expect(percent(0.8924)).toBe('89%');
    expect(percent(0.745)).toBe('75%');
    expect(percent(null)).toBe('—');
    expect(percentOne(0.04)).toBe('4.0%');
  });

  const point = (year: number, p10: number, p50: number, p90: number): YearPoint => ({
    year,
    age: year - 1981,
    balanceCents: p50,
    spendingCents: 0,
    taxesCents: 0,
    p10Cents: p10,
    p50Cents: p50,
    p90Cents: p90,
    agiCents: 0,
    incomeTaxCents: 0,
    marginalRate: 0,
    earnedCents: 0,
    socialSecurityCents: 0,
    withdrawalsCents: 0,
    rmdCents: 0,
    medicareCents: 0,
  });
  const frame = { left: 10, right: 10, top: 0, bottom: 100, width: 220 };
  const y = (v: number) => 100 - v;

  test('one band per year, meeting its neighbours halfway', () => {
    const points = [point(2026, 10, 20, 30), point(2027, 30, 40, 50), point(2028, 50, 60, 70)];
    const bands = bandPolygons(points, frame, y);
    expect(bands).toHaveLength(3);
    expect(bands[0]).toBe('10.0,70.0 10.0,70.0 60.0,60.0 60.0,80.0 10.0,90.0 10.0,90.0');
    expect(bands[1]).toBe('60.0,60.0 110.0,50.0 160.0,40.0 160.0,60.0 110.0,70.0 60.0,80.0');
    expect(linePoints(points, frame, y, (p) => p.p50Cents)).toBe('10.0,80.0 110.0,60.0 210.0,40.0');
    expect(xOf(0, 1, frame)).toBe(110);
    expect(bandPolygons([point(2026, 1, 2, 3)], frame, y)).toHaveLength(1);
  });

  test("a future's balances over the fan: as far as both reach", () => {
    // The future has more years than the fan: only the fan's years are drawn.
    expect(valueLine([20, 40, 60, 80], 3, frame, y)).toBe('10.0,80.0 110.0,60.0 210.0,40.0');
    // A shorter future stops where it ends, on the fan's own x positions.
    expect(valueLine([20, 40], 3, frame, y)).toBe('10.0,80.0 110.0,60.0');
    expect(valueLine([], 3, frame, y)).toBe('');
  });

  test('histogram bars against the tallest', () => {
    expect(barShares([0, 5, 10])).toEqual([0, 0.5, 1]);
    expect(barShares([0, 0])).toEqual([0, 0]);
  });
});

describe('explorer boxes and outcomes', () => {
  test('shares are typed as percentages and sent as fractions', () => {
    const cases: [string, number | string][] = [
      ['90', 0.9],
      [' 62.5% ', 0.625],
      ['0', 0],
      ['150', 1.5], // the engine clamps, and says what it was given
      ['-10', 'hint'],
      ['abc', 'hint'],
      ['', 'hint'],
    ];
    for (const [text, want] of cases) {
      expect(readShare(text, 'hint'), text).toEqual(typeof want === 'number' ? { ok: true, value: want } : { ok: false, error: want });
    }
    expect(readShares('0, 40 60,,100', 'hint')).toEqual({ ok: true, value: [0, 0.4, 0.6, 1] });
    expect(readShares(' , ', 'hint')).toEqual({ ok: false, error: 'hint' });
    expect(readShares('40, x', 'hint')).toEqual({ ok: false, error: 'hint' });
  });

  const future = (depletedYear: number | null, depletedAge: number | null, finalCents: number): FutureSummary => ({
    trial: 1,
    percentile: 0,
    finalCents,
    depletedYear,
    depletedAge,
    balances: [],
    averageReturn: 0,
    earlyReturn: 0,
    worstReturn: 0,
    worstYear: 2026,
  });

  test('how a future and a stress path ended', () => {
    expect(futureOutcome(future(null, null, 123456789))).toBe('Lasted, ending with $1,234,568');
    expect(futureOutcome(future(2051, 84, 0))).toBe('Ran out in 2051 at age 84');
    expect(futureOutcome(future(2051, null, 0))).toBe('Ran out in 2051');
    const row = (succeeded: boolean, depletedYear: number | null): StressRow => ({
      key: 'crash',
      name: 'A crash the year you retire',
      what: '',
      succeeded,
      depletedYear,
      finalCents: 50000,
    });
    expect(stressOutcome(row(true, null))).toBe('Lasted, ending with $500');
    expect(stressOutcome(row(false, 2049))).toBe('Ran out in 2049');
  });

  test('break-even ages', () => {
    expect(breakEvenText({ earlier: 62, later: 67, age: 78.46 })).toBe('age 78.5');
    expect(breakEvenText({ earlier: 67, later: 70, age: null })).toBe('never');
  });

  test('history bars: failed windows stand apart, heights against the best window', () => {
    const w = (startYear: number, succeeded: boolean, finalCents: number): BacktestWindow => ({
      startYear,
      succeeded,
      finalCents,
      depletedYear: succeeded ? null : 2050,
      annualisedReturn: 0,
    });
    expect(windowBars([w(1928, true, 200), w(1929, false, -50), w(1930, true, 100)])).toEqual([
      { startYear: 1928, share: 1, failed: false, finalCents: 200 },
      { startYear: 1929, share: 0, failed: true, finalCents: -50 },
      { startYear: 1930, share: 0.5, failed: false, finalCents: 100 },
    ]);
    // Every window ran out: no division by zero.
    expect(windowBars([w(1928, false, 0)])).toEqual([{ startYear: 1928, share: 0, failed: true, finalCents: 0 }]);
  });
});
