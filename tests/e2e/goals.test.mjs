// Browser test of the Debts, Goals and Returns pages: starts `marlow` headless under a temporary
// HOME and adds a mortgage whose payment is worked out, refuses a debt too large to store, links a
// goal to an account, and records two portfolio years beside the S&P 500.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { go, noRefusal, openScreen, refusal } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-goals-', 'Debts');
  ({ page, problems } = screen);
});

after(() => screen?.close());

async function addDebt(values) {
  const form = page.getByRole('form', { name: 'Add a debt' });
  await form.locator('select[name="kind"]').selectOption(values.kind);
  for (const name of ['name', 'owed', 'rate', 'payment', 'months']) await form.locator(`input[name="${name}"]`).fill(values[name]);
  await form.getByRole('button', { name: 'Add debt' }).click();
}

test('a mortgage with a payment of 0 gets its level payment, and the payoffs show', async () => {
  await addDebt({ name: 'Home mortgage', kind: 'Mortgage', owed: '300,000', rate: '6.5', payment: '0', months: '360' });
  const row = page.locator('tr[data-debt="Home mortgage"]');
  await row.waitFor();
  assert.equal(await row.locator('.owed').textContent(), '$300,000.00');
  assert.equal(await row.getByLabel('Minimum of Home mortgage').inputValue(), '1896.21');
  await page.locator('[data-payoff="avalanche"]').waitFor();
  assert.equal(await page.locator('.payoff').count(), 3);
  assert.match(await page.locator('[data-payoff="snowball"] .order li').first().textContent(), /^Home mortgage month 3[56]\d$/);

  await page.locator('input[name="extra"]').fill('500');
  await page.getByRole('button', { name: 'Compare' }).click();
  await page.locator('[data-payoff="avalanche"] .months', { hasNotText: '30 years' }).waitFor();
  await noRefusal(page);
  assert.deepEqual(problems, []);
});

test('a debt of $1,000,000,001 is too large and leaves no account', async () => {
  await addDebt({ name: 'Too much', kind: 'Personal loan', owed: '1,000,000,001', rate: '5', payment: '100', months: '' });
  assert.equal(await refusal(page), 'That amount is too large.');
  await go(page, 'Accounts');
  await page.locator('tr[data-account="Home mortgage"]').waitFor();
  assert.equal(await page.locator('tr[data-account="Too much"]').count(), 0);
});

test('a goal linked to an account counts its balance; a 61-byte name is refused', async () => {
  const form = page.getByRole('form', { name: 'Add an account' });
  await form.locator('input[name=name]').fill('Rainy day');
  await form.locator('select[name=kind]').selectOption('Savings');
  await form.locator('input[name=balance]').fill('2,500');
  await form.getByRole('button', { name: 'Add account' }).click();
  await page.locator('tr[data-account="Rainy day"]').waitFor();

  await go(page, 'Goals');
  await page.getByRole('button', { name: 'Add a goal' }).click();
  const editor = page.getByRole('form', { name: 'Goal' });
  await editor.locator('input[name="name"]').fill('x'.repeat(61));
  await editor.locator('input[name="target"]').fill('10,000');
  await editor.locator('input[name="byDate"]').fill('2099-01-01');
  await editor.getByRole('button', { name: 'Save goal' }).click();
  assert.equal(await refusal(page), 'Give the goal a short name.');

  await editor.locator('input[name="name"]').fill('Emergency fund');
  await editor.locator('[data-account="Rainy day"] input[type="checkbox"]').check();
  await editor.getByRole('button', { name: 'Save goal' }).click();
  const row = page.locator('tr[data-goal="Emergency fund"]');
  await row.waitFor();
  assert.equal(await row.locator('.saved').textContent(), '$2,500.00');
  assert.equal(await row.locator('.target').textContent(), '$10,000.00');
  assert.equal(await row.locator('.linked').textContent(), 'Rainy day');
  await noRefusal(page);
});

test('two portfolio years are shown beside the S&P 500', async () => {
  await go(page, 'Returns');
  const editor = page.getByRole('form', { name: 'Portfolio year' });
  const save = async (year, start, end, added) => {
    await editor.getByLabel('Year').fill(year);
    await editor.getByLabel('Start value').fill(start);
    await editor.getByLabel('End value').fill(end);
    await editor.getByLabel('Money added').fill(added);
    await editor.getByRole('button', { name: 'Save year' }).click();
    await page.locator(`tr[data-year="${year}"]`).waitFor();
  };
  await save('2020', '100,000', '115,000', '5,000');
  await save('2021', '', '120,000', '-5,000');
  const first = page.locator('tr[data-year="2020"]');
  assert.equal(await first.locator('.yours').textContent(), '9.76%');
  assert.match(await first.locator('.market').textContent(), /^-?\d+\.\d\d%$/);
  const second = page.locator('tr[data-year="2021"]');
  assert.equal(await second.locator('.yours').textContent(), '8.89%');
  assert.match(await second.locator('.market').textContent(), /^-?\d+\.\d\d%$/);
  assert.equal(await page.locator('.returns-chart g[data-year]').count(), 2);
  assert.match(await page.locator('.yours-total').textContent(), /^\d+\.\d\d%$/);
  await noRefusal(page);
  assert.deepEqual(problems, []);
});
