// Browser test of the transaction screen's search, saved views and watch lists, the merchant
// look-alikes, an account's statement signs, and answers that arrive late: starts `marlow`
// headless under a temporary HOME and drives the chromium found on PATH. The tests run in order
// and share one set of books.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  dayText,
  go,
  launchBrowser,
  makeHome,
  noRefusal as nothingRefused,
  openPage as open,
  readyAddress,
  refusal,
  startMarlow,
  stopMarlow,
} from './program.mjs';

const { env, remove } = makeHome('marlow-screens-');

let marlow;
let address;
let browser;
const problems = [];

before(async () => {
  marlow = startMarlow(env);
  ({ address } = await readyAddress(marlow));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  remove();
});

const openPage = () => open(browser, address, problems);

async function noRefusal(page) {
  await nothingRefused(page);
  assert.deepEqual(problems, []);
}

const now = new Date();
const daysAgo = (n) => dayText(new Date(now.getFullYear(), now.getMonth(), now.getDate() - n));

// Waits until the field shows `value`: a change reaches the field with the next drawing.
async function showsValue(page, name, value) {
  await page.waitForFunction(
    ({ name, value }) => document.querySelector(`input[name=${name}]`)?.value === value,
    { name, value },
  );
}

const accountName = 'Everyday checking';
const lineRow = (page, text) => page.locator('.vrow', { hasText: text });
const payees = (page) => page.locator('.vrow .payee').allTextContents();

// The lines of the books, entered through the program: [days ago, payee, cents, note].
const books = [
  [1, 'Blue Bottle Coffee', -450, 'with Sam'],
  [2, 'AMZN Mktp US', -2599, ''],
  [3, 'AMAZON MKTPL', -1250, ''],
  [4, 'Amazon Prime', -1499, ''],
  [5, 'AMZN Mktp US', -899, ''],
  [6, 'Trader Joe\'s #123', -5432, ''],
  [7, 'TRADER JOES 55', -2210, ''],
  [8, 'Blue Bottle Coffee', -525, ''],
  [9, 'Northwind Payroll', 250000, 'October pay'],
];

test('the books for these tests are entered', async () => {
  const page = await openPage();
  await page.evaluate(
    async ({ name, lines, days }) => {
      const invoke = window.__MARLOW__.invoke;
      const accountId = await invoke('add_manual_account', { name, kind: 'Checking', balanceCents: 0 });
      for (const [ago, payee, cents, note] of lines)
        await invoke('add_transaction', { accountId, day: days[ago], cents, payee, note });
    },
    { name: accountName, lines: books, days: Object.fromEntries(books.map(([ago]) => [ago, daysAgo(ago)])) },
  );
  await page.close();
});

test('the search finds lines by any of their words, and a saved view brings the whole filter back', async () => {
  const page = await openPage();
  await go(page, 'Transactions');
  await lineRow(page, 'Northwind Payroll').waitFor();
  // Days are shown and typed in the one form of the list.
  assert.equal(await page.locator('input[name=from]').getAttribute('type'), 'text');
  assert.match(await page.locator('input[name=to]').inputValue(), /^\d{4}-\d{2}-\d{2}$/);

  const search = page.locator('input[name=search]');
  await search.fill('blue coffee');
  await page.locator('.count', { hasText: '2 of 9 lines match.' }).waitFor();
  assert.deepEqual(await payees(page), ['Blue Bottle Coffee', 'Blue Bottle Coffee']);
  await search.fill('sam');  // the note
  await page.locator('.count', { hasText: '1 of 9 lines match.' }).waitFor();
  await search.fill('2,500.00');  // the amount
  assert.deepEqual(await payees(page), ['Northwind Payroll']);
  await search.fill('amzn');
  const from = await page.locator('input[name=from]').inputValue();
  const to = await page.locator('input[name=to]').inputValue();

  await page.getByRole('button', { name: 'Save this view' }).click();
  const save = page.getByRole('form', { name: 'Save view' });
  await save.getByRole('button', { name: 'Save view' }).click();
  assert.equal(await refusal(page), 'Give the view a name.');
  await save.locator('input[name=viewName]').fill('  Amazon orders ');
  await save.getByRole('button', { name: 'Save view' }).click();
  await save.waitFor({ state: 'detached' });
  const views = page.locator('select[name=view]');
  assert.equal(await views.inputValue(), 'Amazon orders');

  // A second view keeps the number of days instead of the dates.
  await search.fill('');
  await page.locator('input[name=from]').fill(daysAgo(2));
  await page.locator('input[name=from]').press('Enter');
  await page.locator('.count', { hasText: '2 lines' }).waitFor();
  await page.getByRole('button', { name: 'Save this view' }).click();
  await save.locator('input[name=viewName]').fill('Last three days');
  await save.locator('select[name=viewDays]').selectOption('recent');
  await save.getByRole('button', { name: 'Save view' }).click();
  await save.waitFor({ state: 'detached' });
  const stored = await page.evaluate(() => window.__MARLOW__.invoke('saved_views', {}));
  assert.deepEqual(
    stored.map((view) => [view.name, view.query, view.days ?? null, view.from ?? null, view.to ?? null]),
    [
      ['Amazon orders', 'amzn', null, from, to],
      ['Last three days', '', 3, null, null],
    ],
  );

  await views.selectOption('Amazon orders');
  await showsValue(page, 'search', 'amzn');
  await page.locator('.count', { hasText: '2 of 9 lines match.' }).waitFor();
  assert.deepEqual(await payees(page), ['AMZN Mktp US', 'AMZN Mktp US']);
  await views.selectOption('Last three days');
  await showsValue(page, 'search', '');
  await showsValue(page, 'from', daysAgo(2));
  await page.getByRole('button', { name: 'Delete view' }).click();
  await page.locator('select[name=view] option', { hasText: 'Last three days' }).waitFor({ state: 'detached' });
  assert.deepEqual(
    (await page.evaluate(() => window.__MARLOW__.invoke('saved_views', {}))).map((view) => view.name),
    ['Amazon orders'],
  );
  await noRefusal(page);
  await page.close();
});

