// @vitest-environment happy-dom
import { render, type JSX } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test, vi } from 'vitest';

import { WhatIfScreen } from '../ask/whatif';
import { PlanResultsScreen } from './plan_results';
import { PlansScreen } from './plans';
import { RetirementScreen } from './retirement';

// The program on fresh books: no household saved. What the screens need to draw answers at once;
// everything else stays unanswered. Every call is kept with its arguments.
const program = vi.hoisted(() => ({ calls: [] as { name: string; args: unknown }[] }));

vi.mock('../../lib/ipc', async (original) => ({
  ...(await original<typeof import('../../lib/ipc')>()),
  invoke: (name: string, args: unknown) => {
    program.calls.push({ name, args });
    const answers: Record<string, unknown> = {
      household_is_saved: false,
      plan_cards: [],
      undoable_plan: null,
      list_scenarios: [],
      viewed_plan: { id: null, name: 'Base plan' },
    };
    return name in answers ? Promise.resolve(answers[name]) : new Promise(() => {});
  },
}));

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const root = document.body.appendChild(document.createElement('div'));

afterEach(() => {
  render(null, root);
  program.calls = [];
});

const screens: [string, () => JSX.Element][] = [
  ['Plans', () => <PlansScreen />],
  ['Plan results', () => <PlanResultsScreen />],
  ['Retirement', () => <RetirementScreen />],
  ['What if', () => <WhatIfScreen />],
];

test.each(screens)('%s says its figures are the example household’s until one is saved', async (_, screen) => {
  await act(() => render(screen(), root));
  await settle();
  expect(root.querySelector('.example-banner')?.textContent).toContain('These figures are for an example household, not yours.');
});

// The program's plan summary runs 300 futures; the plan's card and its own run must ask for as
// many, or one plan shows two chances of success.
test("the plan's card and Plan results ask for the summary's 300 futures", async () => {
  const runsOf = (name: string) => program.calls.filter((c) => c.name === name).map((c) => (c.args as { runs: number }).runs);
  await act(() => render(<PlansScreen />, root));
  await settle();
  render(null, root);
  await act(() => render(<PlanResultsScreen />, root));
  await settle();
  const run = [...root.querySelectorAll('button')].find((b) => b.textContent === 'Run the plan');
  await act(() => run?.click());
  await settle();
  expect({ cards: runsOf('plan_cards'), run: runsOf('run_plan') }).toEqual({ cards: [300], run: [300] });
});
