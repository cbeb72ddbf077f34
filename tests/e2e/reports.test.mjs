// Browser test of exports and saved reports: imports lines whose payees hold commas, quotes, a
// line feed, accents and formula starts, exports January as CSV twice and as a workbook, and
// saves the cash-flow report as a PDF; the files are read back by Python's csv module,
// openpyxl, qpdf and pdftotext. The tests run in order and share one set of books.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { go, openScreen } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-reports-', 'Import');
  ({ page, problems } = screen);
});

after(() => screen?.close());

const payees = ['Smith, J', 'Say "hi" Ltd', 'Two\nlines', 'Café Crème', '=SUM(A1)', '+1 555', '-dash', '@home'];
const quoted = (text) => `"${text.replaceAll('"', '""')}"`;
const statement =
  'Date,Description,Amount\n' + payees.map((payee, i) => `2026-01-${String(i + 2).padStart(2, '0')},${quoted(payee)},-${i + 1}.25\n`).join('');

const python = (script, ...args) => JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, ...args], { encoding: 'utf8' }));
const readCsv = (file) =>
  python("import csv, json, sys\nwith open(sys.argv[1], newline='', encoding='utf-8') as f: print(json.dumps(list(csv.reader(f))))", file);
const readXlsx = (file) =>
  python(
    [
      'import json, sys, openpyxl',
      'book = openpyxl.load_workbook(sys.argv[1])',
      'sheet = book.active',
      'rows = [[c if isinstance(c, (str, int, float)) or c is None else str(c) for c in row] for row in sheet.iter_rows(values_only=True)]',
      'print(json.dumps({"title": sheet.title, "freeze": sheet.freeze_panes, "format": sheet["E2"].number_format, "rows": rows}))',
    ].join('\n'),
    file,
  );

// A spreadsheet would run these; the CSV carries them behind an apostrophe.
const guarded = (text) => (/^[=+\-@]/.test(text) && !/^[+-]?\d+(\.\d*)?$/.test(text) ? `'${text}` : text);

async function setRange(from, to, scope = page) {
  for (const [name, day] of [['from', from], ['to', to]]) {
    const field = scope.locator(`input[name="${name}"]`);
    await field.fill(day);
    await field.press('Enter');
  }
}

async function savedPath(scope) {
  const shown = scope.locator('.saved-path');
  await shown.waitFor();
  return shown.textContent();
}

test('the lines are imported', async () => {
  await page.locator('input[name="accountName"]').fill('Zzr Bank');
  await page.locator('input[name="file"]').setInputFiles({ name: 'jan.csv', mimeType: 'text/csv', buffer: Buffer.from(statement) });
  await page.locator('button', { hasText: 'Import file' }).click();
  await page.locator('.import-report .import-added', { hasText: String(payees.length) }).waitFor();
  assert.deepEqual(problems, []);
});

let csvRows;

test('January exported as CSV twice gives a second file ending in " (2)", read back field for field', async () => {
  await go(page, 'Exports');
  await setRange('2026-01-01', '2026-01-31');
  await page.locator('button', { hasText: 'CSV' }).click();
  const first = await savedPath(page);
  assert.equal(path.basename(first), 'marlow-transactions-2026-01-01-to-2026-01-31.csv');
  assert.equal(path.basename(path.dirname(first)), 'Exports');
  await page.locator('.saved-path').evaluate((node) => node.remove());
  await page.locator('button', { hasText: 'CSV' }).click();
  const second = await savedPath(page);
  assert.equal(path.basename(second), 'marlow-transactions-2026-01-01-to-2026-01-31 (2).csv');
  csvRows = readCsv(first);
  assert.deepEqual(readCsv(second), csvRows);
  assert.deepEqual(csvRows[0], ['Date', 'Account', 'Payee', 'Memo', 'Amount', 'Category']);
  assert.equal(csvRows.length, payees.length + 1);
  assert.deepEqual(
    csvRows.slice(1).map((row) => [row[0], row[1], row[4]]),
    payees.map((_, i) => [`2026-01-${String(i + 2).padStart(2, '0')}`, 'Zzr Bank', `-${i + 1}.25`]),
  );
  for (const text of ['Smith, J', 'Say "hi" Ltd', 'Café Crème', "'=SUM(A1)", "'+1 555", "'-dash", "'@home"]) {
    assert.ok(csvRows.some((row) => row[2] === text), `${text} in ${JSON.stringify(csvRows)}`);
  }
  assert.deepEqual(problems, []);
});

test('the same range as a workbook reads back in openpyxl', async () => {
  await page.locator('button', { hasText: 'Excel workbook' }).click();
  await page.waitForFunction(() => document.querySelector('.saved-path')?.textContent?.endsWith('.xlsx'));
  const file = await page.locator('.saved-path').textContent();
  assert.equal(path.basename(file), 'marlow-transactions-2026-01-01-to-2026-01-31.xlsx');
  const book = readXlsx(file);
  assert.equal(book.title, 'Transactions');
  assert.equal(book.freeze, 'A2');
  assert.deepEqual(book.rows[0], ['Date', 'Account', 'Payee', 'Memo', 'Amount', 'Category']);
  // Texts stand as they are in the workbook; the CSV guards the formula starts.
  assert.deepEqual(
    book.rows.slice(1).map((row) => guarded(row[2])),
    csvRows.slice(1).map((row) => row[2]),
  );
  assert.deepEqual(
    book.rows.slice(1).map((row) => [row[0].slice(0, 10), row[4]]),
    payees.map((_, i) => [`2026-01-${String(i + 2).padStart(2, '0')}`, -(i + 1.25)]),
  );
  assert.deepEqual(problems, []);
});

test('the cash-flow report saved as a PDF passes qpdf and shows its title and footer', async () => {
  await go(page, 'Cash flow');
  const report = page.locator('section[aria-label="Cash flow"]');
  await setRange('2026-01-01', '2026-01-31', report);
  await report.locator('table[aria-label="Cash flow table"] td', { hasText: '2026-01' }).first().waitFor();
  await report.locator('button', { hasText: 'Save as PDF' }).click();
  const file = await savedPath(report);
  assert.equal(path.basename(file), 'Cash flow.pdf');
  execFileSync('qpdf', ['--check', file]);
  const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  assert.match(text, /Cash flow/);
  assert.match(text, /2026-01-01 to 2026-01-31/);
  assert.match(text, /Page 1 of 1/);

  await report.locator('input[name="stem"]').fill('../..');
  await report.locator('button', { hasText: 'Save as PDF' }).click();
  await page.waitForFunction(() => document.querySelector('section[aria-label="Cash flow"] .saved-path')?.textContent?.endsWith('marlow-report.pdf'));
  const safe = await report.locator('.saved-path').textContent();
  assert.equal(path.dirname(safe), path.dirname(file));

  await report.locator('button', { hasText: 'Save as CSV' }).click();
  await page.waitForFunction(() => document.querySelector('section[aria-label="Cash flow"] .saved-path')?.textContent?.endsWith('marlow-report.csv'));
  const rows = readCsv(await report.locator('.saved-path').textContent());
  assert.deepEqual(rows[0], ['Period', 'In', 'Out', 'Kept', 'Lines']);
  assert.equal(rows[1][0], '2026-01');
  assert.deepEqual(problems, []);
});
