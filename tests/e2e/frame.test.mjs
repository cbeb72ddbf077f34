// Browser test of the running program: starts `marlow` headless under a temporary HOME, opens
// the address it announces in the chromium found on PATH, and checks the page's frame, its
// commands, its events and its error display, then walks the main road of the books: an
// account, lines by hand, categorising and its undo, a split, a closed month, and Recently
// deleted. The tests run in order and share one set of books.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  dayText,
  go,
  launchBrowser,
  makeHome,
  noRefusal,
  openPage as open,
  readyAddress,
  refusal,
  startMarlow as start,
  stopMarlow,
} from './program.mjs';

const { env, remove } = makeHome('marlow-e2e-');
const startMarlow = (args = []) => start(env, args);

let marlow;
let origin;
let address;
let browser;
const problems = [];

before(async () => {
  marlow = startMarlow();
  ({ origin, address } = await readyAddress(marlow));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  remove();
});

const openPage = (url = address) => open(browser, url, problems);

test('the page shows the frame and drops the token from its address', async () => {
  const page = await openPage();
  assert.equal(await page.locator('.brand').textContent(), 'Marlow');
  assert.equal(await page.locator('h1').textContent(), 'Home');
  assert.equal(await page.locator('nav .nav-item[aria-current="page"]').textContent(), 'Home');
  assert.equal(page.url(), origin);
  assert.equal(await page.title(), 'Home · Marlow');
  assert.equal(await page.locator('.errors').count(), 0);
  assert.deepEqual(problems, []);
  await page.close();
});

test('without a secret service, Home says once where the key is kept', async () => {
  const page = await openPage();
  const notice = page.locator('section[aria-label="Where your key is kept"]');
  await notice.waitFor();
  assert.match(await notice.locator('.secrets-file').textContent(), /\/\.config\/app\.marlow\.desktop\/secrets\.json$/);
  await notice.getByRole('button', { name: 'Got it' }).click();
  await notice.waitFor({ state: 'detached' });
  await page.reload();
  await page.locator('section[aria-label="Getting started"]').waitFor();
  assert.equal(await notice.count(), 0);
  assert.deepEqual(problems, []);
  await page.close();
});

test('invoke reaches the program and rejects with its message, also after a reload', async () => {
  const page = await openPage();
  const outcome = () =>
    page.evaluate(() => window.__MARLOW__.invoke('no_such_command', {}).then((value) => ({ value }), (e) => ({ error: e.message })));
  assert.deepEqual(await outcome(), { error: 'Command no_such_command not found' });
  await page.reload();
  await page.locator('.brand').waitFor();
  assert.deepEqual(await outcome(), { error: 'Command no_such_command not found' });
  await page.close();
});

test('a failed command nobody handles shows its message unchanged, as text', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    void window.__MARLOW__.invoke('x<b>y</b>&amp;');
  });
  const shown = page.locator('.errors .error-text');
  await shown.waitFor();
  assert.equal(await shown.textContent(), 'Command x<b>y</b>&amp; not found');
  assert.equal(await page.locator('.errors b').count(), 0);
  await page.locator('.errors button').click();
  assert.equal(await page.locator('.errors').count(), 0);
  await page.close();
});

test('listen hears the deep link that a second start hands over', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    window.__MARLOW__.listen('deep-link://new-url', (payload) => (window.__heard = payload));
  });
  const link = 'marlow://plaid?public_token=p&institution=Bank&state=s';
  // The page's event stream may still be connecting: start again until it hears one.
  let heard;
  for (let attempt = 0; attempt < 40 && heard === undefined; attempt++) {
    const second = startMarlow([link]);
    assert.equal(await second.ended, 0, second.errors);
    assert.equal(second.output.includes('Marlow is ready at'), false);
    await page.waitForTimeout(250);
    heard = await page.evaluate(() => window.__heard);
  }
  assert.deepEqual(heard, [link]);
  await page.close();
});

