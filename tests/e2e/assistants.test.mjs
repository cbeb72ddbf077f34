// Browser test of Settings → Assistants and Ask's change batches: starts `marlow` headless under a
// temporary HOME, turns the two switches on, adds Marlow to a Claude Desktop settings file that
// lists another server, and on the Ask page tidies up three lines of one merchant filed alike,
// approving the rule the batch proposes. The tests run in order on one set of books.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { dayText, go, noRefusal, openScreen } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-assistants-', 'Assistants');
  ({ page, problems } = screen);
});

after(() => screen?.close());

const invoke = (command, args) => page.evaluate(([c, a]) => window.__MARLOW__.invoke(c, a), [command, args]);

test('the two switches start off and are kept when turned on', async () => {
  const access = page.getByLabel('Let AI assistants read my Marlow data');
  const suggest = page.getByLabel('Let assistants suggest changes');
  assert.equal(await access.isChecked(), false);
  assert.equal(await suggest.isChecked(), false);
  // Each switch shows what the program stored once it answers.
  await access.click();
  await page.waitForFunction(() => document.querySelector('input[name=access]').checked && !document.querySelector('input[name=access]').disabled);
  await suggest.click();
  await page.waitForFunction(() => document.querySelector('input[name=suggest]').checked && !document.querySelector('input[name=suggest]').disabled);
  const stored = await invoke('assistants_page', {});
  assert.equal(stored.access.enabled, true);
  assert.equal(stored.access.suggest, true);
  assert.match(await page.locator('.setup-json').textContent(), /"--mcp"/);
  await noRefusal(page);
});

test('Add to Claude Desktop keeps the other server and leaves a backup beside the file', async () => {
  const folder = path.join(screen.home, '.config', 'Claude');
  const file = path.join(folder, 'claude_desktop_config.json');
  mkdirSync(folder, { recursive: true });
  const before = JSON.stringify({ mcpServers: { files: { command: '/opt/files', args: ['serve'] } } });
  writeFileSync(file, before);
  await go(page, 'Home');
  await go(page, 'Assistants');
  await page.locator('.setup-listed', { hasText: 'Marlow is not listed there yet.' }).waitFor();
  await page.getByRole('button', { name: 'Add to Claude Desktop' }).click();
  await page.locator('.setup-listed', { hasText: 'Marlow is listed there.' }).waitFor();
  const written = JSON.parse(readFileSync(file, 'utf8'));
  assert.deepEqual(Object.keys(written.mcpServers), ['files', 'marlow']);
  assert.deepEqual(written.mcpServers.marlow.args, ['--mcp']);
  assert.equal(written.mcpServers.files.command, '/opt/files');
  assert.ok(existsSync(`${file}.marlow-backup`));
  assert.equal(readFileSync(`${file}.marlow-backup`, 'utf8'), before);
  assert.equal(await page.locator('.setup-path').textContent(), file);
  await noRefusal(page);
});

test('tidying up three lines of one merchant proposes its rule, and approving remembers it', async () => {
  const account = await invoke('add_manual_account', { name: 'Checking', kind: 'checking', balanceCents: 0 });
  const today = new Date();
  for (const back of [3, 2, 1]) {
    const day = dayText(new Date(today.getFullYear(), today.getMonth(), today.getDate() - back));
    await invoke('add_transaction', { accountId: account, day, cents: -450, payee: 'ZZQ <b>BEANS</b> CAFE', category: 'Treats', note: '' });
  }
  await go(page, 'Ask');
  await page.getByLabel('Question').first().fill('tidy up my transactions');
  await page.getByRole('button', { name: 'Ask' }).first().click();
  const batch = page.getByRole('region', { name: 'Suggested changes' });
  await batch.waitFor();
  assert.equal(await batch.locator('p').first().textContent(), 'I found 1 change you might want. Nothing changes until you approve.');
  assert.equal(await batch.locator('.proposal-summary').textContent(), 'Remember: file zzq b>beans b cafe under Treats from now on');
  assert.equal(await batch.locator('b').count(), 0);  // the payee's tags stay text
  await batch.getByRole('button', { name: 'Approve selected' }).click();
  await batch.locator('.batch-outcome', { hasText: 'Approved 1, declined 0.' }).waitFor();
  const rules = JSON.stringify(await invoke('assistants_page', {}));
  assert.match(rules, /"status":"approved"/);
  assert.match(rules, /"result":"Remembered\."/);
  await noRefusal(page);
  assert.deepEqual(problems, []);
});
