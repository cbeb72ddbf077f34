// Browser test of the Business page: the switch, an account on the business side, a personal
// line moved with "remember for this merchant", Schedule C without lines, then with its lines and
// a chosen line, a found estimated payment recorded with one action, the quarterly estimate of a
// saved household falling when a payment is recorded, and the withholding check.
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
  // No lines yet: the sentence stands alone, with no table head under it.
  await card('Schedule C').getByText('No business expenses this year.').waitFor();
  assert.equal(await card('Schedule C').locator('thead').count(), 0);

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
  // The choice is saved after the select has changed: wait until the books say so.
  const side = async () => (await invoke('accounts', {})).find((a) => a.name === 'Studio').side;
  for (const until = Date.now() + 60_000; (await side()) !== 'business' && Date.now() < until;) await page.waitForTimeout(25);
  assert.equal(await side(), 'business');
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
  // Under the table each line's deductible amount is a bar as long as its share of the largest.
  const bars = schedule.locator('ul[aria-label="Deductible by line"]');
  assert.deepEqual(await bars.locator('li .bar-label').allTextContents(), ['18 Office expense', '24b Deductible meals']);
  const width = (line) => bars.locator(`li[data-bar="${line}"] .bar`).evaluate((bar) => bar.getBoundingClientRect().width);
  const [office, halfMeals] = [await width('18'), await width('24b')];
  assert.ok(office >= 60, `line 18 is ${office}px`);
  assert.ok(Math.abs(halfMeals - (office * 30) / 87) <= 2, `line 24b is ${halfMeals}px against ${office}px`);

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
  await payments.locator('tr.found-payment').waitFor({ state: 'detached' });
  const lines = await invoke('transactions', { from: `${year}-01-01`, to: `${year}-12-31`, onlyUncategorized: false });
  assert.equal(lines.find((l) => l.payee === 'IRS USATAXPYMT 0414').category, 'Estimated tax');

  await payments.getByRole('button', { name: 'Remove' }).click();
  await found.waitFor();
  assert.equal(await payments.locator('.paid-federal').textContent(), '$0.00');
});

// "$1,234.56" as cents.
const cents = (text) => Math.round(Number(text.replace(/[$,]/g, '')) * 100);

test('with a saved household the estimate falls once a found payment is recorded', async () => {
  await invoke('save_household', {
    household: {
      people: [{ id: 'ann', name: 'Ann', birthDate: '1980-01-02', retireAge: 65, ssAnnualCents: 0 }],
      streams: [{ label: 'Acme salary', person: 0, annualCents: 10000000, contributionCents: 500000 }],
      filing: 'single',
      state: 'TX',
      spendingCents: 5000000,
      cashCents: 1,
      taxableCents: 2,
      traditionalCents: 3,
      rothCents: 4,
    },
  });
  // The estimate is for the tax year being paid today; its lines go into that year.
  const taxYear = (await invoke('quarterly_estimate', {})).year;
  const accounts = await invoke('accounts', {});
  const studio = accounts.find((a) => a.name === 'Studio').id;
  const everyday = accounts.find((a) => a.name === 'Everyday').id;
  const add = (accountId, day, cents, payee, category) => invoke('add_transaction', { accountId, day, cents, payee, category, note: '' });
  await add(studio, `${taxYear}-01-20`, 4000000, 'Big Client', 'Consulting');
  await add(everyday, `${taxYear}-02-02`, -300000, 'IRS USATAXPYMT 0202', 'Groceries');

  await go(page, 'Accounts');
  await go(page, 'Business');
  await card('Business side').locator('input[name="year"]').fill(String(taxYear));
  const estimate = card('Quarterly estimate');
  assert.equal(await estimate.locator('.estimate-year').textContent(), String(taxYear));
  assert.match(await estimate.locator('.next-due').textContent(), /^Payment [1-4] of 4, due \d{4}-\d{2}-\d{2}$/);
  assert.equal(await estimate.locator('li.due-date').count(), 4);
  assert.equal(await estimate.locator('li.due-date.next').count(), 1);
  assert.match(await estimate.locator('.estimate-notes').textContent(), /business income deduction is left out/);
  const before = cents(await estimate.locator('.next-federal').textContent());
  assert.ok(before > 0, `federal due ${before}`);

  const payments = card('Estimated payments');
  const found = payments.locator('tr.found-payment', { hasText: 'IRS USATAXPYMT 0202' });
  await found.getByRole('button', { name: 'Record' }).click();
  await found.waitFor({ state: 'detached' });
  await page.waitForFunction(
    (was) => Number(document.querySelector('.next-federal')?.textContent.replace(/[^\d]/g, '')) !== was,
    before,
    { timeout: 60_000 },
  );
  assert.equal(cents(await estimate.locator('.next-federal').textContent()), Math.max(0, before - 300000));
  assert.match(await payments.locator('.paid-against-required').textContent(), /^Paid against required\$3,000\.00 of \$[\d,]+\.\d{2}$/);
  const lines = await invoke('transactions', { from: `${taxYear}-01-01`, to: `${taxYear}-12-31`, onlyUncategorized: false });
  assert.equal(lines.find((l) => l.payee === 'IRS USATAXPYMT 0202').category, 'Estimated tax');
  await noRefusal(page);
});

test('the withholding check sets the tax on the wages against what is withheld', async () => {
  const check = card('Withholding check');
  await check.locator('.taxable-wages').waitFor();
  assert.equal(await check.locator('.taxable-wages').textContent(), '$95,000.00');
  const federal = check.locator('tr.gap-federal');
  assert.equal(await federal.locator('td').nth(1).textContent(), '$12,070.00');
  assert.equal(await federal.locator('td').nth(2).textContent(), '$0.00');
  assert.equal(await federal.locator('.gap-difference').textContent(), '-$12,070.00');
  assert.deepEqual(await check.locator('.missing-withholding li').allTextContents(), ['Acme salary']);
  assert.deepEqual(problems, []);
});