test('a page opened without the token says so and reaches nothing', async () => {
  const page = await openPage(origin);
  const shown = page.locator('.errors .error-text');
  await shown.first().waitFor();
  // However many of the page's requests were refused, the message shows once.
  assert.equal(await shown.count(), 1);
  assert.equal(
    await shown.first().textContent(),
    'This page has no valid access key for Marlow. Open it from the address Marlow printed, or from its window.',
  );
  await page.close();
});

// ---- The books' main road ----

const monthNames = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];
const now = new Date();
const today = dayText(now);
const lastMonth = new Date(now.getFullYear(), now.getMonth() - 1, 15);
const lastMonthDay = dayText(lastMonth);
const lastMonthLabel = `${monthNames[lastMonth.getMonth()]} ${lastMonth.getFullYear()}`;

const accountName = 'Everyday <b>checking</b>';
const payee = 'Fennimore & <i>Daughters</i>';


const lineRow = (page, text) => page.locator('.vrow', { hasText: text });

async function openLine(page, text) {
  await lineRow(page, text).locator('.line-button').click();
  const panel = page.getByRole('complementary', { name: 'Line' });
  await panel.waitFor();
  return panel;
}

test('the terms are accepted once and the check list starts with nothing done', async () => {
  const page = await openPage();
  await page.getByRole('button', { name: 'I accept the terms' }).click();
  await page.locator('.terms-accepted').waitFor();
  assert.equal(await page.locator('.terms-accepted').textContent(), `You accepted the terms of use (version 2026-12-05) on ${today}.`);
  const steps = page.locator('.setup .step');
  assert.equal(await steps.count(), 5);
  assert.equal(await page.locator('.setup .step.done').count(), 0);
  assert.equal(await page.locator('.setup > p').textContent(), '0 of 5 done.');
  // The household step goes to the Retirement page; the categories step opens the lines it speaks of.
  assert.equal(await page.locator('.setup .step[data-step=household] a').textContent(), 'Go to Retirement');
  await page.locator('.setup .step[data-step=categories] a', { hasText: 'Go to Transactions' }).click();
  await page.locator('h1', { hasText: 'Transactions' }).waitFor();
  assert.equal(await page.locator('input[name=onlyUncategorized]').isChecked(), true);
  await page.goBack();
  await page.locator('.terms-accepted').waitFor();
  await page.reload();
  await page.locator('.terms-accepted').waitFor();
  await noRefusal(page);
  await page.close();
});

test('an account added by hand shows its balance, group and group total', async () => {
  const page = await openPage();
  await go(page, 'Accounts');
  const form = page.getByRole('form', { name: 'Add an account' });
  await form.locator('input[name=name]').fill('Owed');
  await form.locator('input[name=balance]').fill('-5');
  await form.getByRole('button', { name: 'Add account' }).click();
  assert.equal(await refusal(page), "A balance can't be negative here. Money owed goes in as a debt.");

  await form.locator('input[name=name]').fill(accountName);
  await form.locator('select[name=kind]').selectOption('Checking');
  await form.locator('input[name=balance]').fill('1,000.00');
  await form.getByRole('button', { name: 'Add account' }).click();
  const row = page.locator(`tr[data-account="${accountName}"]`);
  await row.waitFor();
  assert.equal(await row.locator('.name').textContent(), accountName);
  assert.equal(await row.locator('.balance').textContent(), '$1,000.00');
  assert.equal(await page.locator('.screen b').count(), 0);

  await form.locator('input[name=name]').fill('Rainy day');
  await form.locator('select[name=kind]').selectOption('Savings');
  await form.locator('input[name=balance]').fill('250');
  await form.getByRole('button', { name: 'Add account' }).click();
  await page.locator('tr[data-account="Rainy day"]').waitFor();
  assert.equal(await page.locator('.total').textContent(), 'Total of all accounts: $1,250.00');

  await row.getByLabel(`Group of ${accountName}`).fill('Daily');
  await row.getByLabel(`Group of ${accountName}`).press('Enter');
  const daily = page.getByRole('region', { name: 'Daily' });
  await daily.waitFor();
  assert.equal(await daily.locator('.group-total').textContent(), '$1,000.00');
  const loose = page.getByRole('region', { name: 'Not in a group' });
  assert.equal(await loose.locator('.group-total').textContent(), '$250.00');
  assert.equal(await loose.locator('tr[data-account="Rainy day"]').count(), 1);
  await noRefusal(page);
  await page.close();
});

