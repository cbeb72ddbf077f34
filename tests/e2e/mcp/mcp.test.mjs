// The assistant server as the official MCP client sees it: `marlow --mcp` started by the SDK's
// StdioClientTransport with the client's minimal environment, on a small store and on a folder
// without one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const binary = process.env.MARLOW_BINARY;
const fixture = process.env.MARLOW_MCP_FIXTURE;

// Exactly what the client passes on by default, with HOME pointing at the test's folder.
function environment(home) {
  const env = { HOME: home, PATH: process.env.PATH ?? '/usr/bin:/bin' };
  for (const name of ['LOGNAME', 'SHELL', 'TERM', 'USER']) env[name] = process.env[name] ?? '';
  return env;
}

async function connect(home) {
  const transport = new StdioClientTransport({
    command: binary,
    args: ['--mcp'],
    env: environment(home),
    stderr: 'pipe',
  });
  const client = new Client({ name: 'marlow-check', version: '1.0.0' });
  await client.connect(transport);
  return client;
}

// A tool's text answer, parsed when it is JSON.
async function call(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  const text = result.content[0].text;
  return { isError: result.isError, text, value: result.isError ? undefined : JSON.parse(text) };
}

let home;
let client;

before(async () => {
  home = mkdtempSync(join(tmpdir(), 'marlow-mcp-'));
  execFileSync(fixture, [], { env: environment(home), stdio: ['ignore', 'inherit', 'inherit'] });
  client = await connect(home);
});

after(async () => {
  await client?.close();
  rmSync(home, { recursive: true, force: true });
});

test('initialize names the server, its instructions and the newest protocol', () => {
  assert.deepEqual(client.getServerVersion(), { name: 'marlow', title: 'Marlow', version: '0.1.0' });
  assert.match(client.getInstructions(), /^Marlow is a personal finance and retirement planner/);
  assert.deepEqual(client.getServerCapabilities(), {
    prompts: { listChanged: false },
    tools: { listChanged: false },
  });
});

test('initialize answers the newest protocol version to a client that asks for it', async () => {
  const transport = new StdioClientTransport({ command: binary, args: ['--mcp'], env: environment(home) });
  const answers = [];
  transport.onmessage = (message) => answers.push(message);
  await transport.start();
  try {
    await transport.send({
      jsonrpc: '2.0',
      id: 'first',
      method: 'initialize',
      params: { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'raw', version: '1' } },
    });
    for (let waited = 0; answers.length === 0 && waited < 100; waited++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.equal(answers.length, 1);
    assert.equal(answers[0].id, 'first');
    assert.equal(answers[0].result.protocolVersion, '2025-11-25');
  } finally {
    await transport.close();
  }
});

test('tools/list gives the catalogue in order with schemas and read-only annotations', async () => {
  const { tools } = await client.listTools();
  assert.equal(tools[0].name, 'accounts');
  assert.equal(tools.slice(0, 3).map((t) => t.name).join(), 'accounts,balance_sheet,cash_flow');
  const names = tools.map((t) => t.name);
  for (const name of ['transactions', 'ask', 'what_if', 'roth_conversions', 'gain_harvesting']) {
    assert.ok(names.includes(name), name);
  }
  assert.ok(names.indexOf('investment_checkup') < names.indexOf('transactions'));
  assert.ok(names.indexOf('progress') < names.indexOf('roth_conversions'));
  const transactions = tools.find((t) => t.name === 'transactions');
  assert.deepEqual(transactions.inputSchema.required, ['from', 'to']);
  assert.deepEqual(transactions.inputSchema.properties.limit, { type: 'integer', minimum: 1, maximum: 200 });
  for (const tool of tools.filter((t) => !t.name.startsWith('propose_') && t.name !== 'suggestions')) {
    assert.deepEqual(tool.annotations, {
      readOnlyHint: true,
      destructiveHint: false,
      idempotentHint: true,
      openWorldHint: false,
    }, tool.name);
  }
});

test('the four prompts, and the tax check in full', async () => {
  const { prompts } = await client.listPrompts();
  assert.deepEqual(prompts.map((p) => p.name),
    ['monthly_review', 'retirement_checkup', 'tidy_categories', 'tax_check']);
  assert.equal(prompts[3].title, 'Tax check');
  const tax = await client.getPrompt({ name: 'tax_check' });
  assert.equal(tax.description,
    "This year's tax picture: withholding, estimated payments and the business side.");
  assert.equal(tax.messages.length, 1);
  assert.equal(tax.messages[0].role, 'user');
  assert.match(tax.messages[0].content.text, /^Using Marlow, check my taxes for this year/);
});

test('each family answers from the store', async () => {
  const accounts = await call(client, 'accounts');
  assert.equal(accounts.isError, false);
  assert.deepEqual(accounts.value.map((a) => a.name), ['Checking']);

  const coffee = await call(client, 'transactions',
    { from: '2026-11-01', to: '2026-11-30', search: 'blue COFFEE', limit: 1 });
  assert.equal(coffee.value.matched, 2);
  assert.equal(coffee.value.shown, 1);
  assert.equal(coffee.value.transactions[0].payee, 'Blue Bottle Coffee');
  assert.match(coffee.value.note, /^More lines matched/);

  const payments = await call(client, 'estimated_payments', { year: 2026 });
  assert.deepEqual(payments.value, { federalPaidCents: 0, payments: [], statePaidCents: 0 });

  const months = await call(client, 'month_close_check', { month: 'October' });
  assert.deepEqual([months.isError, months.text], [true, 'Use a month like 2026-10.']);

  const unknown = await call(client, 'no_such_tool');
  assert.deepEqual([unknown.isError, unknown.text], [true, 'Unknown tool "no_such_tool".']);
});

test('a folder without a store answers every call with the reason', async () => {
  const empty = mkdtempSync(join(tmpdir(), 'marlow-mcp-empty-'));
  const bare = await connect(empty);
  try {
    const { tools } = await bare.listTools();
    assert.equal(tools[0].name, 'accounts');
    const answer = await call(bare, 'accounts');
    assert.deepEqual([answer.isError, answer.text],
      [true, 'Marlow has no data yet. Open the Marlow app once and import a statement first.']);
  } finally {
    await bare.close();
    rmSync(empty, { recursive: true, force: true });
  }
});