test('a watch list is a named search: kept, refused when its name repeats, and picked to search', async () => {
  const page = await openPage();
  await go(page, 'Transactions');
  await page.getByRole('button', { name: 'Watch lists' }).click();
  const lists = page.getByRole('region', { name: 'Watch lists' });
  await lists.getByRole('button', { name: 'Change watch lists' }).click();
  const editor = lists.getByRole('form', { name: 'Change watch lists' });
  for (const [index, name, query] of [
    [1, 'Coffee', 'blue bottle'],
    [2, 'coffee ', 'beans'],
  ]) {
    await editor.getByRole('button', { name: 'Add a watch list' }).click();
    await editor.getByLabel(`Watch list ${index} name`).fill(name);
    await editor.getByLabel(`Watch list ${index} search`).fill(query);
  }
  await editor.getByRole('button', { name: 'Save watch lists' }).click();
  assert.equal(await refusal(page), 'You already have a watch list called coffee.');
  await editor.getByLabel('Watch list 2 name').fill('Groceries');
  await editor.getByLabel('Watch list 2 search').fill('trader');
  await editor.getByRole('button', { name: 'Save watch lists' }).click();
  await editor.waitFor({ state: 'detached' });
  assert.deepEqual(await lists.locator('.watch-name').allTextContents(), ['Coffee', 'Groceries']);

  await lists.getByRole('button', { name: 'Groceries' }).click();
  await showsValue(page, 'search', 'trader');
  await page.locator('.count', { hasText: '2 of 9 lines match.' }).waitFor();
  assert.deepEqual(await payees(page), ["Trader Joe's #123", 'TRADER JOES 55']);
  assert.deepEqual(await page.evaluate(() => window.__MARLOW__.invoke('watch_lists', {})), [
    { name: 'Coffee', query: 'blue bottle' },
    { name: 'Groceries', query: 'trader' },
  ]);
  await noRefusal(page);
  await page.close();
});

test('look-alike merchant names are merged under one name or kept apart', async () => {
  const page = await openPage();
  await go(page, 'Merchants');
  const amazon = page.getByRole('form', { name: 'AMZN Mktp US' });
  await amazon.waitFor();
  assert.deepEqual(await amazon.locator('.names .name').allTextContents(), ['AMZN Mktp US', 'AMAZON MKTPL', 'Amazon Prime']);
  assert.equal(await amazon.locator('input[name=keep]').inputValue(), 'AMZN Mktp US');
  const traders = page.getByRole('form', { name: 'TRADER JOES 55' });
  await traders.getByRole('button', { name: 'Not the same merchant' }).click();
  await page.locator('p[role=status]', { hasText: "TRADER JOES 55, Trader Joe's #123 stay apart." }).waitFor();
  // The list is read again after the answer: wait for the pair to leave it.
  await traders.waitFor({ state: 'detached' });

  // Amazon Prime stays out; the rest show as Amazon.
  await amazon.getByLabel('Merge Amazon Prime').uncheck();
  await amazon.locator('input[name=keep]').fill('Amazon');
  await amazon.getByRole('button', { name: 'Merge' }).click();
  await page.locator('p[role=status]', { hasText: 'Merged into Amazon: 3 lines renamed.' }).waitFor();
  await go(page, 'Transactions');
  await lineRow(page, 'Amazon Prime').waitFor();
  assert.equal(await page.locator('.vrow .payee', { hasText: /^Amazon$/ }).count(), 3);
  await noRefusal(page);
  await page.close();
});