test('lines added by hand are listed and move the balance', async () => {
  const page = await openPage();
  await go(page, 'Transactions');
  const form = page.getByRole('form', { name: 'Add a line' });
  const add = async (day, who, amount, direction) => {
    await form.locator('select[name=account]').selectOption({ label: accountName });
    await form.locator('input[name=day]').fill(day);
    await form.locator('input[name=payee]').fill(who);
    await form.locator('input[name=amount]').fill(amount);
    await form.locator('select[name=direction]').selectOption(direction);
    await form.getByRole('button', { name: 'Add line' }).click();
  };
  await add(lastMonthDay, '   ', '5.00', 'out');
  assert.equal(await refusal(page), 'Say who it was paid to or received from.');

  await add(lastMonthDay, payee, '42.50', 'out');
  await lineRow(page, payee).waitFor();
  // Each line is in before the next is typed: the form empties itself once a line is added.
  await add(lastMonthDay, 'Northwind Payroll', '2,000.00', 'in');
  await lineRow(page, 'Northwind Payroll').waitFor();
  await add(today, 'Corner Bakery', '7.25', 'out');
  await lineRow(page, 'Corner Bakery').waitFor();
  assert.equal(await lineRow(page, payee).locator('.payee').textContent(), payee);
  assert.equal(await lineRow(page, payee).locator('.amount').textContent(), '-$42.50');
  assert.equal(await lineRow(page, 'Northwind Payroll').locator('.amount').textContent(), '$2,000.00');
  assert.equal(await page.locator('.screen i').count(), 0);
  // Newest first.
  assert.match(await page.locator('.vrow').first().textContent(), /Corner Bakery/);

  await go(page, 'Accounts');
  const row = page.locator(`tr[data-account="${accountName}"]`);
  await row.waitFor();
  assert.equal(await row.locator('.balance').textContent(), '$2,950.25');
  await noRefusal(page);
  await page.close();
});

