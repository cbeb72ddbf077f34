// Browser test of the Business page: the switch, an account on the business side, a personal
// line moved with "remember for this merchant", Schedule C with its lines and a chosen line, and
// a found estimated payment recorded with one action.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { go, noRefusal, openScreen } from './program.mjs';

let screen;
let page;
let problems;
// Last year's books, so that every line lies before today whenever the test runs.
const year = new Date().getFullYear() - 1;

before(async () => {
  screen = await openScreen('marlow-business-', 'Business');
  ({ page, problems } = screen);
});

after(() => screen?.close());

const card = (label) => page.locator(`section[aria-label="${label}"]`);
const invoke = (command, args) => page.evaluate(([c, a]) => window.__MARLOW__.invoke(c, a), [command, args]);

test('the business side is off until switched on, then an account goes on it', async () => {
  const toggle = card('Business side').locator('input[name="business"]');
  assert.equal(await toggle.isChecked(), false);
  assert.equal(await card('Schedule C').count(), 0);
  await toggle.check();
  await card('Schedule C').waitFor();
  assert.equal(await invoke('business_enabled', {}), true);

  const studio = await invoke('add_manual_account', { name: 'Studio', kind: 'Checking', balanceCents: 0 });
  const everyday = await invoke('add_manual_account', { name: 'Everyday', kind: 'Checking', balanceCents: 0 });
  const add = (accountId, day, cents, payee, category) => invoke('add_transaction', { accountId, day, cents, payee, category, note: '' });
  await add(studio, `${year}-01-20`, 500000, 'Client Co', 'Consulting');
  await add(studio, `${year}-02-03`, -4200, 'Adobe', 'Software');
  await add(studio, `${year}-02-04`, -6000, 'Bistro', 'Business meals');
  for (const day of ['02-10', '03-10', '04-10']) await add(everyday, `${year}-${day}`, -1500, 'Figma Design', 'Software');
  await add(everyday, `${year}-04-14`, -150000, 'IRS USATAXPYMT 0414', 'Groceries');

  await go(page, 'Accounts');
  await page.getByLabel('Side of Studio').selectOption('business');
  await noRefusal(page);
  const accounts = await invoke('accounts', {});
  assert.equal(accounts.find((a) => a.name === 'Studio').side, 'business');
});

test('a line moved with remember takes the merchant\'s other lines along', async () => {
  await go(page, 'Transactions');
  const filter = page.locator('input[name="from"]');
  await filter.fill(`${year}-01-01`);
  await filter.press('Enter');
  const row = page.locator('.vrow', { hasText: 'Figma Design' }).first();
  await row.locator('.line-button').click();
  const panel = page.getByRole('complementary', { name: 'Line' });
  await panel.locator('.side-editor').waitFor();
  await panel.locator('input[name="remember-side"]').check();
  await panel.getByRole('button', { name: 'Move to business' }).click();
  assert.equal(await panel.locator('.side-followed').textContent(), '2 other lines of this merchant followed.');
  const lines = await invoke('transactions', { from: `${year}-01-01`, to: `${year}-12-31`, onlyUncategorized: false });
  assert.deepEqual(
    lines.filter((l) => l.payee === 'Figma Design').map((l) => l.side),
    ['business', 'business', 'business'],
  );
});

test('Schedule C puts Software on line 18 and meals at half, and a line can be chosen', async () => {
  await go(page, 'Business');
  await card('Business side').locator('input[name="year"]').fill(String(year));
  const schedule = card('Schedule C');
  await schedule.locator('h2', { hasText: String(year) }).waitFor();
  const software = schedule.locator('tr.schedule-line', { hasText: 'Software' });
  await software.waitFor();
  assert.equal(await software.getAttribute('data-line'), '18');
  const meals = schedule.locator('tr.schedule-line', { hasText: 'Business meals' });
  assert.equal(await meals.getAttribute('data-line'), '24b');
  assert.equal(await meals.locator('.line-deductible').textContent(), '$30.00');
  assert.equal(await schedule.locator('.schedule-gross').textContent(), '$5,000.00');
  // Software: 42.00 + 3 × 15.00 = 87.00; meals 30.00.
  assert.equal(await schedule.locator('.schedule-profit').textContent(), '$4,883.00');

  await schedule.getByLabel('Line of Software').selectOption('27a');
  await schedule.locator('tr.schedule-line[data-line="27a"]', { hasText: 'Software' }).waitFor();
  await noRefusal(page);
});

test('a found payment is recorded with one action and its line filed under Estimated tax', async () => {
  const payments = card('Estimated payments');
  const found = payments.locator('tr.found-payment', { hasText: 'IRS USATAXPYMT' });
  await found.waitFor();
  await found.getByRole('button', { name: 'Record' }).click();
  await payments.locator('tr.payment').waitFor();
  assert.equal(await payments.locator('.paid-federal').textContent(), '$1,500.00');
  assert.equal(await payments.locator('tr.found-payment').count(), 0);
  const lines = await invoke('transactions', { from: `${year}-01-01`, to: `${year}-12-31`, onlyUncategorized: false });
  assert.equal(lines.find((l) => l.payee === 'IRS USATAXPYMT 0414').category, 'Estimated tax');

  await payments.getByRole('button', { name: 'Remove' }).click();
  await found.waitFor();
  assert.equal(await payments.locator('.paid-federal').textContent(), '$0.00');
  assert.deepEqual(problems, []);
});
