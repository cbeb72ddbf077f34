// Browser test of the Assistants page with an outside assistant beside it: the program runs as
// the other browser tests run it, and `marlow --mcp` is started by the official MCP client over
// the same HOME and data folder. The page turns access and suggestions on, approves one budget
// suggestion whose reason holds HTML tags and declines another; the assistant sees each step.
//
// MARLOW_BINARY names the program (CTest sets it). The MCP client comes from the assistant
// server check's packages beside these (build folder "e2e-mcp").
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { go, noRefusal, openScreen } from './program.mjs';

const sdk = new URL('../e2e-mcp/node_modules/@modelcontextprotocol/sdk/dist/esm/client/', import.meta.url);
const { Client } = await import(new URL('index.js', sdk));
const { StdioClientTransport } = await import(new URL('stdio.js', sdk));

let screen;
let page;
let problems;
let client;

// What the client passes on by default, with the program's HOME and runtime folder.
function environment(home, runtime) {
  const env = { HOME: home, PATH: process.env.PATH ?? '/usr/bin:/bin', XDG_RUNTIME_DIR: runtime };
  for (const name of ['LOGNAME', 'SHELL', 'TERM', 'USER']) env[name] = process.env[name] ?? '';
  return env;
}

before(async () => {
  screen = await openScreen('marlow-assistants-mcp-', 'Assistants');
  ({ page, problems } = screen);
  const transport = new StdioClientTransport({
    command: process.env.MARLOW_BINARY,
    args: ['--mcp'],
    env: environment(screen.home, `${screen.home}/run`),
    stderr: 'pipe',
  });
  client = new Client({ name: 'marlow-page-check', version: '1.0.0' });
  await client.connect(transport);
});

after(async () => {
  await client?.close();
  await screen?.close();
});

async function call(name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  return { isError: result.isError === true, text: result.content[0].text };
}

// The page as the program has it now, after another process changed the store.
async function reopen() {
  await go(page, 'Home');
  await go(page, 'Assistants');
}

test('with access off the assistant reads nothing; turned on in the page, it reads', async () => {
  const off = await call('accounts');
  assert.equal(off.isError, true);
  assert.match(off.text, /^Assistant access is off in Marlow\./);
  await page.getByLabel('Let AI assistants read my Marlow data').click();
  await page.waitForFunction(() => document.querySelector('input[name=access]').checked && !document.querySelector('input[name=access]').disabled);
  const on = await call('accounts');
  assert.equal(on.isError, false);
  assert.ok(Array.isArray(JSON.parse(on.text)));
});

test('a suggested budget is listed as text, approved in the page and seen approved', async () => {
  const refused = await call('propose_budget', { category: 'Dining', monthlyCents: 20000, reason: 'x' });
  assert.equal(refused.isError, true);
  assert.match(refused.text, /^Suggesting changes is off in Marlow\./);
  await page.getByLabel('Let assistants suggest changes').click();
  await page.waitForFunction(() => document.querySelector('input[name=suggest]').checked && !document.querySelector('input[name=suggest]').disabled);

  const reason = '<b>Dining</b> ran <img src=x onerror="window.__hit=1"> over';
  const made = await call('propose_budget', { category: 'Dining', monthlyCents: 20000, reason });
  assert.equal(made.isError, false, made.text);
  const { suggestionId, status } = JSON.parse(made.text);
  assert.equal(status, 'waiting for the person');
  await reopen();
  const row = page.locator('.proposal', { hasText: 'Monthly budget of $200.00 for Dining' });
  await row.waitFor();
  assert.equal(await row.locator('.proposal-reason').textContent(), reason);
  assert.equal(await row.locator('img, b').count(), 0);
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  await page.locator('nav .nav-item[data-count="1"]', { hasText: 'Assistants' }).waitFor();

  await row.getByRole('button', { name: 'Approve' }).click();
  await row.locator('.proposal-result', { hasText: 'Budget saved.' }).waitFor();
  const budgets = await call('budgets');
  assert.equal(budgets.isError, false, budgets.text);
  assert.match(budgets.text, /Dining/);
  const listed = JSON.parse((await call('suggestions')).text);
  assert.equal(listed.find((p) => p.id === suggestionId).status, 'approved');
  await noRefusal(page);
});

test('a declined suggestion stays declined, and the log lists the calls', async () => {
  const made = await call('propose_cancel_mark', { payee: 'NETFLIX', reason: 'unused' });
  assert.equal(made.isError, false, made.text);
  const { suggestionId } = JSON.parse(made.text);
  await reopen();
  const row = page.locator('.proposal', { hasText: 'Add NETFLIX to your list of payments to cancel' });
  await row.getByRole('button', { name: 'Decline' }).click();
  await row.locator('.proposal-status', { hasText: 'Declined' }).waitFor();
  const listed = JSON.parse((await call('suggestions')).text);
  assert.equal(listed.find((p) => p.id === suggestionId).status, 'declined');

  await reopen();
  // The log is drawn after the page: wait for the row of the last call before reading it.
  await page.locator('.assistant-log td.tool').filter({ hasText: /^suggestions$/ }).first().waitFor();
  const tools = await page.locator('.assistant-log td.tool').allTextContents();
  for (const name of ['accounts', 'propose_budget', 'budgets', 'suggestions', 'propose_cancel_mark']) assert.ok(tools.includes(name), name);
  assert.equal(tools.filter((t) => t === 'accounts').length, 1);  // the refused call is not logged
  await noRefusal(page);
  assert.deepEqual(problems, []);
});
