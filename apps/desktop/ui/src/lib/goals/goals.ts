// goals.ts: what the goals, debts, returns, investments and student-loan screens work out
// themselves: the words of a goal's status, rates as percentages, the bars of the three payoffs,
// the points of the returns chart, and a goal or debt read from the form's texts.
import type { DebtPlan, Goal, GoalLink, GoalStatus, NewDebt, Payoff } from '../../api/goals/goals';
import { parseAmount, parsePercent, type Cents, type Read } from '../money';

const statusWords: Record<GoalStatus, string> = {
  done: 'Reached',
  on_track: 'On track',
  behind: 'Behind',
  unknown: 'Not enough history',
  past_due: 'Past due',
};

export function statusText(status: GoalStatus): string {
  return statusWords[status] ?? status;
}

// A fraction as a percentage with two decimals: 0.097561 is "9.76%"; none is "—".
export function rateText(rate: number | null | undefined): string {
  if (rate === null || rate === undefined || !Number.isFinite(rate)) return '—';
  return `${(rate * 100).toFixed(2)}%`;
}

// Basis points as a percentage with up to two decimals: 650 is "6.5%".
export function bpText(bp: number): string {
  return `${(bp / 100).toFixed(2).replace(/\.?0+$/, '')}%`;
}

export type PayoffBar = {
  key: 'avalanche' | 'snowball' | 'minimumsOnly';
  label: string;
  payoff: Payoff;
  monthsShare: number; // of the longest payoff, 0..1
  interestShare: number; // of the costliest payoff, 0..1
};

// The payoffs that exist, each measured against the largest of the three.
export function payoffBars(plan: DebtPlan): PayoffBar[] {
  const named = [
    ['avalanche', 'Highest rate first'],
    ['snowball', 'Smallest balance first'],
    ['minimumsOnly', 'Minimums only'],
  ] as const;
  const present = named.flatMap(([key, label]) => (plan[key] ? [{ key, label, payoff: plan[key] as Payoff }] : []));
  const months = Math.max(1, ...present.map((p) => p.payoff.months));
  const interest = Math.max(1, ...present.map((p) => p.payoff.totalInterestCents));
  return present.map((p) => ({
    ...p,
    monthsShare: p.payoff.months / months,
    interestShare: Math.max(0, p.payoff.totalInterestCents) / interest,
  }));
}

// Whole months as years and months: 27 is "2 years 3 months".
export function monthsText(months: number): string {
  const years = Math.floor(months / 12);
  const rest = months % 12;
  const parts = [];
  if (years > 0) parts.push(`${years} year${years === 1 ? '' : 's'}`);
  if (rest > 0 || years === 0) parts.push(`${rest} month${rest === 1 ? '' : 's'}`);
  return parts.join(' ');
}

function whole(text: string, hint: string): Read<number> {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed) || !Number.isSafeInteger(Number(trimmed))) return { ok: false, error: hint };
  return { ok: true, value: Number(trimmed) };
}

export type GoalForm = {
  name: string;
  target: string;
  saved: string;
  byDate: string;
  links: { accountId: number; amount: string }[];
};

// The goal as the form holds it; an empty saved amount is 0, an empty set amount takes the rest.
export function goalOf(form: GoalForm): Read<Goal> {
  const target = parseAmount(form.target);
  if (!target.ok) return target;
  const saved = form.saved.trim() === '' ? ({ ok: true, value: 0 } as Read<Cents>) : parseAmount(form.saved);
  if (!saved.ok) return saved;
  const links: GoalLink[] = [];
  for (const link of form.links) {
    if (link.amount.trim() === '') {
      links.push({ accountId: link.accountId });
      continue;
    }
    const cents = parseAmount(link.amount);
    if (!cents.ok) return cents;
    links.push({ accountId: link.accountId, cents: cents.value });
  }
  return { ok: true, value: { name: form.name, targetCents: target.value, savedCents: saved.value, byDate: form.byDate, links } };
}

export type DebtForm = { name: string; kind: string; owed: string; rate: string; payment: string; months: string };

// The debt as the form holds it; an empty payment is 0 and empty months are unknown.
export function debtOf(form: DebtForm): Read<NewDebt> {
  const owed = parseAmount(form.owed);
  if (!owed.ok) return owed;
  const rate = parsePercent(form.rate.trim() === '' ? '0' : form.rate);
  if (!rate.ok) return { ok: false, error: 'Enter the rate like 6.5.' };
  const payment = form.payment.trim() === '' ? ({ ok: true, value: 0 } as Read<Cents>) : parseAmount(form.payment);
  if (!payment.ok) return payment;
  const debt: NewDebt = { name: form.name, kind: form.kind, owedCents: owed.value, aprBp: rate.value, paymentCents: payment.value };
  if (form.months.trim() !== '') {
    const months = whole(form.months, 'Enter the months left as a whole number, like 360.');
    if (!months.ok) return months;
    debt.termMonths = months.value;
  }
  return { ok: true, value: debt };
}

export type ReturnPoint = { year: number; yours: number | null; market: number | null };

// The chart's scale: the largest size of any rate shown, at least 1%.
export function rateScale(points: ReturnPoint[]): number {
  const sizes = points.flatMap((p) => [p.yours, p.market]).filter((r): r is number => r !== null && Number.isFinite(r));
  return Math.max(0.01, ...sizes.map(Math.abs));
}
