// Browser test of the Backups page: starts `marlow` headless under a temporary HOME, saves a
// daily schedule and reads its next run, is refused a keep of 0, and backs up at once into the
// default folder, whose copy is encrypted. Then exports everything and restores the file into a
// second program under a fresh HOME, twice, restores a file whose payee is too long, and offers
// it a ZIP file.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { closeSync, mkdirSync, openSync, readSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { dayText, openScreen } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-backups-', 'Backups');
  ({ page, problems } = screen);
});

let second;

after(async () => {
  await second?.close();
  await screen?.close();
});

const schedule = () => page.locator('form[aria-label="Backup schedule"]');
const status = () => page.locator('section[aria-label="Backup status"]');

const weekdayNames = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const monthNames = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

test('a daily 07:00 schedule shows its next run', async () => {
  await schedule().locator('select[name="frequency"]').selectOption('daily');
  await schedule().locator('input[name="time"]').fill('07:00');
  await schedule().getByRole('button', { name: 'Save' }).click();
  await schedule().getByRole('status').waitFor();
  // The coming 07:00: saving restarts the schedule, so a slot already passed today is not made up.
  const next = new Date();
  if (next.getHours() >= 7) next.setDate(next.getDate() + 1);
  const [y, m, d] = dayText(next).split('-').map(Number);
  const want = `${weekdayNames[next.getDay()]}, ${monthNames[m - 1]} ${d}, ${y} at 07:00`;
  assert.equal(await status().locator('.next-run').textContent(), want);
  assert.equal(await status().locator('.schedule').textContent(), 'Every day at 07:00');
  assert.deepEqual(problems, []);
});

test('keeping no copies is refused', async () => {
  await schedule().locator('input[name="keep"]').fill('0');
  await schedule().getByRole('button', { name: 'Save' }).click();
  const problem = schedule().locator('.problem');
  await problem.waitFor();
  assert.equal(await problem.textContent(), 'Keep between 1 and 100 backups.');
  await schedule().locator('input[name="keep"]').fill('10');
});

test('back up now lists an encrypted copy', async () => {
  await status().getByRole('button', { name: 'Back up now' }).click();
  const row = page.locator('section[aria-label="Backup copies"] tbody tr');
  await row.first().waitFor();
  assert.equal(await row.count(), 1);
  const name = await row.first().locator('.file-name').textContent();
  assert.match(name, /^marlow-backup-\d{4}-\d{2}-\d{2}-\d{6}\.[0-9a-f]{8}\.db$/);
  assert.match(await status().locator('.last-success').textContent(), / at \d{2}:\d{2}, [\d.]+ (KB|MB)$/);

  const file = path.join(screen.home, '.local', 'share', 'app.marlow.desktop', 'Backups', name);
  const head = Buffer.alloc(16);
  const fd = openSync(file, 'r');
  readSync(fd, head, 0, 16, 0);
  closeSync(fd);
  assert.notEqual(head.subarray(0, 15).toString('latin1'), 'SQLite format 3');
  assert.deepEqual(problems, []);
});

const portable = (on) => on.locator('section[aria-label="Portable backup"]');

async function restoreFile(on, file) {
  await portable(on).locator('input[name="restore"]').setInputFiles(file);
  await portable(on).getByRole('button', { name: 'Restore', exact: true }).click();
}

async function reportOf(on) {
  const report = portable(on).locator('.restore-report');
  await report.waitFor();
  const read = (key) => report.locator(`.${key}`).textContent();
  return [await read('added'), await read('duplicates'), await read('closed'), await read('documents'), await read('people')];
}

