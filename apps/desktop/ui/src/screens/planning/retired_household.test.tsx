// @vitest-environment happy-dom
import { render, type JSX } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test, vi } from 'vitest';

import type { Household, StreamRow } from '../../api/household/household';
import { PlansScreen } from './plans';
import { RetirementScreen } from './retirement';

// A retired couple's household, not yet saved: a wage stream and a pension that still holds the
// example's pre-tax saving. What the screens need to draw and to plan from the books answers at
// once; everything else stays unanswered.
const program = vi.hoisted(() => ({ household: undefined as unknown }));

vi.mock('../../lib/ipc', async (original) => ({
  ...(await original<typeof import('../../lib/ipc')>()),
  invoke: (name: string) => {
    const answers: Record<string, unknown> = {
      household_is_saved: false,
      household: program.household,
      interview_prefill: {
        cashCents: 1_840_000,
        taxableCents: 0,
        traditionalCents: 0,
        rothCents: 0,
        accounts: [{ name: 'Joint checking', bucket: 'cash', cents: 1_840_000 }],
        spendingCents: 7_310_100,
        spendingMonths: 12,
        debtsCents: 0,
      },
      save_household: null,
      plan_cards: [],
      undoable_plan: null,
      list_scenarios: [],
      viewed_plan: { id: null, name: 'Base plan' },
    };
    return name in answers ? Promise.resolve(answers[name]) : new Promise(() => {});
  },
}));

const stream = (label: string, kind: string | null): StreamRow => ({
  label,
  person: 0,
  annualCents: 3_495_000,
  selfEmployed: false,
  startYear: null,
  endYear: null,
  contributionCents: 2_350_000,
  kind,
  employerMatchCents: 0,
  hsaCents: 0,
});

const household: Household = {
  people: [{ id: 'ab1', name: 'Ann', birthDate: '1959-01-01', retireAge: 67, ssAnnualCents: 0 }],
  streams: [stream('Part-time pay', null), stream('State pension', 'public_pension'), stream('Company pension', 'pension')],
  filing: 'married_joint',
  state: 'TX',
  spendingCents: 7_310_100,
  cashCents: 0,
  taxableCents: 0,
  traditionalCents: 0,
  rothCents: 0,
  health: false,
  home: null,
  children: [],
};

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const root = document.body.appendChild(document.createElement('div'));

afterEach(() => render(null, root));

test('only pay from work shows a pre-tax saving; a pension shows none, its stored amount kept', async () => {
  program.household = household;
  await act(() => render(<RetirementScreen />, root));
  await settle();
  const rows = [...root.querySelectorAll('.stream')];
  const value = (row: Element, name: string) => row.querySelector<HTMLInputElement>(`input[name$="-${name}"]`)?.value ?? null;
  expect(rows.map((row) => value(row, 'label'))).toEqual([
    'Part-time pay',
    'State pension',
    'Company pension',
  ]);
  expect(rows.map((row) => value(row, 'saving'))).toEqual(['23500.00', null, null]);
  expect(root.querySelector('.stream')?.textContent).toContain('Pre-tax saving a year');
  expect([...rows].slice(1).map((row) => row.textContent?.includes('Pre-tax saving'))).toEqual([false, false]);
});

const planned: [string, () => JSX.Element, string][] = [
  ['the Retirement page, the form below its notice', () => <RetirementScreen />, 'Check the people and their income below.'],
  ['the Plans page', () => <PlansScreen />, 'Check the people and their income on the Retirement page.'],
];

test.each(planned)('after planning from the books, %s says where the people are checked', async (_, screen, check) => {
  program.household = household;
  await act(() => render(screen(), root));
  await settle();
  const button = [...root.querySelectorAll('button')].find((b) => b.textContent === 'Plan from your books');
  await act(() => button?.click());
  await settle();
  const said = root.querySelector('.example-planned')?.textContent ?? '';
  expect(said).toMatch(/^Your plan now starts from your books: the balances of 1 account and spending from 12 months of statements\. /);
  expect(said.endsWith(check)).toBe(true);
});
