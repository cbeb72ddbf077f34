import { describe, expect, test } from 'vitest';

import type { AccountRow } from '../api/books/accounts';
import type { TxnRow } from '../api/books/transactions';
import { axisFor, labelEvery, yOf } from './chart';
import { addDays, addMonths, daysIn, isDay, lastDay, monthLabel } from './dates';
import { groupOrder, sections } from './books/groups';
import { draftOf, emptyDraft, listOf, ruleOf } from './books/rules';
import { matches, searchWords, viewOf, viewRange } from './books/search';
import { partsOf, remainder } from './books/splits';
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

const account = (id: number, name: string, balanceCents: number, group: string | null): AccountRow => ({
  id,
  name,
  kind: 'checking',
  balanceCents,
  openingCents: 0,
  amountsReversed: null,
  side: 'personal',
  owner: 'joint',
  group,
  visibility: 'shared',
});

describe('account sections', () => {
  test('without groups there is one unnamed section', () => {
    const rows = [account(1, 'A', 100, null), account(2, 'B', -50, null)];
    expect(sections(rows)).toEqual([{ name: null, accounts: rows, totalCents: 50 }]);
    expect(sections([])).toEqual([]);
  });

  test('groups come in lower-case order with their totals, the ungrouped accounts last', () => {
    const rows = [
      account(1, 'Loose', 500, null),
      account(2, 'Z1', 1000, 'Zebra'),
      account(3, 'A1', 250, 'apple'),
      account(4, 'Z2', -400, 'Zebra'),
    ];
    expect(sections(rows).map((s) => [s.name, s.totalCents, s.accounts.map((a) => a.name)])).toEqual([
      ['apple', 250, ['A1']],
      ['Zebra', 600, ['Z1', 'Z2']],
      ['Not in a group', 500, ['Loose']],
    ]);
  });

  test('names equal but for letter case keep the order they came in', () => {
    expect(groupOrder(['b', 'B', 'a'])).toEqual(['a', 'b', 'B']);
  });
});

describe('split editor', () => {
  test('parts take the direction of the line and skip empty rows', () => {
    const drafts = [
      { category: 'Groceries', amount: '20.00' },
      { category: '', amount: '' },
      { category: 'Household', amount: '10' },
    ];
    expect(partsOf(drafts, -3000)).toEqual({
      ok: true,
      value: [
        { category: 'Groceries', cents: -2000 },
        { category: 'Household', cents: -1000 },
      ],
    });
    expect(remainder(drafts, -3000)).toBe(0);
    expect(remainder([{ category: 'Pay', amount: '12.50' }], 5000)).toBe(3750);
  });

  test('a part that does not read stops the split before anything is sent', () => {
    expect(partsOf([{ category: 'Groceries', amount: '1.234' }], -3000).ok).toBe(false);
    expect(remainder([{ category: 'Groceries', amount: 'x' }], -3000)).toBeNull();
  });
});

describe('rule editor', () => {
  test('an empty draft sends a rule with no conditions and no actions, for the program to judge', () => {
    expect(ruleOf(emptyDraft())).toEqual({
      ok: true,
      value: {
        id: 0,
        name: '',
        enabled: true,
        when: { accounts: [], owners: [], categories: [] },
        then: { addTags: [], hide: false, split: [] },
      },
    });
  });

  test('a full draft becomes the rule, and a saved rule comes back as the same draft', () => {
    const draft = {
      ...emptyDraft(),
      id: 7,
      name: 'Coffee',
      merchantHow: 'startsWith' as const,
      merchantText: 'BLUE BOTTLE',
      direction: 'out' as const,
      minAmount: '2',
      maxAmount: '15.50',
      accounts: [3],
      categories: 'Dining, ',
      uncategorized: true,
      addTags: 'coffee, treats',
      side: 'business' as const,
      split: [
        { category: 'Dining', percent: '66.67', side: '' },
        { category: 'Office', percent: '33.33', side: 'business' },
      ],
    };
    const rule = ruleOf(draft);
    expect(rule).toEqual({
      ok: true,
      value: {
        id: 7,
        name: 'Coffee',
        enabled: true,
        when: {
          merchant: { how: 'startsWith', text: 'BLUE BOTTLE' },
          direction: 'out',
          minCents: 200,
          maxCents: 1550,
          accounts: [3],
          owners: [],
          categories: ['Dining', ''],
        },
        then: {
          addTags: ['coffee', 'treats'],
          hide: false,
          side: 'business',
          split: [
            { category: 'Dining', basisPoints: 6667 },
            { category: 'Office', basisPoints: 3333, side: 'business' },
          ],
        },
      },
    });
    if (!rule.ok) return;
    const back = draftOf({ ...rule.value, summary: '' });
    expect(ruleOf(back)).toEqual(rule);
  });

  test('an amount or share that does not read is refused on the page', () => {
    expect(ruleOf({ ...emptyDraft(), minAmount: '1.234' })).toEqual({ ok: false, error: 'Enter an amount like 12.34.' });
    expect(ruleOf({ ...emptyDraft(), split: [{ category: 'A', percent: 'half', side: '' }] }).ok).toBe(false);
  });

  test('lists drop blank pieces', () => {
    expect(listOf(' a, ,b ,, c ')).toEqual(['a', 'b', 'c']);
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

function line(change: Partial<TxnRow>): TxnRow {
  return {
    id: 1, day: '2026-10-05', payee: 'BLUE BOTTLE 123', memo: '', amountCents: -450, category: null, account: 'Checking',
    note: '', tags: [], splits: [], refunded: false, partialRefund: false, side: 'personal', sideByHand: false,
    owner: 'joint', ownerByHand: false, hidden: false, byHand: true, private: false, splitOwners: [], ...change,
  };
}

describe('search', () => {
  test('every word must be found, letter case aside, in any of the line\'s texts', () => {
    const row = line({ merchant: 'Blue Bottle', note: 'With Sam', tags: ['treat'], splits: [{ category: 'Coffee', cents: -450 }] });
    const cases: [string, boolean][] = [
      ['', true],
      ['blue   SAM', true],
      ['coffee', true],
      ['treat checking', true],
      ['-$4.50', true],
      ['uncategorized', true],
      ['blue tea', false],
      ['savings', false],
    ];
    for (const [query, want] of cases) expect([query, matches(row, searchWords(query))]).toEqual([query, want]);
    expect(matches(line({ category: 'Dining out' }), searchWords('uncategorized'))).toBe(false);
  });

  test('a view keeps its dates, or the number of days up to the day it is opened', () => {
    const filter = { from: '2026-10-01', to: '2026-10-30', onlyUncategorized: true, query: 'cafe', side: '' };
    const fixed = viewOf('October', filter, false);
    expect(fixed).toEqual({ name: 'October', query: 'cafe', onlyUncategorized: true, side: '', from: '2026-10-01', to: '2026-10-30' });
    expect(viewRange(fixed, '2027-01-15')).toEqual({ from: '2026-10-01', to: '2026-10-30' });
    const recent = viewOf('Month', filter, true);
    expect(recent.days).toBe(30);
    expect(recent.from).toBeUndefined();
    expect(viewRange(recent, '2027-01-15')).toEqual({ from: '2026-12-17', to: '2027-01-15' });
  });
});
