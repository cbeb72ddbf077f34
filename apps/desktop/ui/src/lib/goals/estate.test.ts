import { describe, expect, it } from 'vitest';

import type { LifeEvent } from '../../api/goals/estate';
import { byYear, emptyGrantForm, grantFormOf, grantOf, optionalPercent, percentBox } from './estate';

describe('grant forms', () => {
  it('reads a filled form and writes it back', () => {
    const form = { ...emptyGrantForm(), name: 'Acme', shares: '4800', strike: '1.00', grantDate: ' 2024-03-15 ', price: '11' };
    const read = grantOf(form);
    expect(read).toEqual({
      ok: true,
      value: { name: 'Acme', kind: 'iso', shares: 4800, strikeCents: 100, grantDate: '2024-03-15', cliffMonths: 12, vestMonths: 48, exercised: 0, priceCents: 1100 },
    });
    if (read.ok) expect(grantOf(grantFormOf(read.value))).toEqual(read);
  });

  it('names the box that does not read', () => {
    const cases: [Partial<ReturnType<typeof emptyGrantForm>>, string][] = [
      [{ shares: '1.5' }, 'Enter the shares as a whole number.'],
      [{ shares: '10', cliffMonths: '', strike: '1', price: '1' }, 'Enter the cliff months as a whole number.'],
      [{ shares: '10', strike: '1', price: '1', exercised: '-1' }, 'Enter the exercised shares as a whole number.'],
    ];
    for (const [change, error] of cases) expect(grantOf({ ...emptyGrantForm(), ...change })).toEqual({ ok: false, error });
  });
});

describe('optional percentages', () => {
  it('leaves a blank box unset', () => {
    expect(optionalPercent('  ')).toEqual({ ok: true, value: undefined });
    expect(optionalPercent('24')).toEqual({ ok: true, value: 2400 });
    expect(optionalPercent('x').ok).toBe(false);
    expect(percentBox(undefined)).toBe('');
    expect(percentBox(2450)).toBe('24.5');
  });
});

describe('the timeline by year', () => {
  const event = (year: number, kind: 'adult' | 'child', key: string): LifeEvent => ({ key, whoId: 'a', who: 'A', kind, label: key, year, age: '1' });
  it('keeps the order and parts adults from children', () => {
    const years = byYear([event(2026, 'adult', 'a'), event(2026, 'child', 'b'), event(2026, 'adult', 'c'), event(2030, 'child', 'd')]);
    expect(years.map((y) => [y.year, y.adults.map((e) => e.key), y.children.map((e) => e.key)])).toEqual([
      [2026, ['a', 'c'], ['b']],
      [2030, [], ['d']],
    ]);
    expect(byYear([])).toEqual([]);
  });
});
