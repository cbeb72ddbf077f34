// Browser test of what a retired household reads in its books: a returned purchase and a partial
// refund on the Transactions page, the opening balance an account is added with and the import
// whose balance then differs from the bank's, and a folder of one statement. Starts `marlow`
// headless under a temporary HOME; the tests run in order and share one set of books.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { dayText, go, openScreen } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-retired-', 'Transactions');
  ({ page, problems } = screen);
});

after(() => screen?.close());

const now = new Date();
const daysAgo = (n) => new Date(now.getFullYear(), now.getMonth(), now.getDate() - n);
const csvDay = (n) => dayText(daysAgo(n));
const ofxDay = (n) => csvDay(n).replaceAll('-', '');
const invoke = (name, args = {}) => page.evaluate(({ name, args }) => window.__MARLOW__.invoke(name, args), { name, args });

test('a returned purchase and a partial refund say so in the list and in the opened line', async () => {
  const csv = [
    'Date,Description,Amount',
    `${csvDay(20)},STREAMFLIX.COM,-59.99`,
    `${csvDay(18)},STREAMFLIX.COM,59.99`,
    `${csvDay(15)},HARDWARE BARN,-50.00`,
    `${csvDay(10)},HARDWARE BARN,20.00`,
    `${csvDay(5)},CORNER CAFE,-4.50`,
  ].join('\n');
  await invoke('import_file', { name: 'checking.csv', bytes: [...Buffer.from(csv)], account: 'Joint checking', kind: 'checking' });
  await page.reload();
  await page.locator('.vrow').nth(4).waitFor();
  // A line by its payee and its amount as shown ("-$59.99" is not "$59.99").
  const lineOf = (payee, cents) =>
    page.locator('.vrow', { hasText: payee }).filter({ has: page.locator('.num .amount', { hasText: new RegExp(`^${cents.replace(/[$.]/g, '\\$&')}$`) }) });
  const marks = [
    ['STREAMFLIX.COM', '-$59.99', 'Refunded'],
    ['STREAMFLIX.COM', '$59.99', 'Refunded'],
    ['HARDWARE BARN', '-$50.00', null],
    ['HARDWARE BARN', '$20.00', 'Partial refund'],
    ['CORNER CAFE', '-$4.50', null],
  ];
  for (const [payee, cents, mark] of marks) {
    const shown = lineOf(payee, cents).locator('.refund-mark');
    assert.deepEqual(await shown.allTextContents(), mark === null ? [] : [mark], `${payee} ${cents}`);
  }
  const panel = page.getByRole('complementary', { name: 'Line' });
  const said = async (payee, cents) => {
    await lineOf(payee, cents).locator('.line-button').click();
    await panel.locator('h2', { hasText: payee }).filter({ hasText: cents }).waitFor();
    return panel.locator('.refund-said').allTextContents();
  };
  assert.deepEqual(await said('STREAMFLIX.COM', '$59.99'), ['Refunded: this line and the one that reverses it count in no total.']);
  assert.deepEqual(await said('HARDWARE BARN', '$20.00'), ['A partial refund: it lowers spending rather than counting as income.']);
  assert.deepEqual(await said('CORNER CAFE', '-$4.50'), []);
  assert.deepEqual(problems, []);
});

// A year of a savings account, closing at the bank's $18,400.00; the lines add up to $9,172.33.
const savingsOfx =
  'OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n' +
  '<BANKACCTFROM><ACCTID>000555501234<ACCTTYPE>SAVINGS</BANKACCTFROM>\n<BANKTRANLIST>\n' +
  [
    [60, '9000.00', 'TRANSFER FROM CHECKING'],
    [40, '150.00', 'INTEREST PAID'],
    [20, '22.33', 'INTEREST PAID'],
  ]
    .map(([days, amount, name]) => `<STMTTRN><TRNTYPE>OTHER<DTPOSTED>${ofxDay(days)}<TRNAMT>${amount}<NAME>${name}\n`)
    .join('') +
  `</BANKTRANLIST>\n<LEDGERBAL><BALAMT>18400.00<DTASOF>${ofxDay(1)}</LEDGERBAL>\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n`;

test("an account's opening balance is the balance before its first line, and an import that differs says where it is set", async () => {
  await go(page, 'Accounts');
  const add = page.getByRole('form', { name: 'Add an account' });
  const opening = add.getByRole('textbox', { name: 'Opening balance' });
  assert.equal(await add.locator(`#${await opening.getAttribute('aria-describedby')}`).textContent(), "The balance before the account's first line. Lines you enter or import are added to it.");
  assert.equal(await add.getByText('Balance today').count(), 0);
  await add.locator('input[name="name"]').fill('Credit union savings');
  await add.locator('select[name="kind"]').selectOption('Savings');
  // Today's balance, as a person reads it off the bank's page.
  await opening.fill('18,400.00');
  await add.getByRole('button', { name: 'Add account' }).click();
  await page.locator('tr[data-account="Credit union savings"]').waitFor();

  const importIt = async () => {
    await go(page, 'Import');
    await page.locator('select[name="account"]').selectOption('Credit union savings');
    await page.locator('input[name="file"]').setInputFiles({ name: 'savings.ofx', mimeType: 'application/octet-stream', buffer: Buffer.from(savingsOfx) });
    await page.locator('button', { hasText: 'Import file' }).click();
    const report = page.locator('.import-report', { has: page.locator('h2', { hasText: 'savings.ofx' }) });
    await report.waitFor();
    return report;
  };
  let report = await importIt();
  assert.match(await report.locator('.balance-check').textContent(), /^The statement says \$18,400\.00, the books say \$27,572\.33 on/);
  assert.equal(
    await report.locator('.opening-said').textContent(),
    "The books add the lines to the account's opening balance, the balance before its first line. If that is not what the account held then, set it on the Accounts page.",
  );

  // Set where the page says, the books and the bank agree.
  await go(page, 'Accounts');
  const row = page.locator('tr[data-account="Credit union savings"]');
  const set = row.locator('form', { has: page.getByRole('textbox', { name: 'Opening balance of Credit union savings' }) });
  await set.getByRole('textbox').fill('9,227.67');
  await set.getByRole('button', { name: 'Set' }).click();
  await row.locator('.balance', { hasText: '$18,400.00' }).waitFor();
  report = await importIt();
  assert.match(await report.locator('.balance-check').textContent(), /^Balance matches the statement: \$18,400\.00/);
  assert.equal(await report.locator('.opening-said').count(), 0);
  assert.deepEqual(problems, []);
});

test('a folder of one statement counts one statement file', async () => {
  const folder = path.join(screen.home, 'downloads');
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, 'cafe.csv'), `Date,Description,Amount\n${csvDay(3)},CORNER CAFE,-3.75\n`);
  await go(page, 'Import');
  await page.locator('select[name="account"]').selectOption('Joint checking');
  await page.locator('input[name="folder"]').fill(folder);
  await page.locator('button', { hasText: 'Import folder' }).click();
  const result = page.locator('section[aria-label="Folder result"]');
  await result.locator('.import-report').waitFor();
  assert.equal(await result.locator('.folder-found').textContent(), '1 statement file found, 0 imported before.');
  assert.deepEqual(problems, []);
});
