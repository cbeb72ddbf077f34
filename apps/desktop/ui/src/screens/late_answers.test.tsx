// @vitest-environment happy-dom
import { render, type JSX } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, test, vi } from 'vitest';

import { ItemPlans } from '../components/item_plans';
import { GoalsScreen } from './goals/goals';
import { CalculatorsScreen } from './planning/calculators';
import { Rules } from './books/rules';
import { TaxesScreen } from './planning/taxes';
import { ServiceCards, UpdateBanner } from './services/services';

// The program as far as these screens ask it: the held command waits until the test answers
// it, in the order the test picks; the rest answer at once.
const program = vi.hoisted(() => ({
  held: '',
  out: [] as ((value: unknown) => void)[],
  listeners: new Map<string, (payload: unknown) => void>(),
}));

vi.mock('../lib/ipc', async (original) => ({
  ...(await original<typeof import('../lib/ipc')>()),
  invoke: (name: string) => {
    if (name === program.held) return new Promise((resolve) => program.out.push(resolve));
    const answers: Record<string, unknown> = {
      goals: [],
      smart_rules: [],
      accounts: [],
      category_choices: [],
      prior_year_tax: null,
      pending_update: null,
      set_item_plans: [{ plan: 1, name: 'Trip', included: true, changed: false }],
      update_settings: { available: true, channel: 'stable', autoCheck: false },
    };
    return name in answers ? Promise.resolve(answers[name]) : Promise.reject(new Error(`unexpected ${name}`));
  },
  listen: (event: string, handler: (payload: unknown) => void) => {
    program.listeners.set(event, handler);
    return () => program.listeners.delete(event);
  },
}));

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const root = document.body.appendChild(document.createElement('div'));

afterEach(() => {
  render(null, root);
  program.out = [];
  program.listeners.clear();
});

function type(section: Element, name: string, value: string) {
  const input = section.querySelector<HTMLInputElement>(`input[name="${name}"]`);
  if (!input) throw new Error(`no ${name} box`);
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

function press(section: Element, label: string) {
  const button = [...section.querySelectorAll('button')].find((b) => b.textContent === label);
  if (!button) throw new Error(`no ${label} button`);
  button.click();
}

const update = (n: number) => ({ version: `2.${n}`, notes: null, date: null });

// Each screen's form (`within`, opened by the `opening` button if any), pressed twice: `answer(n)` is
// what the command gives the n-th press.
const cases: {
  what: string;
  screen: () => JSX.Element;
  opening?: string;
  within: string;
  held: string;
  boxes: Record<string, string>;
  button: string;
  answer: (n: number) => unknown;
  shown: string;
}[] = [
  {
    what: 'a calculator',
    screen: () => <CalculatorsScreen />,
    within: 'section[aria-label="RSU vest"]',
    held: 'rsu_vest',
    boxes: { shares: '10', price: '100', federal: '22', other: '5' },
    button: 'Work out the vest',
    answer: (n) => ({ valueCents: n * 100000, withheldCents: 0, sharesSold: 0, sharesKept: 10, cashBackCents: 0 }),
    shown: '.rsu-value',
  },
  {
    what: 'tax by rate',
    screen: () => <TaxesScreen />,
    within: 'section[aria-label="Income by rate"]',
    held: 'tax_by_rate',
    boxes: { year: '2026', income: '80000' },
    button: 'Show by rate',
    answer: (n) => [{ year: 2026, agiCents: 8000000, taxableCents: 0, slices: [], taxCents: n * 1000, effectiveRate: 0.1 }],
    shown: '.year-tax',
  },
  {
    what: 'the savings split',
    screen: () => <GoalsScreen />,
    within: 'section[aria-label="Savings split"]',
    held: 'suggest_allocation',
    boxes: { yearly: '12000' },
    button: 'Suggest a split',
    answer: (n) => ({ yearlySavingsCents: 1200000, steps: [{ name: `Step of press ${n}`, cents: 100, why: '' }] }),
    shown: '.allocation',
  },
  {
    what: 'the check for updates',
    screen: () => <ServiceCards version="2.0" />,
    within: 'section[aria-label="Updates"]',
    held: 'check_for_update',
    boxes: {},
    button: 'Check for updates',
    answer: update,
    shown: '.update-version',
  },
  {
    what: 'the rule preview',
    screen: () => <Rules />,
    opening: 'New rule',
    within: '.rule-editor',
    held: 'preview_smart_rule',
    boxes: { category: 'Treats' },
    button: 'Preview',
    answer: (n) => ({ summary: `Preview ${n}`, matched: n, wouldChange: 0, closed: 0, lines: [] }),
    shown: '.preview .summary',
  },
];

describe('a form pressed twice', () => {
  test.each(cases)('$what shows the second press when the first answers after it', async (c) => {
    program.held = c.held;
    await act(() => render(c.screen(), root));
    await settle();
    if (c.opening) {
      press(root, c.opening);
      await settle();
    }
    const section = root.querySelector(c.within);
    if (!section) throw new Error(`no ${c.within}`);
    await act(() => {
      for (const [name, value] of Object.entries(c.boxes)) type(section, name, value);
    });
    for (let n = 0; n < 2; n++) {
      press(section, c.button);
      await settle();
    }
    expect(program.out).toHaveLength(2);
    const [first, second] = program.out;
    second(c.answer(2));
    await settle();
    const newest = section.querySelector(c.shown)?.textContent;
    first(c.answer(1));
    await settle();
    expect(newest).toBeTruthy();
    expect(section.querySelector(c.shown)?.textContent).toBe(newest);
    expect(section.querySelectorAll(c.shown)).toHaveLength(1);
  });
});

test('a release announced while the check at start is out stays over its older answer', async () => {
  program.held = 'pending_update';
  await act(() => render(<UpdateBanner />, root));
  await settle();
  await act(() => program.listeners.get('update-available')?.(update(2)));
  program.out[0](update(1));
  await settle();
  expect(root.querySelector('.update-version')?.textContent).toBe('2.2');
});

test("an item's plans show the change made after a read that answers late", async () => {
  program.held = 'item_plans';
  await act(() => render(<ItemPlans list="streams" id="s1" viewed={null} onChange={() => undefined} />, root));
  const details = root.querySelector('details');
  if (!details) throw new Error('no Plans');
  const open = async (to: boolean) => {
    // Opening or closing tells the page by a toggle event of its own.
    details.open = to;
    await settle();
  };
  await open(true);
  program.out[0]([{ plan: 1, name: 'Trip', included: false, changed: false }]);
  await settle();
  await open(false);
  await open(true);
  expect(program.out).toHaveLength(2);
  root.querySelector<HTMLInputElement>('input[type="checkbox"]')?.click();
  await settle();
  program.out[1]([{ plan: 1, name: 'Trip', included: false, changed: false }]);
  await settle();
  expect(root.querySelector<HTMLInputElement>('input[type="checkbox"]')?.checked).toBe(true);
});