test('a category change is taken back with one undo, and a note with its history entry', async () => {
  const page = await openPage();
  await go(page, 'Transactions');
  const before = await lineRow(page, payee).locator('.category').textContent();
  await page.locator('#category-choices option[value="Transfer"]').waitFor({ state: 'attached' });
  let panel = await openLine(page, payee);
  await panel.getByLabel('Category', { exact: true }).fill('Hardware');
  await panel.getByRole('button', { name: 'Set category' }).click();
  await page.locator('.undo-bar').waitFor();
  assert.equal(await page.locator('.undo-bar span').textContent(), `Filed ${payee} under Hardware.`);
  await page.waitForFunction(() => [...document.querySelectorAll('.vrow')].some((row) => row.textContent.includes('Hardware')));
  assert.equal(await lineRow(page, payee).locator('.category').textContent(), 'Hardware');

  await page.locator('.undo-bar').getByRole('button', { name: 'Undo' }).click();
  await page.locator('.undo-bar').waitFor({ state: 'detached' });
  await page.waitForFunction(() => ![...document.querySelectorAll('.vrow')].some((row) => row.textContent.includes('Hardware')));
  assert.equal(await lineRow(page, payee).locator('.category').textContent(), before);

  panel = page.getByRole('complementary', { name: 'Line' });
  const noteForm = panel.getByRole('form', { name: 'Note and tags' });
  await noteForm.locator('input[name=note]').fill('for the <u>shed</u>');
  await noteForm.locator('input[name=tags]').fill('Home, DIY, home');
  await noteForm.getByRole('button', { name: 'Save note and tags' }).click();
  const history = panel.getByRole('list', { name: 'History' });
  const noteEntry = history.locator('li', { hasText: 'Note: nothing → for the <u>shed</u>' });
  await noteEntry.waitFor();
  assert.equal(await panel.locator('input[name=tags]').inputValue(), 'home, diy');
  await noteEntry.getByRole('button', { name: 'Undo' }).click();
  await history.locator('li', { hasText: 'Note: for the <u>shed</u> → nothing' }).waitFor();
  // The field takes the line's note back once the panel has its fresh answer; the panel may
  // draw a new field for it, so the field is looked up afresh on every try.
  const noteField = panel.locator('input[name=note]');
  for (const until = Date.now() + 60_000; (await noteField.inputValue()) !== '';) {
    if (Date.now() > until) throw new Error('timed out waiting for the note to be taken back');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.equal(await panel.locator('input[name=note]').inputValue(), '');
  assert.equal(await page.locator('.screen u').count(), 0);
  await noRefusal(page);
  await page.close();
});

test('a split must add up to the line, and then shows as split', async () => {
  const page = await openPage();
  await go(page, 'Transactions');
  const panel = await openLine(page, payee);
  const split = panel.getByRole('form', { name: 'Split' });
  await split.getByLabel('Part 1 category').fill('Groceries');
  // A part named but not yet sized shares nothing: the whole line is left, as when the editor opens.
  assert.equal(await split.locator('.split-left').textContent(), 'Left to share: -$42.50');
  await split.getByLabel('Part 1 amount').fill('30.00');
  await split.getByLabel('Part 2 category').fill('Household');
  await split.getByLabel('Part 2 amount').fill('10.00');
  assert.equal(await split.locator('.split-left').textContent(), 'Left to share: -$2.50');
  await split.getByRole('button', { name: 'Save split' }).click();
  assert.equal(await refusal(page), 'The parts add up to -$40.00 but the line is -$42.50.');

  await split.getByLabel('Part 2 amount').fill('12.50');
  assert.equal(await split.locator('.split-left').textContent(), 'Left to share: $0.00');
  await split.getByRole('button', { name: 'Save split' }).click();
  await page.waitForFunction(
    (who) => [...document.querySelectorAll('.vrow')].some((row) => row.textContent.includes(who) && row.textContent.includes('Split')),
    payee,
  );
  const saved = page.getByRole('complementary', { name: 'Line' }).getByRole('form', { name: 'Split' });
  assert.equal(await saved.getByLabel('Part 1 amount').inputValue(), '30.00');
  assert.equal(await saved.getByLabel('Part 2 category').inputValue(), 'Household');
  await saved.getByRole('button', { name: 'Remove split' }).waitFor();
  await noRefusal(page);
  await page.close();
});

test('a closed month refuses edits until it is reopened', async () => {
  const page = await openPage();
  await go(page, 'Close');
  const report = page.getByRole('region', { name: 'Month close' });
  await report.locator('h2', { hasText: lastMonthLabel }).waitFor();
  assert.match(await report.locator('.summary').textContent(), new RegExp(`^${lastMonthLabel}: \\$2,000 came in`));
  await report.locator('h3', { hasText: 'Before you close' }).waitFor();
  await report.getByRole('button', { name: 'Close month' }).click();
  await report.locator('.badge', { hasText: 'Closed' }).waitFor();
  // Once closed, the checks and their warnings are gone.
  assert.equal(await report.locator('h3', { hasText: 'Before you close' }).count(), 0);
  assert.equal(await report.locator('.issues').count(), 0);

  const closed = `${lastMonthLabel} is closed. Reopen it on the Close page to change it.`;
  await go(page, 'Transactions');
  const panel = await openLine(page, 'Northwind Payroll');
  await panel.getByLabel('Category', { exact: true }).fill('Salary');
  await panel.getByRole('button', { name: 'Set category' }).click();
  assert.equal(await refusal(page), closed);
  await page.locator('.errors').waitFor({ state: 'detached' });
  await panel.getByRole('button', { name: 'Delete line' }).click();
  assert.equal(await page.locator('.errors .error-text').textContent(), closed);
  await lineRow(page, 'Northwind Payroll').waitFor();
  // The page's notice goes when the person leaves the page.
  await go(page, 'Cash flow');
  assert.equal(await page.locator('.errors').count(), 0);

  await go(page, 'Close');
  await report.getByRole('button', { name: 'Reopen month' }).click();
  await report.locator('.badge', { hasText: 'Open' }).waitFor();
  await go(page, 'Transactions');
  const reopened = await openLine(page, 'Northwind Payroll');
  await reopened.getByLabel('Category', { exact: true }).fill('Salary');
  await reopened.getByRole('button', { name: 'Set category' }).click();
  await page.locator('.undo-bar').waitFor();
  await noRefusal(page);
  await page.close();
});

test('a deleted line is restored from Recently deleted', async () => {
  const page = await openPage();
  await go(page, 'Transactions');
  const panel = await openLine(page, 'Corner Bakery');
  await panel.getByRole('button', { name: 'Delete line' }).click();
  await lineRow(page, 'Corner Bakery').waitFor({ state: 'detached' });
  await page.getByRole('button', { name: 'Recently deleted' }).click();
  const trash = page.getByRole('region', { name: 'Recently deleted' });
  const entry = trash.locator('tr', { hasText: 'Corner Bakery' });
  await entry.waitFor();
  assert.equal(await entry.locator('.amount').textContent(), '-$7.25');
  await entry.getByRole('button', { name: 'Restore' }).click();
  await trash.locator('p', { hasText: 'Nothing was deleted in the last 30 days.' }).waitFor();
  await lineRow(page, 'Corner Bakery').waitFor();
  const restored = await openLine(page, 'Corner Bakery');
  await restored.getByRole('list', { name: 'History' }).locator('li', { hasText: 'Restored from Recently deleted' }).waitFor();
  await noRefusal(page);
  await page.close();
});

test('a smart rule shows its own problem, previews its changes and applies', async () => {
  const page = await openPage();
  await go(page, 'Rules');
  await page.getByRole('button', { name: 'New rule' }).click();
  const editor = page.getByRole('form', { name: 'Rule' });
  await editor.locator('input[name=name]').fill('Bakery treats');
  await editor.getByLabel('Merchant text').fill('bakery');
  await editor.getByRole('button', { name: 'Save rule' }).click();
  assert.equal(await editor.locator('.problem').textContent(), 'Add at least one action.');
  assert.equal(await page.locator('.errors').count(), 0);

  await editor.locator('input[name=category]').fill('Treats');
  await editor.getByRole('button', { name: 'Preview' }).click();
  const line = editor.locator('.preview tr', { hasText: 'Corner Bakery' });
  await line.waitFor();
  assert.match(await line.locator('.changes').textContent(), /→ Treats$/);
  assert.equal(await editor.locator('.problem').count(), 0);
  await editor.getByRole('button', { name: 'Save rule' }).click();
  const rule = page.locator('.rule[data-rule="Bakery treats"]');
  await rule.waitFor();
  assert.match(await rule.locator('.summary').textContent(), /file under Treats/);
  await rule.getByRole('button', { name: 'Apply now' }).click();
  await page.locator('p[role=status]', { hasText: 'Bakery treats changed 1 line.' }).waitFor();

  await go(page, 'Transactions');
  assert.equal(await lineRow(page, 'Corner Bakery').locator('.category').textContent(), 'Treats');
  await noRefusal(page);
  await page.close();
});

test('categories show their use counts and are renamed', async () => {
  const page = await openPage();
  await go(page, 'Categories');
  const treats = page.locator('tr[data-category="Treats"]');
  await treats.waitFor();
  assert.equal(await treats.locator('.uses').textContent(), '1');
  assert.equal(await page.locator('tr[data-category="Transfer"]').getByRole('button').count(), 0);
  await treats.getByRole('button', { name: 'Change' }).click();
  const panel = page.getByRole('complementary', { name: 'Category' });
  await panel.locator('input[name=newName]').fill('Sweets');
  await panel.getByRole('button', { name: 'Rename' }).click();
  const sweets = page.locator('tr[data-category="Sweets"]');
  await sweets.waitFor();
  assert.equal(await sweets.locator('.uses').textContent(), '1');
  assert.equal(await page.locator('tr[data-category="Treats"]').count(), 0);
  // Each category shows its own kind, also one first made by filing a line under it.
  assert.equal(await page.locator('tr[data-category="Salary"] .kind').textContent(), 'Income');
  assert.equal(await page.locator('tr[data-category="Interest"] .kind').textContent(), 'Income');
  assert.equal(await page.locator('tr[data-category="Transfer"] .kind').textContent(), 'Transfer');
  assert.equal(await sweets.locator('.kind').textContent(), 'Spending');
  await noRefusal(page);
  await page.close();
});

test('cash flow and the forecast are drawn as charts with their tables', async () => {
  const page = await openPage();
  await go(page, 'Cash flow');
  const flow = page.getByRole('region', { name: 'Cash flow' });
  const period = flow.getByRole('table', { name: 'Cash flow table' }).locator('tr', { hasText: lastMonthDay.slice(0, 7) });
  await period.waitFor();
  assert.equal(await period.locator('td').nth(1).textContent(), '$2,000.00');
  assert.equal(await period.locator('td').nth(2).textContent(), '$42.50');
  assert.ok((await flow.locator('svg rect.bar').count()) > 0);
  const ahead = page.getByRole('region', { name: 'Forecast' });
  await ahead.getByRole('table', { name: 'Forecast table' }).waitFor();
  assert.equal(await ahead.locator('tbody tr').count(), 12);
  assert.equal(await ahead.locator('svg polyline').count(), 1);
  await noRefusal(page);
  await page.close();
});

test('a long list draws only the lines on screen', async () => {
  const page = await openPage();
  const accountId = await page.evaluate(async (name) => {
    const accounts = await window.__MARLOW__.invoke('accounts', {});
    return accounts.find((account) => account.name === name).id;
  }, accountName);
  await page.evaluate(
    async ({ accountId, day }) => {
      for (let i = 0; i < 700; i++)
        await window.__MARLOW__.invoke('add_transaction', { accountId, day, cents: -(100 + i), payee: `Bulk ${i}`, note: '' });
    },
    { accountId, day: today },
  );
  await go(page, 'Transactions');
  await page.locator('.count').waitFor();
  assert.equal(await page.locator('.count').textContent(), '500 lines: the newest 500. Narrow the range or show every line to see more.');
  assert.ok((await page.locator('.vrow').count()) < 60);
  await page.locator('input[name=every]').check();
  await page.locator('.count', { hasText: '703 lines' }).waitFor();
  assert.ok((await page.locator('.vrow').count()) < 60);
  await page.locator('.vlist').evaluate((list) => (list.scrollTop = list.scrollHeight));
  await lineRow(page, payee).waitFor();
  assert.ok((await page.locator('.vrow').count()) < 60);
  await noRefusal(page);
  await page.close();
});

test('About names the build, the log shows its lines, and erasing needs its word', async () => {
  const page = await openPage();
  await go(page, 'About');
  await page.locator('.version').waitFor();
  assert.match(await page.locator('.version').textContent(), /^\d+\.\d+\.\d+$/);
  await page.locator('pre.log').waitFor();
  assert.notEqual(await page.locator('pre.log').textContent(), '');

  const erase = page.getByRole('form', { name: 'Erase all data' });
  const button = erase.getByRole('button', { name: 'Erase everything' });
  await erase.locator('input[name=confirm]').fill('delete');
  assert.equal(await button.isDisabled(), true);
  await erase.locator('input[name=confirm]').fill(' DELETE ');
  await button.click();
  await erase.locator('p[role=status]', { hasText: 'Your data in Marlow is erased.' }).waitFor();

  await go(page, 'Accounts');
  await page.locator('p', { hasText: 'No accounts yet.' }).waitFor();
  await go(page, 'Home');
  await page.locator('.terms-accepted').waitFor();
  assert.equal(await page.locator('.setup > p').textContent(), '0 of 5 done.');
  await noRefusal(page);
  await page.close();
});
