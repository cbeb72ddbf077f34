// Browser test of statement import: starts `marlow` headless under a temporary HOME, opens the
// import screen in the chromium found on PATH, imports a CSV into a new account, the same file
// again and an overlapping one, a CSV whose columns are chosen by hand, and pastes past
// balances. The tests run in order and share one set of books.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { openScreen } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-import-', 'Import');
  ({ page, problems } = screen);
});

after(() => screen?.close());

const january = 'Date,Description,Amount\n2026-01-05,ZZQ COFFEE,-4.50\n2026-01-10,ZZQ PAY,2000.00\n2026-01-20,ZZQ MYSTERY,-30.00\n';
const overlap = 'Date,Description,Amount\n2026-01-20,ZZQ MYSTERY,-30.00\n2026-02-03,ZZQ OTHER,"-1,234.56"\n';

// Picks the file, imports it and answers the result's added and skipped counts.
async function importCsv(name, content) {
  await page.locator('input[name="file"]').setInputFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(content) });
  await page.locator('button', { hasText: 'Import file' }).click();
  const report = page.locator('.import-report', { has: page.locator('h2', { hasText: name }) });
  await report.waitFor();
  return [await report.locator('.import-added').textContent(), await report.locator('.import-skipped').textContent()];
}

test('a CSV lands in a new account; the same file again adds nothing; an overlapping one adds its new line', async () => {
  await page.locator('input[name="accountName"]').fill('Zzq Bank');
  assert.deepEqual(await importCsv('jan.csv', january), ['3', '0']);
  assert.equal(await page.locator('.import-account').textContent(), 'Zzq Bank');
  assert.match(await page.locator('.balance-check').textContent(), /\$1,965\.50/);

  await page.locator('select[name="account"]').selectOption('Zzq Bank');
  assert.deepEqual(await importCsv('jan-again.csv', january), ['0', '3']);
  assert.deepEqual(await importCsv('overlap.csv', overlap), ['1', '1']);
  assert.match(await page.locator('.balance-check').textContent(), /\$730\.94/);
  assert.deepEqual(problems, []);
});

test('a CSV without known headers asks for its columns', async () => {
  const odd = 'When,What,Money\n2026-03-01,<b>ZZQ TAGGED</b>,-2.00\n';
  await page.locator('input[name="file"]').setInputFiles({ name: 'odd.csv', mimeType: 'text/csv', buffer: Buffer.from(odd) });
  await page.locator('button', { hasText: 'Import file' }).click();
  const choice = page.locator('.column-choice');
  await choice.waitFor();
  // Outside text stays text.
  assert.equal(await choice.locator('td').nth(1).textContent(), '<b>ZZQ TAGGED</b>');
  assert.equal(await choice.locator('b').count(), 0);
  await choice.locator('select[name="date"]').selectOption('0');
  await choice.locator('select[name="description"]').selectOption('1');
  await choice.locator('select[name="amount"]').selectOption('2');
  await choice.locator('button', { hasText: 'Import with these columns' }).click();
  await page.locator('.import-report h2', { hasText: 'odd.csv' }).waitFor();
  assert.equal(await page.locator('.import-added').textContent(), '1');
  assert.equal(await page.locator('.column-choice').count(), 0);
});

test('past balances are pasted, listed and removed', async () => {
  await page.locator('textarea[name="pasted"]').fill('2024-03 -1,234.56\nnot a month');
  await page.locator('button', { hasText: 'Add balances' }).click();
  const list = page.locator('table[aria-label="Past balance list"]');
  await list.waitFor();
  assert.equal(await list.locator('tbody tr td').nth(1).textContent(), '-$1,234.56');
  assert.match(await page.locator('.issue', { hasText: 'Line 2' }).textContent(), /no month found in "not a month"/);
  await list.locator('button', { hasText: 'Remove' }).click();
  await page.locator('text=No past balances yet.').waitFor();
  assert.deepEqual(problems, []);
});
