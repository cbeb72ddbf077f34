// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { expect, test, vi } from 'vitest';

import type { PlanSummary } from '../../api/planning/scenarios';
import { PlansScreen } from './plans';

// The program, as far as the page asks it: every summary waits until the test answers it.
const program = vi.hoisted(() => ({ summaries: [] as ((summary: unknown) => void)[] }));

vi.mock('../../lib/ipc', async (original) => ({
  ...(await original<typeof import('../../lib/ipc')>()),
  invoke: (name: string) => {
    if (name === 'plan_summary') return new Promise((resolve) => program.summaries.push(resolve));
    const answers: Record<string, unknown> = {
      household_is_saved: false,
      household: { spendingCents: 500000 },
      interview_prefill: {
        cashCents: 100000,
        taxableCents: 0,
        traditionalCents: 0,
        rothCents: 0,
        accounts: [{ name: 'Checking', bucket: 'cash', cents: 100000 }],
        spendingCents: 300000,
        spendingMonths: 3,
        debtsCents: 0,
      },
      save_household: null,
      plan_cards: [],
      undoable_plan: null,
      list_scenarios: [],
      viewed_plan: { id: null, name: 'Base plan' },
    };
    return name in answers ? Promise.resolve(answers[name]) : Promise.reject(new Error(`unexpected ${name}`));
  },
}));

const summary = (sentence: string, example: boolean): PlanSummary => ({
  sentence,
  tone: 'ok',
  successRate: 0.5,
  horizonAge: 95,
  monthlySpendingCents: 500000,
  retireAge: 65,
  example,
});

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

test('the summary of the plan from the books stays when the example plan answers after it', async () => {
  const root = document.createElement('div');
  await act(() => render(<PlansScreen />, root));
  await settle();
  expect(program.summaries).toHaveLength(1);

  const planFromBooks = [...root.querySelectorAll('button')].find((b) => b.textContent === 'Plan from your books');
  planFromBooks?.click();
  await settle();
  expect(program.summaries).toHaveLength(2);

  const [example, fromBooks] = program.summaries;
  fromBooks(summary('From your books.', false));
  await settle();
  example(summary('The example household.', true));
  await settle();
  expect(root.querySelector('.plan-summary')?.textContent).toBe('From your books.');
  render(null, root);
});
