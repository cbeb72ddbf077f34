// Browser test of the Overview, the weekly recap and net worth: imports several months of a
// checking and a card account (a refund, a transfer pair and a monthly charge that rises), then
// checks the spending pace against the month's cash flow, rearranges and hides widgets and sees
// the layout kept, compares the current period's net worth with the balance sheet, marks a
// recorded past balance in the history, exports the household workbook and reads it back with
// openpyxl, and turns the Monday e-mail on against a fake notice service and off again, and on
// while the service is unreachable.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { go, importCsvAs, launchBrowser, makeHome, noRefusal, openPage, readyAddress, refusal, startMarlow, stopMarlow } from './program.mjs';

const readsServicesFile = process.env.MARLOW_SERVICES_FILE === 'ON';

let home;
let marlow;
let browser;
let page;
const problems = [];
const notices = [];
let noticeServer;
let noticePort;

const pad = (n) => String(n).padStart(2, '0');
const now = new Date();
const monthBack = (back) => {
  const d = new Date(now.getFullYear(), now.getMonth() - back, 1);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}`;
};
const thisMonth = monthBack(0);

function checkingCsv() {
  const rows = ['Date,Description,Amount'];
  for (const back of [3, 2, 1]) {
    const m = monthBack(back);
    rows.push(`${m}-01,ACME PAYROLL,3000.00`);
    rows.push(`${m}-03,STREAMFLIX,${back === 1 ? '-16.50' : '-15.00'}`);
    rows.push(`${m}-08,SAFEWAY,-120.00`);
    rows.push(`${m}-20,ZZB CARD PAYMENT,-200.00`);
  }
  rows.push(`${thisMonth}-01,SAFEWAY,-42.00`);
  return rows.join('\n') + '\n';
}
function cardCsv() {
  const rows = ['Date,Description,Amount'];
  for (const back of [3, 2, 1]) rows.push(`${monthBack(back)}-20,ZZB PAYMENT THANK YOU,200.00`);
  rows.push(`${monthBack(1)}-11,OUTDOOR STORE,-90.00`);
  rows.push(`${monthBack(1)}-14,OUTDOOR STORE,40.00`);
  return rows.join('\n') + '\n';
}

before(async () => {
  const made = makeHome('marlow-overview-');
  home = made.home;
  noticeServer = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      notices.push({ path: request.url, body: JSON.parse(body) });
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ status: JSON.parse(body).action === 'subscribe' ? 'confirmed' : 'stopped' }));
    });
  });
  noticePort = await new Promise((resolve) => noticeServer.listen(0, '127.0.0.1', () => resolve(noticeServer.address().port)));
  if (readsServicesFile) {
    const config = path.join(home, '.config', 'app.marlow.desktop');
    mkdirSync(config, { recursive: true, mode: 0o700 });
    writeFileSync(path.join(config, 'services.json'), JSON.stringify({ feedbackUrl: `http://127.0.0.1:${noticePort}` }));
  }
  marlow = startMarlow(made.env);
  const { address } = await readyAddress(marlow);
  browser = await launchBrowser();
  page = await openPage(browser, address, problems);
  await go(page, 'Import');
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  noticeServer?.close();
  if (home) execFileSync('rm', ['-rf', home]);
});

const importCsv = (account, kind, name, content) => importCsvAs(page, account, kind, name, content);

const cents = (text) => Math.round(Number(text.replace(/[$,\s]/g, '').replace(/^\((.*)\)$/, '-$1')) * 100);

test('imports the books', async () => {
  await importCsv('Checking', 'checking', 'checking.csv', checkingCsv());
  await importCsv('Visa', 'credit', 'card.csv', cardCsv());
  await noRefusal(page);
});

test('the spending pace shows this month so far', async () => {
  await go(page, 'Overview');
  const soFar = page.locator('[data-widget=pace] [data-figure=so-far]');
  await soFar.waitFor();
  assert.equal(cents(await soFar.textContent()), 4200);
  await page.locator('[data-widget=recap] .recap-card').waitFor();
  assert.deepEqual(problems, []);
});

test('a rearranged layout is kept', async () => {
  await page.locator('button', { hasText: 'Edit layout' }).click();
  await page.locator('[data-widget=budget-pace] button', { hasText: 'Up' }).click();
  await page.locator('[data-widget=recap] button', { hasText: 'Other column' }).click();
  await page.locator('[data-widget=balance-sheet] button', { hasText: 'Hide' }).click();
  await page.locator('button', { hasText: 'Save layout' }).click();
  await page.locator('button', { hasText: 'Edit layout' }).waitFor();
  await noRefusal(page);
  await page.reload();
  await page.locator('[data-widget=pace]').waitFor();
  const order = async (which) =>
    page.locator(`[data-column="${which}"] [data-widget]`).evaluateAll((els) => els.map((e) => e.dataset.widget));
  assert.deepEqual(await order(0), ['pace', 'budget-pace']);
  assert.deepEqual(await order(1), ['net-worth', 'recap']);
});

