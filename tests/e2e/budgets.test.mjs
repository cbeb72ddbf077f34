// Browser test of the budget screens: imports four months of a checking account (monthly
// payments, groceries, pay, a purchase with its partial refund and one leg of a transfer) and
// the savings account with the other leg, then sets budgets and reads the status, the roll-over
// and the overspent order, fills budgets from history, plans a month in the grid, chooses a kind
// and a need, keeps a budget on the business side apart, and marks a subscription to cancel. The tests run in order on one set of books.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { go, importCsvAs, noRefusal, openScreen } from './program.mjs';

let screen;
let page;
let problems;

const pad = (n) => String(n).padStart(2, '0');
const now = new Date();
// "2026-05" of the month `back` months before this one.
const monthBack = (back) => {
  const d = new Date(now.getFullYear(), now.getMonth() - back, 1);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}`;
};
const viewed = monthBack(1);

function checkingCsv() {
  const rows = ['Date,Description,Amount'];
  for (const back of [4, 3, 2, 1]) {
    const m = monthBack(back);
    rows.push(`${m}-01,ACME PAYROLL,2000.00`);
    rows.push(`${m}-05,NETFLIX,-15.49`);
    rows.push(`${m}-10,SAFEWAY,${back === 1 ? '-350.00' : '-100.00'}`);
  }
  rows.push(`${viewed}-12,AMAZON,-80.00`);
  rows.push(`${viewed}-15,AMAZON,30.00`);
  rows.push(`${viewed}-20,ZZB MOVE TO SAVINGS,-500.00`);
  return rows.join('\n') + '\n';
}
const savingsCsv = `Date,Description,Amount\n${viewed}-21,ZZB MOVE FROM CHECKING,500.00\n`;

before(async () => {
  screen = await openScreen('marlow-budgets-', 'Import');
  ({ page, problems } = screen);
});

after(() => screen?.close());

const importCsv = (account, kind, name, content) => importCsvAs(page, account, kind, name, content);
const invoke = (command, args) => page.evaluate(([c, a]) => window.__MARLOW__.invoke(c, a), [command, args]);

// The status table as "category|spent|carried|left" rows.
async function statusRows() {
  const rows = page.locator('table[aria-label="Budgets"] tbody tr');
  const out = [];
  for (let i = 0; i < (await rows.count()); i++) {
    const cells = await rows.nth(i).locator('td').allTextContents();
    out.push([cells[0], cells[3], cells[4], cells[5]].join('|'));
  }
  return out;
}

async function setBudget(category, amount) {
  const form = page.locator('form[aria-label="Add a budget"]');
  await form.locator('input[name="category"]').fill(category);
  await form.locator('input[name="amount"]').fill(amount);
  await form.locator('button', { hasText: 'Set budget' }).click();
  await page.locator('table[aria-label="Budgets"] td', { hasText: category === '*' ? 'Total' : category }).first().waitFor();
}

test('budgets show the period with the refund netted and the transfer left out, most overspent first', async () => {
  await importCsv('Zzb Checking', 'checking', 'checking.csv', checkingCsv());
  await importCsv('Zzb Savings', 'savings', 'savings.csv', savingsCsv);
  await go(page, 'Budgets');
  await page.locator('input[name="day"]').fill(`${viewed}-15`);
  await page.locator('input[name="day"]').dispatchEvent('change');
  await setBudget('Shopping', '100');
  await setBudget('Subscriptions', '20');
  await setBudget('Groceries', '150');
  await setBudget('*', '400');
  await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Budgets"] tbody tr').length === 4);
  // Spent 350 + 15.49 + (80 - 30): the refund lowers Shopping and the 500.00 moved is no spending.
  assert.deepEqual(await statusRows(), [
    'Total|$415.49|$0.00|-$15.49',
    'Groceries|$350.00|$0.00|-$200.00',
    'Subscriptions|$15.49|$0.00|$4.51',
    'Shopping|$50.00|$0.00|$50.00',
  ]);
  // The box follows the saved budgets, so it is clicked and the answer awaited.
  await page.locator('input[aria-label="Roll over Groceries"]').click();
  // Three earlier months each left 50.00 of the groceries budget.
  await page.waitForFunction(() =>
    [...document.querySelectorAll('table[aria-label="Budgets"] tbody tr')].some((tr) => tr.textContent.includes('$150.00-$50.00')),
  );
  assert.equal((await statusRows())[1], 'Groceries|$350.00|$150.00|-$50.00');
  await noRefusal(page);
});

test('the plan grid shows where a cell comes from and changes when a month is planned', async () => {
  await page.locator('nav[aria-label="Budget views"] button', { hasText: 'Plan' }).click();
  await page.locator('form[aria-label="Plan range"] input[name="from"]').fill(viewed);
  await page.locator('form[aria-label="Plan range"] input[name="from"]').dispatchEvent('change');
  await page.locator('form[aria-label="Plan range"] input[name="count"]').fill('2');
  await page.locator('form[aria-label="Plan range"] input[name="count"]').dispatchEvent('change');
  const grid = page.locator('table[aria-label="Plan grid"]');
  const row = (name) => grid.locator('tbody tr', { has: page.locator('th button', { hasText: name }) });
  await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Plan grid"] thead th').length === 4);
  // The grid answers each change of range; the newest answer is the one that stays.
  const cell = (name, n) => row(name).locator('td').nth(n);
  const parts = async (name, n) => Promise.all(['planned', 'actual', 'source'].map((part) => cell(name, n).locator(`.${part}`).textContent()));
  await page.waitForFunction(() =>
    [...document.querySelectorAll('table[aria-label="Plan grid"] tbody tr')].some((tr) => tr.querySelector('.actual')?.textContent === '$15.49'),
  );
  assert.deepEqual(await parts('Subscriptions', 1), ['$20', '$15.49', 'budget']);
  // Shopping's refund is no income: Shopping has only its spending row.
  assert.equal(await grid.locator('tbody tr.income', { hasText: 'Shopping' }).count(), 0);
  assert.equal(await grid.locator('tbody tr.income', { hasText: 'Salary' }).count(), 1);
  await page.locator(`input[aria-label="Choose ${viewed}"]`).check();
  const change = page.locator('form[aria-label="Plan change"]');
  await change.locator('input[name="category"]').fill('Subscriptions');
  await change.locator('input[name="amount"]').fill('25');
  await change.locator('button', { hasText: 'Plan chosen periods' }).click();
  await page.waitForFunction(() =>
    [...document.querySelectorAll('table[aria-label="Plan grid"] tbody tr')].some((tr) => tr.querySelector('td:nth-of-type(2) .source')?.textContent === 'set'),
  );
  assert.deepEqual(await parts('Subscriptions', 1), ['$25', '$15.49', 'set']);
  await noRefusal(page);
});

test('budgets fill from history, with the overall budget as their sum', async () => {
  await page.locator('nav[aria-label="Budget views"] button', { hasText: 'Fill from history' }).click();
  const table = page.locator('table[aria-label="Suggested budgets"]');
  await table.locator('tbody tr').first().waitFor();
  await page.locator('form[aria-label="Fill"] input[name="months"]').fill('3');
  await page.locator('form[aria-label="Fill"] input[name="months"]').dispatchEvent('change');
  // Groceries over the last three complete months: (350 + 100 + 100) / 3, up to whole dollars.
  await page.locator('input[aria-label="Budget for Groceries"]').waitFor();
  assert.equal(await page.locator('input[aria-label="Budget for Groceries"]').inputValue(), '184.00');
  for (const name of await table.locator('tbody tr td:nth-child(2)').allTextContents()) {
    if (name !== 'Groceries') await page.locator(`input[aria-label="Use ${name}"]`).uncheck();
  }
  await page.locator('form[aria-label="Apply"] input[type="checkbox"]').check();
  await page.locator('form[aria-label="Apply"] button', { hasText: 'Apply' }).click();
  await page.locator('[role="status"]', { hasText: 'Saved 1 budgets.' }).waitFor();
  await page.locator('nav[aria-label="Budget views"] button', { hasText: 'Budgets' }).click();
  // Total = 184.00 + 20.00 + 100.00.
  await page.locator('table[aria-label="Budgets"] tbody tr', { hasText: '$304.00' }).first().waitFor();
  await noRefusal(page);
});

test('a kind and a need are chosen', async () => {
  await page.locator('nav[aria-label="Budget views"] button', { hasText: 'Groups and needs' }).click();
  await page.locator('select[aria-label="Kind of Groceries"]').selectOption('fixed');
  await page.locator('table[aria-label="Fixed"] td', { hasText: 'Groceries' }).waitFor();
  const need = page.locator('select[aria-label="Need or want: Groceries"]');
  assert.equal(await need.inputValue(), 'need');
  const row = page.locator('table[aria-label="Needs and wants by category"] tbody tr', { hasText: 'Groceries' });
  assert.equal(await row.locator('.badge', { hasText: 'guessed' }).count(), 1);
  await need.selectOption('want');
  await row.locator('button', { hasText: 'Guess again' }).waitFor();
  assert.equal(await row.locator('.badge').count(), 0);
  await noRefusal(page);
});

test('with business books on, the business side keeps budgets of its own', async () => {
  await invoke('set_business_enabled', { on: true });
  await go(page, 'Bills');
  await go(page, 'Budgets');
  const side = page.locator('nav[aria-label="Budget views"] select[name="side"]');
  await side.selectOption('business');
  await page.locator('section[aria-label="Budget status"] p', { hasText: 'No budgets yet.' }).waitFor();
  await setBudget('Groceries', '75');
  // No line is on the business side, so nothing is spent against it.
  assert.deepEqual(await statusRows(), ['Groceries|$0.00|$0.00|$75.00']);
  const personal = await invoke('budget_status', { day: `${viewed}-15`, grain: 'month', side: null });
  assert.notEqual(personal.find((row) => row.category === 'Groceries').budgetCents, 7500);
  await side.selectOption('');
  await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Budgets"] tbody tr').length > 1);
  await invoke('set_business_enabled', { on: false });
  await noRefusal(page);
});

test('a subscription is marked to cancel', async () => {
  await go(page, 'Bills');
  await page.locator('input[aria-label="Cancel NETFLIX"]').click();
  await page.locator('ul[aria-label="Cancel list"] li', { hasText: 'NETFLIX' }).waitFor();
  assert.equal(await page.locator('table[aria-label="Repeating payments"] tbody tr', { hasText: 'NETFLIX' }).locator('td').nth(1).textContent(), 'monthly');
  await noRefusal(page);
  assert.deepEqual(problems, []);
});