test("an account's statements can be said to give charges as positive amounts", async () => {
  const page = await openPage();
  await go(page, 'Accounts');
  const signs = page.getByLabel(`Charges in statements of ${accountName}`);
  assert.equal(await signs.inputValue(), 'file');
  await signs.selectOption({ label: 'Shown as positive amounts' });
  await page.waitForFunction(async () => (await window.__MARLOW__.invoke('accounts', {}))[0].amountsReversed === true);
  await page.reload();
  await page.getByLabel(`Charges in statements of ${accountName}`).waitFor();
  assert.equal(await page.getByLabel(`Charges in statements of ${accountName}`).inputValue(), 'reversed');

  // A statement of that account now reads its charges as money out.
  const csv = `Date,Description,Amount\n${daysAgo(0)},ZZQ CARD SHOP,12.34\n`;
  const report = await page.evaluate(
    ({ name, bytes }) => window.__MARLOW__.invoke('import_file', { name: 'card.csv', bytes, account: name, kind: 'checking' }),
    { name: accountName, bytes: [...Buffer.from(csv)] },
  );
  assert.equal(report.totalCents, -1234);

  await page.getByLabel(`Charges in statements of ${accountName}`).selectOption({ label: 'Worked out from each file' });
  await page.waitForFunction(async () => (await window.__MARLOW__.invoke('accounts', {}))[0].amountsReversed === null);
  await noRefusal(page);
  await page.close();
});

// ---- Answers that arrive late ----

// Two frames drawn: what an answer that just arrived changes is on the page by then.
const frames = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// Holds the program's answers to `command` back by `ms` while `hold()` says so.
async function slowDown(page, command, ms, hold = () => true) {
  await page.route(`**/ipc/${command}`, async (route) => {
    const slow = hold(JSON.parse(route.request().postData() ?? '{}'));
    const response = await route.fetch();
    if (slow) await new Promise((resolve) => setTimeout(resolve, ms));
    await route.fulfill({ response });
  });
}

test('a late answer about one line never overwrites what is typed for another', async () => {
  const page = await openPage();
  await go(page, 'Transactions');
  await slowDown(page, 'transactions', 1500);
  await lineRow(page, 'Northwind Payroll').locator('.line-button').click();
  const panel = page.getByRole('complementary', { name: 'Line' });
  await panel.getByLabel('Category', { exact: true }).fill('Wages');
  await panel.getByRole('button', { name: 'Set category' }).click();
  await page.locator('.undo-bar').waitFor();
  // While the list's answer is on its way, the person moves on and types.
  await lineRow(page, 'Blue Bottle Coffee').first().locator('.line-button').click();
  await panel.locator('h2', { hasText: 'Blue Bottle Coffee' }).waitFor();
  await panel.getByLabel('Category', { exact: true }).fill('Coff');
  await lineRow(page, 'Wages').waitFor();
  await frames(page);
  assert.equal(await panel.getByLabel('Category', { exact: true }).inputValue(), 'Coff');
  await noRefusal(page);
  await page.close();
});

test('a one-day range shows that day only, however its answers arrive', async () => {
  const page = await openPage();
  await go(page, 'Transactions');
  await lineRow(page, 'Northwind Payroll').waitFor();
  const day = daysAgo(3);
  // The answer for the range before the second change comes last.
  const early = (args) => args.from === day && args.to !== day;
  await slowDown(page, 'transactions', 1500, early);
  const late = page.waitForResponse(
    (r) => r.url().endsWith('/ipc/transactions') && early(JSON.parse(r.request().postData() ?? '{}')),
  );
  await page.locator('input[name=from]').fill(day);
  await page.locator('input[name=from]').press('Enter');
  await page.locator('input[name=to]').fill(day);
  await page.locator('input[name=to]').press('Enter');
  await page.locator('.count', { hasText: /^1 line$/ }).waitFor();
  await late;
  await frames(page);
  assert.equal(await page.locator('.count').textContent(), '1 line');
  assert.deepEqual(await page.locator('.vrow .day').allTextContents(), [day]);
  await noRefusal(page);
  await page.close();
});

// ---- Company logos ----

test('with company logos on, the lines show the pictures the program fetched for them', async () => {
  const page = await openPage();
  const picture = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==';
  const asked = [];
  // The fetch from the companies' own sites is answered here, so nothing leaves this computer.
  await page.route('**/ipc/download_company_logos', async (route) => {
    const { keys } = JSON.parse(route.request().postData() ?? '{}');
    asked.push(keys);
    const value = keys.includes('amazon') ? [{ key: 'amazon', image: picture }] : [];
    await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value }) });
  });
  await page.evaluate(() => window.__MARLOW__.invoke('set_company_logos', { on: true }));
  try {
    await go(page, 'Transactions');
    const logo = lineRow(page, 'Amazon Prime').locator('.company-logo');
    await logo.waitFor();
    assert.equal(await logo.getAttribute('src'), picture);
    assert.equal(await lineRow(page, 'Blue Bottle Coffee').first().locator('.company-logo').count(), 0);
    assert.ok(asked.some((keys) => keys.includes('amazon') && keys.includes('trader-joes')), JSON.stringify(asked));
    assert.deepEqual(await payees(page).then((all) => all.includes('Amazon Prime')), true);
  } finally {
    await page.evaluate(() => window.__MARLOW__.invoke('set_company_logos', { on: false }));
  }
  await noRefusal(page);
  await page.close();
});
