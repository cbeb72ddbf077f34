import { describe, expect, it } from 'vitest';

import type { DebtPlan, Payoff } from '../../api/goals/goals';
import { bpText, debtOf, goalOf, monthsText, payoffBars, rateScale, rateText } from './goals';

const payoff = (months: number, interest: number): Payoff => ({
  feasible: true,
  months,
  totalInterestCents: interest,
  totalPaidCents: 0,
  order: [],
});

describe('goals page logic', () => {
  it('writes rates and months', () => {
    expect(rateText(0.097561)).toBe('9.76%');
    expect(rateText(-0.1)).toBe('-10.00%');
    expect(rateText(null)).toBe('—');
    expect(bpText(650)).toBe('6.5%');
    expect(bpText(2400)).toBe('24%');
    expect(monthsText(27)).toBe('2 years 3 months');
    expect(monthsText(12)).toBe('1 year');
    expect(monthsText(0)).toBe('0 months');
  });

  it('measures each payoff against the largest', () => {
    const plan: DebtPlan = {
      debts: [],
      extraCents: 0,
      avalanche: payoff(10, 500),
      snowball: null,
      minimumsOnly: payoff(40, 2000),
    };
    const bars = payoffBars(plan);
    expect(bars.map((b) => b.key)).toEqual(['avalanche', 'minimumsOnly']);
    expect(bars[0].monthsShare).toBe(0.25);
    expect(bars[0].interestShare).toBe(0.25);
    expect(payoffBars({ ...plan, avalanche: null, minimumsOnly: null })).toEqual([]);
  });

  it('reads a goal, its links and their set amounts', () => {
    const read = goalOf({
      name: 'Car',
      target: '20,000',
      saved: '',
      byDate: '2027-06-01',
      links: [
        { accountId: 3, amount: '' },
        { accountId: 4, amount: '150.50' },
      ],
    });
    expect(read).toEqual({
      ok: true,
      value: { name: 'Car', targetCents: 2000000, savedCents: 0, byDate: '2027-06-01', links: [{ accountId: 3 }, { accountId: 4, cents: 15050 }] },
    });
    expect(goalOf({ name: 'Car', target: 'lots', saved: '', byDate: '', links: [] }).ok).toBe(false);
  });

  it('reads a debt with or without months left', () => {
    expect(debtOf({ name: 'Home', kind: 'Mortgage', owed: '300,000', rate: '6.5', payment: '0', months: '360' })).toEqual({
      ok: true,
      value: { name: 'Home', kind: 'Mortgage', owedCents: 30000000, aprBp: 650, paymentCents: 0, termMonths: 360 },
    });
    const card = debtOf({ name: 'Card', kind: 'Credit card', owed: '1,000', rate: '', payment: '', months: '' });
    expect(card).toEqual({ ok: true, value: { name: 'Card', kind: 'Credit card', owedCents: 100000, aprBp: 0, paymentCents: 0 } });
    expect(debtOf({ name: 'x', kind: 'Mortgage', owed: '1', rate: '6.555', payment: '', months: '' })).toEqual({
      ok: false,
      error: 'Enter the rate like 6.5.',
    });
    expect(debtOf({ name: 'x', kind: 'Mortgage', owed: '1', rate: '1', payment: '', months: '3.5' }).ok).toBe(false);
  });

  it('scales the returns chart to the largest rate', () => {
    expect(rateScale([{ year: 2020, yours: 0.1, market: -0.3 }])).toBe(0.3);
    expect(rateScale([{ year: 2020, yours: null, market: null }])).toBe(0.01);
  });
});
