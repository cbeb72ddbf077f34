// Browser test of a household's first year, the imports: a checking export and then the same
// month's PDF statement through the Inbox, a savings CSV with split amount columns, a card
// statement through Import folder, quarters imported out of order, and what the
// Inbox says of a file still copying and of one it already holds; at 1280×800 and 1920×1080.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { go, importCsvAs, openScreen, refusal, textPdf } from './program.mjs';

// The checking export that already holds two of November's lines.
const jointExport = 'Date,Description,Amount\n2026-10-28,PAYROLL ACME,1000.00\n2026-11-03,GEICO AUTO PAY,-142.10\n2026-11-04,TRANSFER TO SAVINGS,-500.00\n';
// November's statement of that account: an insurer and a savings transfer among its payees.
const novemberPdf = textPdf([
  [
    'First Harbor Bank',
    'Account: Joint Checking XXXXXX4321',
    'Statement period 11/01/2026 to 11/30/2026',
    'Beginning balance 2,000.00',
    '11/03 GEICO AUTO PAY 142.10- 1,857.90',
    '11/04 Transfer to savings 500.00- 1,357.90',
    '11/20 Payroll deposit 1,000.00 2,357.90',
    'Ending balance 2,357.90',
  ],
]);
const savingsCsv =
  'Posted,Narrative,Out,In,Bal\n2026-11-01,TRANSFER FROM CHECKING,,500.00,1500.00\n2026-11-15,ATM WITHDRAWAL,200.00,,1300.00\n2026-11-30,INTEREST PAID,,1.25,1301.25\n';
const visaCsv = 'Date,Description,Amount\n2026-10-05,HARDWARE BARN,-45.00\n2026-10-12,CORNER BISTRO,-62.10\n2026-10-20,PAYMENT THANK YOU,300.00\n';
// The card's statement as the bank gives it for download, naming the account by its number.
const visaOfx = (extra) =>
  'OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS>\n<FI><ORG>B1</FI>\n' +
  '<CCACCTFROM><ACCTID>4111222233331234</CCACCTFROM>\n<BANKTRANLIST>\n' +
  '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261005<TRNAMT>-45.00<FITID>A1<NAME>HARDWARE BARN\n' +
  '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261012<TRNAMT>-62.10<FITID>A2<NAME>CORNER BISTRO\n' +
  '<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20261020<TRNAMT>300.00<FITID>A3<NAME>PAYMENT THANK YOU\n' +
  `</BANKTRANLIST>\n</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n${extra}`;
// A quarter of a checking account with its stated closing balance; opening at 0.
const quarterOfx = (lines, balance, asOf) =>
  'OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n' +
  '<BANKACCTFROM><ACCTID>000987650000<ACCTTYPE>CHECKING</BANKACCTFROM>\n<BANKTRANLIST>\n' +
  lines.map(([day, amount, name]) => `<STMTTRN><TRNTYPE>OTHER<DTPOSTED>${day}<TRNAMT>${amount}<NAME>${name}\n`).join('') +
  `</BANKTRANLIST>\n<LEDGERBAL><BALAMT>${balance}<DTASOF>${asOf}</LEDGERBAL>\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n`;

const settledLongAgo = new Date(Date.now() - 120_000);
const stillCopying = new Date(Date.now() + 3_600_000);

