// Browser test of household sync: two programs under two temporary homes share one temporary
// folder, each with its own page. One starts a household, the other joins with the code, both
// show one safety phrase; lines, conflicts and a balance-only account travel on Sync now; a
// tampered file is refused with its sentence; leaving takes that computer's folder away.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { go, launchBrowser, makeHome, openPage, readyAddress, startMarlow, stopMarlow } from './program.mjs';

const shared = mkdtempSync(path.join(tmpdir(), 'marlow-shared-'));
const homes = [makeHome('marlow-sync-a-'), makeHome('marlow-sync-b-')];
const programs = [];
let browser;
const pages = [];
const problems = [];

before(async () => {
  for (const home of homes) programs.push(startMarlow(home.env));
  browser = await launchBrowser();
  for (const program of programs) {
    const { address } = await readyAddress(program);
    pages.push(await openPage(browser, address, problems));
  }
});

after(async () => {
  await browser?.close();
  for (const program of programs) await stopMarlow(program);
  for (const home of homes) home.remove();
  rmSync(shared, { recursive: true, force: true });
});

const [A, B] = [0, 1];
const invoke = (who, name, args = {}) =>
  pages[who].evaluate(({ name, args }) => window.__MARLOW__.invoke(name, args), { name, args });
const lines = async (who) =>
  Object.fromEntries(
    (await invoke(who, 'all_transactions', { from: '2000-01-01', to: '2100-01-01' })).map((t) => [t.payee, t]),
  );
const section = (who, name) => pages[who].locator(`[aria-label="${name}"]`);

// The page shows the sync's report before it reads the household's status again, so once that
// read is asked for, the report on the page is this sync's.
async function syncNow(who) {
  const page = pages[who];
  let answered = false;
  const onAnswer = (r) => {
    if (r.url().endsWith('/ipc/household_sync_now')) answered = true;
  };
  page.on('response', onAnswer);
  const read = page.waitForRequest((r) => answered && r.url().endsWith('/ipc/household_status'));
  await section(who, 'Sync').getByRole('button', { name: 'Sync now' }).click();
  await read;
  page.off('response', onAnswer);
  await page.getByTestId('sync-report').waitFor();
  return page.getByTestId('sync-report').textContent();
}

// Each sends, then each reads what the other sent.
async function both() {
  await syncNow(A);
  await syncNow(B);
  await syncNow(A);
}

test('start on one, join on the other, both show one phrase, accept', async () => {
  await go(pages[A], 'Household');
  await go(pages[B], 'Household');
  const start = section(A, 'Start a household');
  await start.locator('input[name="startFolder"]').fill(shared);
  await start.getByRole('button', { name: 'Start a household' }).click();
  const code = await pages[A].getByTestId('invite-code').textContent();
  assert.equal(code.length, 30);

  const join = section(B, 'Join a household');
  await join.locator('input[name="joinFolder"]').fill(shared);
  await join.locator('input[name="code"]').fill('abcde');
  await join.getByRole('button', { name: 'Join' }).click();
  assert.equal(await join.getByRole('alert').textContent(), "That code isn't right: it has 26 letters and numbers.");
  await join.locator('input[name="code"]').fill(code.toLowerCase());
  await join.getByRole('button', { name: 'Join' }).click();
  const phrase = await pages[B].getByTestId('joined-phrase').textContent();
  assert.equal(phrase.split(' ').length, 6);

  await section(A, 'Invite').getByRole('button', { name: 'Look for answers' }).click();
  assert.equal(await pages[A].getByTestId('pending-phrase').textContent(), phrase);
  await section(A, 'Invite').getByRole('button', { name: 'Accept' }).click();
  assert.equal(await pages[A].getByTestId('household-phrase').textContent(), phrase);
  await pages[B].reload();
  await go(pages[B], 'Household');
  assert.equal(await pages[B].getByTestId('household-phrase').textContent(), phrase);
});

let checking;
let savings;

