// @vitest-environment happy-dom
import { render, type JSX } from 'preact';
import { act } from 'preact/test-utils';
import { afterAll, afterEach, expect, test, vi } from 'vitest';

import { dismissError, watchErrors, type Shown } from '../lib/errors';
import { IpcError } from '../lib/ipc';
import { BillsScreen } from './budgets/bills';
import { BusinessScreen } from './business/business';

// The program as far as the two boxes ask it: the change each box sends waits until the test
// answers or refuses it; the stored state is what the test last let through. Anything else stays
// unanswered.
const program = vi.hoisted(() => ({
  stored: false,
  out: [] as { resolve: (value: unknown) => void; reject: (error: Error) => void; on: boolean }[],
}));

vi.mock('../lib/ipc', async (original) => ({
  ...(await original<typeof import('../lib/ipc')>()),
  invoke: (name: string, args: { on?: boolean }) => {
    if (name === 'set_business_enabled' || name === 'set_cancel_mark')
      return new Promise((resolve, reject) => program.out.push({ resolve, reject, on: args.on ?? false }));
    const recurring = [{ payee: 'Streamly', cadence: 'monthly', typicalCents: -1599, timesSeen: 6, lastSeen: '2026-03-01', nextExpected: '2026-04-01', yearlyCents: -19188, side: 'personal' }];
    const answers: Record<string, () => unknown> = {
      business_enabled: () => program.stored,
      cancel_marks: () => (program.stored ? ['Streamly'] : []),
      recurring: () => recurring,
    };
    return name in answers ? Promise.resolve(answers[name]()) : new Promise(() => {});
  },
}));

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const root = document.body.appendChild(document.createElement('div'));
let errors: Shown[] = [];
const stopWatching = watchErrors((list) => (errors = list));
afterAll(stopWatching);

afterEach(() => {
  render(null, root);
  program.stored = false;
  program.out = [];
  for (const shown of errors) dismissError(shown.id);
});

const boxes: [string, () => JSX.Element, string][] = [
  ['the business box', () => <BusinessScreen />, 'input[name="business"]'],
  ["a bill's cancel box", () => <BillsScreen />, 'input[aria-label="Cancel Streamly"]'],
];

test.each(boxes)('%s is ticked at once, stays ticked once stored, and goes back on a refusal', async (_, screen, selector) => {
  await act(() => render(screen(), root));
  await settle();
  const box = () => root.querySelector<HTMLInputElement>(selector);
  // As the frame does now and then, the screen is drawn again while the change is out.
  const click = async () => {
    await act(() => box()?.click());
    await act(() => render(screen(), root));
    await settle();
  };

  await click();
  expect({ checked: box()?.checked, saving: box()?.disabled }).toEqual({ checked: true, saving: true });
  await act(() => {
    program.stored = program.out[0].on;
    program.out[0].resolve(null);
  });
  await settle();
  expect({ checked: box()?.checked, saving: box()?.disabled }).toEqual({ checked: true, saving: false });

  await click();
  expect(box()?.checked).toBe(false);
  await act(() => program.out[1].reject(new IpcError('The books are locked.')));
  await settle();
  expect({ checked: box()?.checked, saving: box()?.disabled, shown: errors.map((e) => e.message) }).toEqual({
    checked: true,
    saving: false,
    shown: ['The books are locked.'],
  });
});