test('export everything, and restore it into a second program', async () => {
  await page.evaluate(async () => {
    const accountId = await window.__MARLOW__.invoke('add_manual_account', { name: 'Everyday', kind: 'checking', balanceCents: 0 });
    for (const [day, cents, payee] of [['2026-01-05', -1250, 'Cafe'], ['2026-01-06', -4000, 'Grocer'], ['2026-01-06', 250000, 'Pay']])
      await window.__MARLOW__.invoke('add_transaction', { accountId, day, cents, payee, note: '' });
    await window.__MARLOW__.invoke('save_smart_rule', {
      rule: { id: 0, name: 'Cafe treats', enabled: true, when: { merchant: { how: 'contains', text: 'cafe' } }, then: { category: 'Treats' } },
    });
  });
  await portable(page).getByRole('button', { name: 'Export everything' }).click();
  const saved = portable(page).locator('.exported');
  await saved.waitFor();
  const file = (await saved.textContent()).replace(/^Saved to /, '');
  assert.match(file, /\/Exports\/marlow-backup-\d{4}-\d{2}-\d{2}\.json$/);
  assert.match(await portable(page).textContent(), /not encrypted/);

  second = await openScreen('marlow-backups-restore-', 'Backups');
  await restoreFile(second.page, file);
  assert.deepEqual(await reportOf(second.page), ['3 lines', '0 lines', '0 lines', '0 documents', 'None']);
  // The settings it wrote, by the names a person knows them by.
  const settings = await portable(second.page).locator('.restore-report .settings').textContent();
  assert.match(settings, /Smart rules/);
  assert.doesNotMatch(settings, /[a-z][._][a-z]/);

  await restoreFile(second.page, file);
  await portable(second.page).locator('.restore-report .duplicates', { hasText: '3 lines' }).waitFor();
  assert.deepEqual(await reportOf(second.page), ['0 lines', '3 lines', '0 lines', '0 documents', 'None']);
  assert.deepEqual(second.problems, []);
});

test('a backup whose texts are too long is restored with them cut, and the page says so', async () => {
  const file = path.join(second.home, 'long-payee.json');
  const line = { day: '2026-02-03', amountCents: -700, account: 'Everyday', payee: `Deli${'x'.repeat(1200)}\u202e` };
  writeFileSync(file, JSON.stringify({ app: 'Marlow', backupVersion: 1, transactions: [line] }));
  await restoreFile(second.page, file);
  const cut = portable(second.page).locator('ul.shortened li');
  await cut.first().waitFor();
  assert.deepEqual(await cut.allTextContents(), [
    'The payee of line 1 of the backup was longer than 1,000 characters, so it was cut to that length.',
  ]);
  const payees = await second.page.evaluate(async () =>
    (await window.__MARLOW__.invoke('all_transactions', { from: '2026-02-01', to: '2026-02-28' })).map((t) => t.payee).filter((p) => p.startsWith('Deli')),
  );
  assert.deepEqual(payees, [`Deli${'x'.repeat(996)}`]);
  assert.deepEqual(second.problems, []);
});

test('a ZIP file is no backup', async () => {
  const zip = path.join(screen.home, 'photos.zip');
  writeFileSync(zip, Buffer.from([0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x08, 0x00, 0x08, 0x00, 0xc8, 0x5a, 0xff, 0x00]));
  await restoreFile(page, zip);
  const problem = portable(page).locator('.problem');
  await problem.waitFor();
  assert.equal(await problem.textContent(), "That file isn't a Marlow backup.");
});

test("Choose… asks for the folder in the page's dialog", async () => {
  // The program may have made it already, for its document library.
  const documents = path.join(screen.home, 'Documents');
  mkdirSync(documents, { recursive: true });
  const chosen = path.join(screen.home, 'Off-site');
  mkdirSync(chosen);
  const dialog = page.getByRole('dialog');
  const field = dialog.locator('input[name="folder"]');

  await schedule().getByRole('button', { name: 'Choose…' }).click();
  await dialog.waitFor();
  assert.equal(await dialog.locator('h2').textContent(), 'Choose a folder for Marlow backups');
  assert.equal(await field.inputValue(), documents);
  await field.fill(path.join(screen.home, 'nowhere'));
  await dialog.getByRole('button', { name: 'Choose' }).click();
  await dialog.locator('.problem').waitFor();
  assert.equal(await dialog.locator('.problem').textContent(), `There is no folder at ${path.join(screen.home, 'nowhere')}.`);
  await field.fill(chosen);
  await dialog.getByRole('button', { name: 'Choose' }).click();
  await dialog.waitFor({ state: 'detached' });
  const folder = schedule().locator('input[name="folder"]');
  await page.waitForFunction(
    (want) => document.querySelector('form[aria-label="Backup schedule"] input[name="folder"]')?.value === want,
    chosen,
  );

  // Cancelled: the field keeps what it held.
  await schedule().getByRole('button', { name: 'Choose…' }).click();
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await folder.inputValue(), chosen);
  assert.deepEqual(problems, []);
});
