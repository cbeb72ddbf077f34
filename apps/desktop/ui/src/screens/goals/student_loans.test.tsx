// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test, vi } from 'vitest';

import { StudentLoansScreen } from './student_loans';

// The program as far as this page asks it: a household kept here, read as it stands when asked.
const program = vi.hoisted(() => ({ household: { people: [], studentLoans: [] } as Record<string, unknown> }));

vi.mock('../../lib/ipc', async (original) => ({
  ...(await original<typeof import('../../lib/ipc')>()),
  invoke: (name: string, args?: { household?: Record<string, unknown> }) => {
    if (name === 'household') return Promise.resolve(structuredClone(program.household));
    if (name === 'save_household') {
      program.household = structuredClone(args?.household ?? {});
      return Promise.resolve(null);
    }
    const answers: Record<string, unknown> = {
      student_loans_view: [],
      student_loan_candidates: ['Federal loan', 'Private loan'].map((name) => ({
        name,
        balanceCents: 1_000_000,
        rateBp: null,
        paymentCents: null,
        monthsLeft: null,
      })),
    };
    return name in answers ? Promise.resolve(answers[name]) : Promise.reject(new Error(`unexpected ${name}`));
  },
}));

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const until = async (done: () => boolean) => {
  while (!done()) await settle();
};
const root = document.body.appendChild(document.createElement('div'));

afterEach(() => {
  render(null, root);
  program.household = { people: [], studentLoans: [] };
});

const addButtons = () => [...root.querySelectorAll('button')].filter((b) => b.textContent === 'Add to the household');
const saved = () => (program.household.studentLoans as { account: string }[]).map((l) => l.account);

test.each([
  { what: 'two loans pressed at once both reach the household', presses: [0, 1], loans: ['Federal loan', 'Private loan'] },
  { what: 'one loan pressed twice is added once', presses: [0, 0], loans: ['Federal loan'] },
])('$what', async ({ presses, loans }) => {
  render(<StudentLoansScreen />, root);
  await until(() => addButtons().length === 2);
  const buttons = addButtons();
  for (const i of presses) buttons[i].click();
  await until(() => saved().length === loans.length);
  await settle();
  expect(saved()).toEqual(loans);
});
