import { describe, expect, it } from 'vitest';

import type { Household } from '../../api/household/household';
import { barShare, formOf, fromBooksSaid, householdFromBooks, householdOf, monthOf, ownerLabel, personForm, streamForm, wageKind } from './household';
import type { Prefill } from '../../api/planning/plans';

const base: Household = {
  people: [{ id: 'ab1', name: 'You', birthDate: '1981-06-15', retireAge: 62, ssAnnualCents: 3800000 }],
  streams: [
    {
      label: 'Salary',
      person: 0,
      annualCents: 18000000,
      selfEmployed: false,
      startYear: null,
      endYear: null,
      contributionCents: 2350000,
      kind: null,
      employerMatchCents: 0,
      hsaCents: 0,
      growthBp: 300,
    },
  ],
  filing: 'married_joint',
  state: 'TX',
  spendingCents: 9000000,
  cashCents: 3000000,
  taxableCents: 15000000,
  traditionalCents: 60000000,
  rothCents: 12000000,
  health: false,
  home: null,
  children: [],
  picks: { real_return: 'Low' },
};

describe('the household form', () => {
  it('gives back the record it was made from, members it does not show included', () => {
    const read = householdOf(base, formOf(base));
    expect(read).toEqual({ ok: true, value: base });
  });

  it('adds people, income, a child and a mortgaged home', () => {
    const form = formOf(base);
    form.people.push({ ...personForm(), name: 'Sam', birthDate: '1983-02-01' });
    form.streams.push({ ...streamForm(), label: 'Pay', person: '1', annual: '50,000' });
    form.home = { value: '400000', basis: '300000', mortgage: '$250,000.00', rate: '6.5', yearsLeft: '25', rentAfter: '' };
    const read = householdOf(base, form);
    expect(read.ok).toBe(true);
    if (!read.ok) return;
    expect(read.value.people[1]).toEqual({ id: '', name: 'Sam', birthDate: '1983-02-01', retireAge: 65, ssAnnualCents: 0 });
    expect(read.value.streams[1].annualCents).toBe(5000000);
    expect(read.value.streams[1].person).toBe(1);
    expect(read.value.home).toEqual({
      valueCents: 40000000,
      basisCents: 30000000,
      mortgageBalanceCents: 25000000,
      mortgageRateBp: 650,
      mortgageYearsLeft: 25,
      sellYear: null,
      sellingCostBp: 600,
      replacementCostCents: 0,
      rentAfterCents: 0,
    });
  });

  it('names the first box that does not read, and leaves birth dates to the program', () => {
    const form = formOf(base);
    form.people[0].birthDate = '1981/06/15';
    form.cash = '12.345';
    expect(householdOf(base, form)).toEqual({ ok: false, error: 'Cash: Enter an amount like 12.34.' });
    form.cash = '1';
    const read = householdOf(base, form);
    expect(read.ok && read.value.people[0].birthDate).toBe('1981/06/15');
    form.people[0].retireAge = 'sixty';
    expect(householdOf(base, form)).toEqual({ ok: false, error: 'Retirement age: enter a whole number.' });
  });
});

describe("an income's kind", () => {
  const withKind = (kind: string | null): Household => ({ ...base, streams: [{ ...base.streams[0], kind }] });

  // Stored text, what the form shows, and whether the wage-only boxes apply.
  it.each([
    [null, 'wages', true],
    ['', 'wages', true],
    ['wages', 'wages', true],
    ['pension', 'pension', false],
    [' Public_Pension ', 'public_pension', false],
    ['military_pension', 'military_pension', false],
    ['other', 'other', false],
    ['salary', 'salary', false],
  ] as [string | null, string, boolean][])('%j shows as %s and comes back as stored', (stored, shown, wages) => {
    const form = formOf(withKind(stored));
    expect(form.streams[0].kind).toBe(shown);
    expect(wageKind(form.streams[0].kind)).toBe(wages);
    form.streams[0].annual = '60,000';
    const read = householdOf(base, form);
    expect(read.ok && read.value.streams[0]).toEqual({ ...base.streams[0], kind: stored, annualCents: 6000000 });
  });

  it('is saved as the text of the kind picked, keeping the savings it no longer uses', () => {
    for (const [from, picked] of [
      [null, 'public_pension'],
      [' Pension ', 'military_pension'],
      ['pension', 'wages'],
    ] as [string | null, string][]) {
      const form = formOf(withKind(from));
      form.streams[0].kind = picked;
      const read = householdOf(base, form);
      expect(read.ok && read.value.streams[0]).toEqual({ ...base.streams[0], kind: picked });
    }
    const form = formOf(base);
    form.streams.push({ ...streamForm(), label: 'Army', annual: '20,000', kind: 'military_pension' });
    const read = householdOf(base, form);
    expect(read.ok && read.value.streams[1].kind).toBe('military_pension');
    expect(streamForm().kind).toBe('wages');
  });
});

describe('owners and ranges', () => {
  it('shows names in place of ids, Joint for anyone else', () => {
    const choices = [
      { id: 'ab1', label: 'Ann' },
      { id: 'joint', label: 'Joint' },
    ];
    expect(ownerLabel(choices, 'ab1')).toBe('Ann');
    expect(ownerLabel(choices, 'gone')).toBe('Joint');
    expect(ownerLabel(choices, null)).toBe('Joint');
  });

  it('takes a month and sizes bars by the largest value', () => {
    expect(monthOf('2026-02-14')).toEqual({ from: '2026-02-01', to: '2026-02-28' });
    expect(monthOf('2024-02-01')).toEqual({ from: '2024-02-01', to: '2024-02-29' });
    expect(barShare(50, [50, 100])).toBe(0.5);
    expect(barShare(-5, [0, -5])).toBe(0);
  });
});

describe('a plan from the books', () => {
  const books: Prefill = {
    cashCents: 1_250_000,
    taxableCents: 0,
    traditionalCents: 9_000_000,
    rothCents: 100,
    accounts: [
      { name: 'Joint Checking', bucket: 'cash', cents: 1_250_000 },
      { name: '401(k)', bucket: 'traditional', cents: 9_000_000 },
    ],
    spendingCents: 5_400_000,
    spendingMonths: 12,
    debtsCents: 0,
  };
  const example = { spendingCents: 9_000_000, cashCents: 1, taxableCents: 2, traditionalCents: 3, rothCents: 4, state: 'CA' } as unknown as Household;
  it.each([
    [books, { spendingCents: 5_400_000, cashCents: 1_250_000, rothCents: 100 }],
    [{ ...books, spendingCents: null }, { spendingCents: 9_000_000, cashCents: 1_250_000 }],
    [{ ...books, spendingCents: -500 }, { spendingCents: 0 }],
  ] as [Prefill, Partial<Household>][])('%#', (from, want) => {
    const made = householdFromBooks(example, from);
    expect(made).toMatchObject({ ...want, state: 'CA' });
  });
  it('says what it took', () => {
    expect(fromBooksSaid(books)).toBe(
      'Your plan now starts from your books: the balances of 2 accounts and spending from 12 months of statements. Check the people and their income on the Retirement page.',
    );
    expect(fromBooksSaid({ ...books, accounts: [books.accounts[0]], spendingCents: null })).toContain('1 account and no statements yet');
    // On the Retirement page itself the form is below the notice.
    expect(fromBooksSaid(books, true)).toMatch(/\. Check the people and their income below\.$/);
  });
});