test('a line added on the first appears on the second after Sync now on each', async () => {
  checking = await invoke(A, 'add_manual_account', { name: 'Joint checking', kind: 'Checking', balanceCents: 0 });
  savings = await invoke(A, 'add_manual_account', { name: 'Rainy day', kind: 'Savings', balanceCents: 0 });
  await invoke(A, 'add_transaction', { accountId: checking, day: '2026-03-02', cents: -1250, payee: 'Corner Grocer', note: '' });
  await both();
  await syncNow(B);
  assert.equal((await lines(B))['Corner Grocer']?.amountCents, -1250);
});

test('one line edited on both lists one conflict, and "Use mine" wins everywhere', async () => {
  const a = (await lines(A))['Corner Grocer'];
  const b = (await lines(B))['Corner Grocer'];
  await invoke(A, 'set_note_tags', { id: a.id, note: 'weekly shop', tags: '' });
  await invoke(B, 'set_note_tags', { id: b.id, note: 'party food', tags: '' });
  // B sends first, so A's later change wins; B, whose change lost, lists the conflict.
  await syncNow(B);
  await syncNow(A);
  const report = await syncNow(B);
  assert.match(report, /1 conflict\./);
  const conflicts = section(B, 'Conflicts');
  await conflicts.getByRole('button', { name: 'Use mine' }).waitFor();
  assert.match(await conflicts.locator('tbody').textContent(), /weekly shop.*party food/);
  await conflicts.getByRole('button', { name: 'Use mine' }).click();
  await conflicts.getByText('No conflicts.').waitFor();
  await syncNow(B);
  await syncNow(A);
  assert.equal((await lines(A))['Corner Grocer'].note, 'party food');
  assert.equal((await lines(B))['Corner Grocer'].note, 'party food');
});

test('an account set to Balance only shows its balance and no lines on the partner', async () => {
  await invoke(A, 'add_transaction', { accountId: savings, day: '2026-03-03', cents: 40000, payee: 'Bonus', note: '' });
  await go(pages[A], 'Accounts');
  await pages[A].getByLabel('Partner sees Rainy day').selectOption('balance');
  await go(pages[A], 'Household');
  await both();
  await syncNow(B);
  assert.equal((await lines(B)).Bonus, undefined);
  const accounts = await invoke(B, 'accounts');
  assert.equal(accounts.find((row) => row.name === 'Rainy day').balanceCents, 40000);
});

test('a tampered file in the partner folder gives its sentence and changes nothing', async () => {
  const status = await invoke(A, 'household_status');
  const folder = path.join(status.folder, 'devices');
  const device = readdirSync(folder).find((name) => !status.partners.includes(name));
  const files = readdirSync(path.join(folder, device)).filter((name) => name.endsWith('.mch')).sort();
  const next = String(Number(files.at(-1).slice(0, 6)) + 1).padStart(6, '0');
  writeFileSync(path.join(folder, device, `${next}.mch`), Buffer.alloc(200, 7));
  const before = await lines(B);
  await syncNow(B);
  const shown = await section(B, 'Sync problems').textContent();
  assert.match(shown, new RegExp(`A partner file \\(${device}/${Number(next)}\\) was not merged: `));
  assert.deepEqual(await lines(B), before);
});

test('leaving removes that computer folder, and the other marks it gone', async () => {
  const status = await invoke(B, 'household_status');
  const own = readdirSync(path.join(status.folder, 'devices')).find((name) => !status.partners.includes(name));
  await section(B, 'Leave').getByRole('button', { name: 'Leave the household' }).click();
  await section(B, 'Leave').getByRole('button', { name: 'Yes, leave the household' }).click();
  await section(B, 'Start a household').waitFor();
  assert.equal(existsSync(path.join(status.folder, 'devices', own)), false);
  await pages[A].reload();
  await go(pages[A], 'Household');
  await pages[A].getByTestId('partner-gone').waitFor();
  assert.deepEqual(problems, []);
});
