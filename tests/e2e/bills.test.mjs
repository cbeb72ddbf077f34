// Browser test of the Bills screen: three text PDF bills put into the vault on the Documents
// screen, then a checking account with their payments. Matching links the bill whose payment names its
// company by itself, offers two payments of the right amount for a bill paid from another name,
// and marks a bill with no payment overdue; a candidate is linked and unlinked; the company is
// renamed and the page says how many documents took the name, whose library files move with it.
// The tests run in order on one set of books.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { addDocument, go, importCsvAs, noRefusal, openScreen, textPdf } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-bills-', 'Documents');
  ({ page, problems } = screen);
});

after(() => screen?.close());

const checkingCsv = [
  'Date,Description,Amount',
  '2026-02-25,CITY POWER,-42.50',
  '2026-03-02,ONLINE PAYMENT 4411,-61.00',
  '2026-03-09,CORNER HARDWARE,-61.00',
  '2026-03-12,CITY POWER,-42.50',
].join('\n');

const bills = [
  ['power.pdf', ['City Power', 'Amount due 42.50', 'Due date 03/01/2026', 'Statement date 02/15/2026']],
  ['water-jan.pdf', ['Lakeview Water', 'Amount due 58.00', 'Due date 02/05/2026', 'Statement date 01/20/2026']],
  ['water-feb.pdf', ['Lakeview Water', 'Amount due 61.00', 'Due date 03/05/2026', 'Statement date 02/20/2026']],
];

const rowOf = (company) => page.locator('table[aria-label="Bill list"] tbody tr', { hasText: company });
// The row's status and the days of its payment column ("paid 2026-02-25" or the candidates').
async function shown(row) {
  const cells = row.locator('td');
  const days = (await cells.nth(4).textContent()).match(/\d{4}-\d{2}-\d{2}/g) ?? [];
  return `${await cells.nth(3).textContent()} ${days.join(' ')}`.trim();
}

// Waits until the row of the bill due on `due` shows `expected` (see `shown`).
async function until(due, expected) {
  const row = page.locator('table[aria-label="Bill list"] tbody tr', { hasText: due });
  const deadline = Date.now() + 90_000;
  for (;;) {
    if ((await row.count()) === 1 && (await shown(row)) === expected) return row;
    if (Date.now() > deadline) throw new Error(`the bill due ${due} shows "${(await row.count()) ? await shown(row) : 'nothing'}", not "${expected}"`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

test('matching links a bill paid to its company, suggests payments of the amount due, and finds an overdue one', async () => {
  // Filed before their payments are imported, so that matching on the screen is what links.
  for (const [name, lines] of bills) {
    const filed = await addDocument(page, name, textPdf([lines]));
    assert.equal(await filed.locator('.kind').textContent(), 'Bill');
  }
  await go(page, 'Import');
  await importCsvAs(page, 'Zzb Checking', 'checking', 'checking.csv', checkingCsv);
  await go(page, 'Bills');
  await page.locator('button', { hasText: 'Match bills' }).click();
  await page.locator('[role="status"]', { hasText: '1 linked by themselves.' }).waitFor();
  assert.equal(await page.locator('table[aria-label="Bill list"] tbody tr').count(), 3);
  // The payment of 03-12 names the company too, but lies outside the bill's days.
  assert.equal(await shown(rowOf('City Power')), 'paid 2026-02-25');
  // Neither payment names the company: both are offered, the nearer to the due date first.
  assert.equal(await shown(await until('2026-03-05', 'suggested 2026-03-02 2026-03-09')), 'suggested 2026-03-02 2026-03-09');
  assert.equal(await shown(await until('2026-02-05', 'overdue')), 'overdue');

  // A second run links nothing more and keeps the link.
  await page.locator('button', { hasText: 'Match bills' }).click();
  await page.locator('[role="status"]', { hasText: '0 linked by themselves.' }).waitFor();
  assert.equal(await shown(rowOf('City Power')), 'paid 2026-02-25');
  await noRefusal(page);
});

test('a candidate is linked, and unlinked again', async () => {
  const row = await until('2026-03-05', 'suggested 2026-03-02 2026-03-09');
  await row.locator('li', { hasText: 'CORNER HARDWARE' }).locator('button', { hasText: 'Link' }).click();
  const paid = await until('2026-03-05', 'paid 2026-03-09');
  assert.match(await paid.locator('td').nth(4).textContent(), /CORNER HARDWARE/);
  await paid.locator('button', { hasText: 'Unlink' }).click();
  await until('2026-03-05', 'suggested 2026-03-02 2026-03-09');
  await noRefusal(page);
});

test('renaming the company renames every bill of it and moves their library files', async () => {
  await go(page, 'Documents');
  const library = await page.locator('.library-path').textContent();
  const oldFolder = path.join(library, 'Bills', 'Lakeview Water');
  assert.ok(existsSync(oldFolder), `${oldFolder} holds the bills as filed`);

  await go(page, 'Bills');
  await page.locator('button', { hasText: 'Match bills' }).click();
  const row = await until('2026-02-05', 'overdue');
  page.once('dialog', (dialog) => {
    assert.equal(dialog.defaultValue(), 'Lakeview Water');
    void dialog.accept('Lakeview Utilities');
  });
  await row.locator('button', { hasText: 'Rename' }).click();
  await page.locator('[role="status"]', { hasText: '2 documents took the name.' }).waitFor();
  await rowOf('Lakeview Utilities').nth(1).waitFor();
  assert.equal(await rowOf('Lakeview Water').count(), 0);
  assert.equal(existsSync(oldFolder), false);
  assert.ok(existsSync(path.join(library, 'Bills', 'Lakeview Utilities')));
  await noRefusal(page);
  assert.deepEqual(problems, []);
});