for (const [width, height] of [
  [1280, 800],
  [1920, 1080],
]) {
  describe(`at ${width}×${height}`, () => {
    let screen;
    let page;
    let problems;
    let scratch;

    before(async () => {
      screen = await openScreen(`marlow-first-imports-${width}-`, 'Import');
      ({ page, problems } = screen);
      await page.setViewportSize({ width, height });
      scratch = mkdtempSync(path.join(tmpdir(), 'marlow-first-statements-'));
    });

    after(async () => {
      await screen?.close();
      rmSync(scratch, { recursive: true, force: true });
    });

    // Picks the file on the Import screen for the chosen account and answers its report card.
    async function importInto(account, name, content) {
      await page.locator('select[name="account"]').selectOption(account);
      await page.locator('input[name="file"]').setInputFiles({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(content) });
      await page.locator('button', { hasText: 'Import file' }).click();
      const report = page.locator('.import-report', { has: page.locator('h2', { hasText: name }) });
      await report.waitFor();
      return report;
    }

    async function inboxRun(files) {
      await go(page, 'Documents');
      const inbox = path.join(await page.locator('.library-path').textContent(), 'Inbox');
      mkdirSync(inbox, { recursive: true });
      // A file still being copied is one whose time is not yet past; one dated ahead stays so
      // however slowly the run comes.
      for (const [name, bytes, settled] of files) {
        writeFileSync(path.join(inbox, name), bytes);
        const when = settled ? settledLongAgo : stillCopying;
        utimesSync(path.join(inbox, name), when, when);
      }
      const before = (await page.locator('.inbox-report').count()) > 0 ? await page.locator('.inbox-report').textContent() : null;
      await page.locator('button', { hasText: 'File the Inbox now' }).click();
      await page.waitForFunction((was) => {
        const now = document.querySelector('.inbox-report')?.textContent;
        return now !== undefined && now !== was;
      }, before);
      return { inbox, text: await page.locator('.inbox-report').textContent() };
    }

    test("a PDF statement lands in the account its own head names, never a payee's", async () => {
      await importCsvAs(page, 'Joint Checking', 'checking', 'joint.csv', jointExport);
      const { text } = await inboxRun([['november.pdf', novemberPdf, true]]);
      // Its bank, the kind its account's own name says and its last four digits: no account is
      // taken for it by the lines the books already hold.
      assert.match(text, /3 lines added to First Harbor Bank Checking 4321/);
      assert.match(text, /Filed as Statements\/First Harbor Bank Checking 4321\/2026\//);
      await go(page, 'Import');
      const accounts = await page.locator('select[name="account"] option').allTextContents();
      assert.equal(accounts.filter((name) => /GEICO|Savings/i.test(name)).length, 0, accounts.join(', '));
    });

    test('the Inbox says which file is still copying and which it already held', async () => {
      const { inbox, text } = await inboxRun([
        ['november again.pdf', novemberPdf, true],
        ['december.pdf', novemberPdf.subarray(0, 400), false],
      ]);
      assert.match(text, /november again\.pdf is already in the library, removed from the Inbox\./);
      assert.match(text, /Waiting for december\.pdf to finish copying/);
      assert.equal(existsSync(path.join(inbox, 'november again.pdf')), false);
      assert.equal(existsSync(path.join(inbox, 'december.pdf')), true);
      assert.doesNotMatch(text, /0 filed, 0 couldn't be filed/);
    });

    test('a split-amount CSV guesses both columns and refuses a pick that would zero the deposits', async () => {
      await go(page, 'Import');
      await page.locator('select[name="account"]').selectOption('');
      await page.locator('input[name="accountName"]').fill('Online Savings');
      await page.locator('select[name="kind"]').selectOption('savings');
      await page.locator('input[name="file"]').setInputFiles({ name: 'savings.csv', mimeType: 'text/csv', buffer: Buffer.from(savingsCsv) });
      await page.locator('button', { hasText: 'Import file' }).click();
      const choice = page.locator('.column-choice');
      await choice.waitFor();
      assert.equal(await choice.locator('select[name="debit"]').inputValue(), '2');
      assert.equal(await choice.locator('select[name="credit"]').inputValue(), '3');
      await choice.locator('select[name="credit"]').selectOption('');
      await choice.locator('button', { hasText: 'Import with these columns' }).click();
      assert.match(await refusal(page), /^2 rows would come in as \$0\.00 while "In" holds \$501\.25 on them/);
      await choice.locator('select[name="credit"]').selectOption('3');
      await choice.locator('button', { hasText: 'Import with these columns' }).click();
      const report = page.locator('.import-report', { has: page.locator('h2', { hasText: 'savings.csv' }) });
      await report.waitFor();
      assert.equal(await report.locator('.import-added').textContent(), '3');
    });

    test('a card statement in a folder goes to the account its own tags name, and no other', async () => {
      await importCsvAs(page, 'Visa 1234', 'credit', 'visa.csv', visaCsv);
      const folder = path.join(scratch, 'downloads');
      mkdirSync(folder, { recursive: true });
      writeFileSync(path.join(folder, 'visa-q4.qfx'), visaOfx(' '));
      await page.locator('select[name="account"]').selectOption('Joint Checking');
      await page.locator('input[name="folder"]').fill(folder);
      await page.locator('button', { hasText: 'Import folder' }).click();
      const card = page.locator('section[aria-label="Folder result"] .import-report');
      await card.waitFor();
      // Its institution and the last four of its number: neither the account picked for other
      // files nor the one ending in the same digits.
      assert.equal(await card.locator('.import-account').textContent(), 'B1 1234');
      assert.equal(await card.locator('.import-added').textContent(), '3');
      // The account list is read again after the import: wait for the new account in it.
      await page.locator('select[name="account"] option', { hasText: 'B1 1234' }).first().waitFor({ state: 'attached' });
      const accounts = await page.locator('select[name="account"] option').allTextContents();
      assert.equal(accounts.filter((name) => name === 'B1 1234').length, 1, accounts.join(', '));
    });

    test("an earlier quarter imported after a later one checks against the books on its own closing day", async () => {
      await page.locator('select[name="account"]').selectOption('');
      await page.locator('input[name="accountName"]').fill('Household Checking');
      await page.locator('select[name="kind"]').selectOption('checking');
      const q4 = quarterOfx([['20261015', '-147.48', 'CITY WATER']], '-147.48', '20261231');
      await page.locator('input[name="file"]').setInputFiles({ name: 'q4.ofx', mimeType: 'application/octet-stream', buffer: Buffer.from(q4) });
      await page.locator('button', { hasText: 'Import file' }).click();
      await page.locator('.import-report', { has: page.locator('h2', { hasText: 'q4.ofx' }) }).waitFor();
      const q1 = quarterOfx(
        [
          ['20260115', '2400.00', 'PAYROLL ACME'],
          ['20260210', '-95.20', 'CITY WATER'],
        ],
        '2304.80',
        '20260331',
      );
      const report = await importInto('Household Checking', 'q1.ofx', q1);
      assert.match(await report.locator('.balance-check').textContent(), /^Balance matches the statement: \$2,304\.80/);
      assert.deepEqual(problems, []);
    });
  });
}
