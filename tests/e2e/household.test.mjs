// Browser test of the household: the example household of a new store, a household of two
// entered and saved (ids filled on the way), a birth date the check refuses, owners of an account,
// a line and the parts of a split, and the month's mine, yours and ours with an owner's budget.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { dayText, go, launchBrowser, makeHome, openPage, readyAddress, startMarlow, stopMarlow } from './program.mjs';

const { env, remove } = makeHome('marlow-household-');

let marlow;
let address;
let browser;
let page;
const problems = [];

before(async () => {
  marlow = startMarlow(env);
  ({ address } = await readyAddress(marlow));
  browser = await launchBrowser();
  page = await openPage(browser, address, problems);
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  remove();
});

const editor = () => page.locator('form[aria-label="Household"]');
const invoke = (name, args = {}) => page.evaluate(({ name, args }) => window.__MARLOW__.invoke(name, args), { name, args });
const field = (name) => editor().locator(`input[name="${name}"]`);

async function openRetirement() {
  await go(page, 'Retirement');
  await field('person-0-name').waitFor();
}

test('a new store shows the example household', async () => {
  await openRetirement();
  await editor().locator('.example-banner').waitFor();
  assert.equal(await field('person-0-name').inputValue(), 'You');
  assert.equal(await invoke('household_is_saved'), false);
});

test('two people, a salary, savings, a child and a mortgaged home are saved with ids', async () => {
  await field('person-0-name').fill('Ann');
  await field('person-0-birth').fill('1980-01-02');
  await editor().getByRole('button', { name: 'Add a person' }).click();
  await field('person-1-name').fill('Sam');
  await field('person-1-birth').fill('1982-03-04');
  await field('stream-0-amount').fill('150,000');
  await field('cash').fill('20,000');
  await field('roth').fill('50,000');
  await editor().getByRole('button', { name: 'Add a child' }).click();
  await field('child-0-name').fill('Kit');
  await field('child-0-year').fill('2020');
  await editor().getByRole('button', { name: 'Add a home' }).click();
  await field('home-value').fill('400,000');
  await field('home-mortgage').fill('250,000');
  await field('home-rate').fill('6.5');
  await field('home-years').fill('25');
  await editor().locator('.preview-chance').waitFor();
  await editor().getByRole('button', { name: 'Save the household' }).click();
  await editor().locator('.household-notice').waitFor();

  await page.reload();
  await openRetirement();
  assert.equal(await editor().locator('.example-banner').count(), 0);
  assert.equal(await field('person-1-name').inputValue(), 'Sam');
  assert.equal(await field('home-rate').inputValue(), '6.5');
  const saved = await invoke('household');
  const hex = /^[0-9a-f]{12}$/;
  assert.match(saved.people[0].id, hex);
  assert.match(saved.people[1].id, hex);
  assert.match(saved.streams[0].id, hex);
  assert.match(saved.children[0].id, hex);
  assert.equal(saved.home.mortgageBalanceCents, 25000000);
  assert.equal(saved.cashCents, 2000000);
});

test('a birth date with slashes is refused and nothing is stored', async () => {
  const before = await invoke('household');
  await field('person-0-birth').fill('1981/06/15');
  await editor().getByRole('button', { name: 'Save the household' }).click();
  const refusal = editor().locator('.household-refusal');
  await refusal.waitFor();
  assert.equal(await refusal.textContent(), 'Enter birth dates as YYYY-MM-DD.');
  assert.deepEqual(await invoke('household'), before);
});

let people;