test('net worth agrees with the balance sheet, by month and by week and for one owner', async () => {
  await go(page, 'Net worth');
  const sheetNet = cents(await page.locator('[data-figure=sheet-net]').textContent());
  const current = page.locator('table.periods tbody tr').last().locator('[data-net]');
  await current.waitFor();
  assert.equal(cents(await current.textContent()), sheetNet);
  await page.locator('select[name="grain"]').selectOption('week');
  await page.locator('table.periods tbody tr[data-period*="-W"]').first().waitFor();
  assert.equal(cents(await page.locator('table.periods tbody tr').last().locator('[data-net]').textContent()), sheetNet);
  await page.locator('select[name="owner"]').selectOption('joint');
  await page.waitForFunction(() => document.querySelectorAll('[data-account]').length === 2);
  await noRefusal(page);
});

const readWorkbook = (file) =>
  JSON.parse(
    execFileSync(
      '/usr/bin/python3',
      [
        '-c',
        [
          'import json, sys, openpyxl',
          'book = openpyxl.load_workbook(sys.argv[1])',
          'def labels(name): return [row[0].value for row in book[name].iter_rows() if row and isinstance(row[0].value, str)]',
          'print(json.dumps({"names": book.sheetnames,',
          '  "freeze": [book[n].freeze_panes for n in book.sheetnames],',
          '  "filters": [n for n in book.sheetnames if book[n].auto_filter.ref],',
          '  "net": book["Summary"]["B5"].value, "netLabel": book["Summary"]["A5"].value,',
          '  "categories": labels("By category")}))',
        ].join('\n'),
        file,
      ],
      { encoding: 'utf8' },
    ),
  );

test('the household workbook holds nine sheets and the net worth of the balance sheet', async () => {
  await go(page, 'Net worth');
  const shownNet = page.locator('[data-figure=sheet-net]');
  await shownNet.waitFor();
  const sheetNet = cents(await shownNet.textContent());
  await go(page, 'Exports');
  const card = page.locator('section[aria-label="Household workbook"]');
  const today = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  for (const [name, day] of [['workbookFrom', `${monthBack(3)}-01`], ['workbookTo', today]]) {
    const field = card.locator(`input[name="${name}"]`);
    await field.fill(day);
    await field.press('Enter');
  }
  await card.locator('button', { hasText: 'Save household workbook' }).click();
  const shown = card.locator('.saved-path');
  await shown.waitFor();
  const file = await shown.textContent();
  assert.equal(path.basename(path.dirname(file)), 'Exports');
  assert.match(path.basename(file), /^marlow-household-\d{4}-\d{2}-\d{2}\.xlsx$/);
  const book = readWorkbook(file);
  assert.deepEqual(book.names, ['Summary', 'Accounts', 'Transactions', 'By category', 'Mine Yours Ours', 'Budgets', 'Plan', 'Projection', 'Scenarios']);
  assert.deepEqual(book.freeze, ['A5', 'A4', 'A4', 'A4', 'A4', 'A4', 'A4', 'A4', 'A4']);
  assert.deepEqual(book.filters, ['Accounts', 'Transactions', 'Budgets', 'Projection']);
  assert.equal(book.netLabel, 'Net worth');
  assert.equal(Math.round(book.net * 100), sheetNet);
  assert.ok(book.categories.includes('Total income') && book.categories.includes('Total spending'), JSON.stringify(book.categories));
  await noRefusal(page);
  assert.deepEqual(problems, []);
});

test('a recorded past balance is marked in the history', async () => {
  const month = monthBack(5);
  await go(page, 'Import');
  await page.locator('textarea[name="pasted"]').fill(`${month} 1,234.00`);
  await page.locator('button', { hasText: 'Add balances' }).click();
  await page.locator('[aria-label="Pasted"]').waitFor();
  await go(page, 'Net worth');
  const row = page.locator(`table.history tr[data-month="${month}"]`);
  await row.waitFor();
  assert.equal(await row.getAttribute('class'), 'recorded');
  assert.equal(cents(await row.locator('td.num').textContent()), 123400);
});

test('the Monday e-mail turns on against the notice service and off again', { skip: !readsServicesFile }, async () => {
  await go(page, 'Weekly recap');
  await page.locator('input[name="recap-email"]').fill('me@example.com');
  await page.locator('input[name="recap-on"]').check();
  const state = (text) => page.locator('[data-notice-state]', { hasText: new RegExp(`^${text}$`) }).waitFor();
  await state('On, confirmed');
  assert.equal(notices[0].path, '/v1/notice');
  assert.equal(notices[0].body.action, 'subscribe');
  assert.equal(notices[0].body.email, 'me@example.com');
  await page.locator('input[name="recap-on"]').uncheck();
  await state('Off');
  assert.equal(notices.at(-1).body.action, 'stop');

  const closed = new Promise((resolve) => noticeServer.close(resolve));
  noticeServer.closeAllConnections();
  await closed;
  // A click, not check(): the refusal can put the box back before check() looks at it.
  await page.locator('input[name="recap-on"]').click();
  assert.equal(await refusal(page), "Couldn't reach the email service. Check your internet connection and try again.");
  await state('Off');
  // The refusal shows before the stored state is read back; the box is enabled again once it is.
  const box = page.locator('input[name="recap-on"]:not([disabled])');
  await box.waitFor();
  assert.equal(await box.isChecked(), false);
});
