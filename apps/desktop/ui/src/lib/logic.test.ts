import { describe, expect, test } from 'vitest';

import { axisFor, labelEvery, yOf } from './chart';
import { addDays, addMonths, daysIn, isDay, lastDay, monthLabel } from './dates';
import { visibleRows } from './virtual';

describe('visibleRows', () => {
  test('draws only the rows on screen and a few beyond, for a list of a million', () => {
    const shown = visibleRows(400_000, 500, 40, 1_000_000, 5);
    expect(shown.first).toBe(10_000 - 5);
    expect(shown.last - shown.first).toBeLessThan(40);
    expect(shown.before).toBe(shown.first * 40);
    expect(shown.before + (shown.last - shown.first) * 40 + shown.after).toBe(40_000_000);
  });

  test('stays within the list at both ends and when scrolled past a list that shrank', () => {
    expect(visibleRows(0, 500, 40, 3)).toEqual({ first: 0, last: 3, before: 0, after: 0 });
    const past = visibleRows(1_000_000, 500, 40, 10);
    expect(past.first).toBeLessThanOrEqual(past.last);
    expect(past.last).toBe(10);
    expect(past.after).toBe(0);
    expect(visibleRows(0, 500, 40, 0)).toEqual({ first: 0, last: 0, before: 0, after: 0 });
  });
});

describe('chart axis', () => {
  test('takes in zero and every value, with round whole-dollar steps', () => {
    const axis = axisFor([123456, -45000, 80000]);
    expect(axis.low).toBeLessThanOrEqual(-45000);
    expect(axis.high).toBeGreaterThanOrEqual(123456);
    expect(axis.ticks).toContain(0);
    const step = axis.ticks[1] - axis.ticks[0];
    expect(step % 100).toBe(0);
    expect(String(step / 100)).toMatch(/^[125]0*$/);
  });

  test('an empty or flat series still gives a drawable axis', () => {
    for (const values of [[], [0, 0]]) {
      const axis = axisFor(values);
      expect(axis.high).toBeGreaterThan(axis.low);
      expect(Number.isFinite(yOf(0, axis, 10, 200))).toBe(true);
    }
  });

  test('maps the high end to the top and the low end to the bottom', () => {
    const axis = axisFor([10000, -10000]);
    expect(yOf(axis.high, axis, 10, 210)).toBe(10);
    expect(yOf(axis.low, axis, 10, 210)).toBe(210);
    expect(labelEvery(60, 600)).toBeGreaterThan(1);
    expect(labelEvery(5, 600)).toBe(1);
  });
});

describe('months', () => {
  test.each([
    ['2026-01', -1, '2025-12'],
    ['2026-12', 1, '2027-01'],
    ['2026-03', -14, '2025-01'],
  ])('%s moved by %d is %s', (month, by, expected) => {
    expect(addMonths(month, by)).toBe(expected);
  });

  test('last days and labels', () => {
    expect(lastDay('2028-02')).toBe('2028-02-29');
    expect(lastDay('2026-02')).toBe('2026-02-28');
    expect(lastDay('2026-12')).toBe('2026-12-31');
    expect(monthLabel('2026-10')).toBe('October 2026');
  });
});

describe('days', () => {
  test('only real days in the program\'s form read as days', () => {
    const cases: [string, boolean][] = [
      ['2026-10-05', true],
      ['2028-02-29', true],
      ['2026-02-29', false],
      ['2026-13-01', false],
      ['10/05/2026', false],
      ['2026-1-05', false],
      [' 2026-10-05', false],
    ];
    for (const [text, want] of cases) expect([text, isDay(text)]).toEqual([text, want]);
  });

  test('steps across months and years, and counts both ends', () => {
    expect(addDays('2026-12-31', 1)).toBe('2027-01-01');
    expect(addDays('2026-03-01', -1)).toBe('2026-02-28');
    expect(daysIn('2026-10-01', '2026-10-01')).toBe(1);
    expect(daysIn('2026-02-27', '2026-03-02')).toBe(4);
  });
});
