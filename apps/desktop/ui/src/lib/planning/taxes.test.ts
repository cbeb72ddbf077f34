import { describe, expect, test } from 'vitest';

import { formatDollars, formatRate, readYear, stateName, states } from './taxes';

describe('tax figures', () => {
  test('dollars round half away from zero and group by thousands', () => {
    expect(formatDollars(1317000)).toBe('$13,170');
    expect(formatDollars(0)).toBe('$0');
    expect(formatDollars(149)).toBe('$1');
    expect(formatDollars(150)).toBe('$2');
    expect(formatDollars(-150)).toBe('-$2');
    expect(formatDollars(-49)).toBe('$0');
    expect(formatDollars(3699999102505000)).toBe('$36,999,991,025,050');
  });

  test('rates show at most two decimals, without trailing zeros', () => {
    expect(formatRate(0.2082)).toBe('20.82%');
    expect(formatRate(0.22)).toBe('22%');
    expect(formatRate(0.08366666666666667)).toBe('8.37%');
    expect(formatRate(0.1)).toBe('10%');
    expect(formatRate(0)).toBe('0%');
    expect(formatRate(0.0765)).toBe('7.65%');
    expect(formatRate(0.105)).toBe('10.5%');
  });
});

describe('tax inputs', () => {
  test('the 51 jurisdictions, each once, found in any letter case', () => {
    expect(states).toHaveLength(51);
    expect(new Set(states.map(([code]) => code)).size).toBe(51);
    expect(stateName('ny')).toBe('New York');
    expect(stateName(' DC ')).toBe('District of Columbia');
    expect(stateName('zz')).toBe('zz');
  });

  test('years are four digits', () => {
    expect(readYear(' 2031 ')).toEqual({ ok: true, value: 2031 });
    expect(readYear('31')).toEqual({ ok: false, error: 'Enter a year like 2026.' });
    expect(readYear('2031.5')).toEqual({ ok: false, error: 'Enter a year like 2026.' });
  });
});