test('an account, a line and the two parts of a split are owned', async () => {
  const saved = await invoke('household');
  people = { ann: saved.people[0].id, sam: saved.people[1].id };
  const today = dayText(new Date());
  await invoke('add_manual_account', { name: 'Shared card', kind: 'Checking', balanceCents: 0 }).then(async (accountId) => {
    await invoke('add_transaction', { accountId, day: today, cents: -2000, payee: 'Corner Cafe', category: 'Food', note: '' });
    await invoke('add_transaction', { accountId, day: today, cents: -3000, payee: 'Market Hall', note: '' });
  });
  const lines = await invoke('all_transactions', { from: today, to: today });
  const market = lines.find((l) => l.payee === 'Market Hall');
  await invoke('set_splits', {
    id: market.id,
    parts: [
      { category: 'Food', cents: -1000 },
      { category: 'Fun', cents: -2000 },
    ],
    remember: false,
  });

  await go(page, 'Accounts');
  const accountOwner = page.getByLabel('Owner of Shared card');
  await accountOwner.selectOption({ label: 'Ann' });
  await page.waitForFunction(
    () => document.querySelector('select[aria-label="Owner of Shared card"]')?.selectedOptions[0]?.textContent === 'Ann',
  );

  await go(page, 'Transactions');
  const panel = page.getByRole('complementary', { name: 'Line' });
  await page.locator('.vrow', { hasText: 'Corner Cafe' }).locator('.line-button').click();
  await panel.locator('h2', { hasText: 'Corner Cafe' }).waitFor();
  await panel.getByLabel('Owner of this line').selectOption({ label: 'Sam' });
  await page.waitForFunction(
    () => document.querySelector('select[aria-label="Owner of this line"]')?.selectedOptions[0]?.textContent === 'Sam',
  );

  await page.locator('.vrow', { hasText: 'Market Hall' }).locator('.line-button').click();
  await panel.locator('h2', { hasText: 'Market Hall' }).waitFor();
  await panel.getByLabel('Owner of part 1').selectOption({ label: 'Ann' });
  await panel.getByLabel('Owner of part 2').selectOption({ label: 'Sam' });
  const stored = page.waitForResponse((r) => r.url().endsWith('/ipc/set_split_owners'));
  await panel.getByRole('button', { name: "Set the parts' owners" }).click();
  await stored;
  // Opened again later, the parts show the owners they were given.
  await go(page, 'Accounts');
  await go(page, 'Transactions');
  await page.locator('.vrow', { hasText: 'Market Hall' }).locator('.line-button').click();
  await panel.locator('h2', { hasText: 'Market Hall' }).waitFor();
  const picked = (label) => panel.getByLabel(label).evaluate((select) => select.selectedOptions[0]?.textContent);
  assert.equal(await picked('Owner of part 1'), 'Ann');
  assert.equal(await picked('Owner of part 2'), 'Sam');
  assert.deepEqual(problems, []);
});

test("the month's mine, yours and ours matches the lines, and an owner's budget is set", async () => {
  await go(page, 'Mine, yours, ours');
  const ann = page.locator(`section[data-owner="${people.ann}"]`);
  const sam = page.locator(`section[data-owner="${people.sam}"]`);
  await ann.waitFor();
  assert.equal(await ann.locator('.spent').textContent(), '$10.00');
  assert.equal(await sam.locator('.spent').textContent(), '$40.00');
  assert.equal(await page.locator('section[data-owner="joint"] .spent').textContent(), '$0.00');
  assert.equal(await ann.locator('[data-bar="Food"] .amount').textContent(), '$10.00');
  assert.equal(await sam.locator('[data-bar="Fun"] .amount').textContent(), '$20.00');

  await ann.getByLabel('New budget category for Ann').fill('Food');
  await ann.getByLabel('New monthly budget for Ann').fill('100');
  await ann.getByRole('button', { name: 'Add budget' }).click();
  const row = ann.locator('tr[data-budget="Food"]');
  await row.waitFor();
  assert.deepEqual(await row.locator('td.num').allTextContents(), ['$100.00', '$10.00']);

  // Each bar is as long as its share of the owner's largest category: Books at $30.00 is the
  // whole length, Food at $10.00 a third of it.
  const card = (await invoke('accounts')).find((a) => a.name === 'Shared card');
  await invoke('add_transaction', { accountId: card.id, day: dayText(new Date()), cents: -3000, payee: 'Book Nook', category: 'Books', note: '' });
  await go(page, 'Accounts');
  await go(page, 'Mine, yours, ours');
  await ann.locator('[data-bar="Books"]').waitFor();
  const width = (category) => ann.locator(`[data-bar="${category}"] .bar`).evaluate((bar) => bar.getBoundingClientRect().width);
  const [books, food] = [await width('Books'), await width('Food')];
  assert.ok(books >= 60, `Books ${books}px`);
  assert.ok(Math.abs(food * 3 - books) <= 3, `Food ${food}px against Books ${books}px`);
  assert.deepEqual(problems, []);
});
