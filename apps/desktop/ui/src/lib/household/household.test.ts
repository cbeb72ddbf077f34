import { describe, expect, it } from 'vitest';

import type { Household } from '../../api/household/household';
import { barShare, formOf, householdOf, monthOf, ownerLabel, personForm, streamForm } from './household';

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
