import { describe, expect, test } from 'vitest';

import type { AccountRow } from '../../api/books/accounts';
import type { TxnRow } from '../../api/books/transactions';
import { groupOrder, sections } from './groups';
import { draftOf, emptyDraft, listOf, ruleOf } from './rules';
import { matches, searchWords, viewOf, viewRange } from './search';
import { kindText } from './kinds';
import { refundMark, refundSaid } from './refunds';
import { balancedParts, partsOf, remainder, shareText } from './splits';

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

  test('parts that do not add up to the line are refused in money, before anything is sent', () => {
    const parts = [
      { category: 'Groceries', amount: '30.00' },
      { category: 'Household', amount: '10.00' },
    ];
    expect(balancedParts(parts, -4250)).toEqual({ ok: false, error: 'The parts add up to -$40.00 but the line is -$42.50.' });
    expect(balancedParts([...parts, { category: 'Fuel', amount: '2.50' }], -4250).ok).toBe(true);
    // Removing the split sends no parts; a single part is the program's to refuse.
    expect(balancedParts([], -4250)).toEqual({ ok: true, value: [] });
    expect(balancedParts([{ category: 'Groceries', amount: '42.50' }], -4250).ok).toBe(true);
  });

  test('a part that does not read stops the split before anything is sent', () => {
    expect(partsOf([{ category: 'Groceries', amount: '1.234' }], -3000).ok).toBe(false);
    expect(remainder([{ category: 'Groceries', amount: 'x' }], -3000)).toBeNull();
    // A category with no amount yet is left to share on screen, but is no part to send.
    const unsized = [
      { category: 'Dining', amount: '' },
      { category: 'Household', amount: '42.50' },
    ];
    expect(shareText(unsized, -4250)).toBe('Left to share: $0.00');
    expect(balancedParts(unsized, -4250)).toEqual({ ok: false, error: 'Enter an amount like 12.34.' });
  });

  // The editor opens with the line's category, if any, in the first part and no amounts.
  test.each([
    { what: 'a categorised line just opened', drafts: [['Dining', ''], ['', '']], shown: 'Left to share: -$42.50' },
    { what: 'an uncategorised line just opened', drafts: [['', ''], ['', '']], shown: 'Left to share: -$42.50' },
    { what: 'one part sized, the other not yet', drafts: [['Dining', '30.00'], ['Household', '']], shown: 'Left to share: -$12.50' },
    { what: 'an amount without its category yet', drafts: [['', '10'], ['', '']], shown: 'Left to share: -$32.50' },
    { what: 'every part sized', drafts: [['Dining', '30.00'], ['Household', '12.50']], shown: 'Left to share: $0.00' },
    { what: 'an amount typed with three decimals', drafts: [['Dining', '30.001'], ['', '']], shown: 'Enter each part as an amount like 12.34.' },
    { what: 'an amount typed with a letter', drafts: [['Dining', '30'], ['Household', '1o']], shown: 'Enter each part as an amount like 12.34.' },
  ])('under $what the editor says $shown', ({ drafts, shown }) => {
    const parts = drafts.map(([category, amount]) => ({ category, amount }));
    expect(shareText(parts, -4250)).toBe(shown);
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

describe('kinds in words', () => {
  test.each([
    ['checking', 'Checking'],
    ['credit', 'Credit card'],
    ['investment', 'Brokerage'],
    ['paystub', 'Paystub'],
    ['document', 'Other document'],
    ['Auto loan', 'Auto loan'],
  ])('%s is %s', (kind, words) => expect(kindText(kind)).toBe(words));
});

describe('refund marks', () => {
  test('a refunded pair and a partial refund say how they count; other lines say nothing', () => {
    const marked = (refunded: boolean, partialRefund: boolean) => [refundMark({ refunded, partialRefund }), refundSaid({ refunded, partialRefund })];
    expect(marked(true, false)).toEqual(['Refunded', 'Refunded: this line and the one that reverses it count in no total.']);
    expect(marked(false, true)).toEqual(['Partial refund', 'A partial refund: it lowers spending rather than counting as income.']);
    expect(marked(false, false)).toEqual([null, null]);
  });
});
