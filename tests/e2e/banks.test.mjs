// Browser test of the Banks screen against a fake bank proxy on loopback: connecting opens the
// link page in the "browser" (a stand-in for xdg-open that writes down the address), the return
// link handed to a second start of the program finishes the link and syncs it, a bank's name
// holding markup is shown as text, and Sync now, Pause and Unlink reach the proxy and the books.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { go, launchBrowser, makeHome, noRefusal, openPage, readyAddress, startMarlow, stopMarlow, waitFor } from './program.mjs';

let made;
let marlow;
let browser;
let page;
let proxy;
let port;
const problems = [];
const asked = [];

const page1 = {
  accounts: [{ account_id: 'a1', name: 'Checking', mask: '1234', type: 'depository', subtype: 'checking' }],
  added: [{ transaction_id: 't1', account_id: 'a1', date: '2026-03-02', amount: 12.5, name: 'Corner Shop' }],
  next_cursor: 'c1',
  has_more: false,
};

const replies = {
  '/link/token': () => [200, { link_token: 'lt-1' }],
  '/link/exchange': () => [200, { access_token: 'tok-1', item_id: 'it-1' }],
  '/transactions/sync': (body) =>
    body.cursor ? [200, { next_cursor: 'c2', has_more: false }] : [200, page1],
  '/institution': () => [500, { error_code: 'INTERNAL_SERVER_ERROR', error_message: 'down' }],
  '/item/remove': () => [200, {}],
};

before(async () => {
  made = makeHome('marlow-banks-');
  proxy = createServer((request, response) => {
    let text = '';
    request.on('data', (chunk) => (text += chunk));
    request.on('end', () => {
      const body = JSON.parse(text || '{}');
      asked.push({ path: request.url, body });
      const reply = replies[request.url];
      const [status, json] = reply ? reply(body) : [404, {}];
      response.writeHead(status, { 'content-type': 'application/json' });
      response.end(JSON.stringify(json));
    });
  });
  port = await new Promise((resolve) => proxy.listen(0, '127.0.0.1', () => resolve(proxy.address().port)));

  const config = path.join(made.home, '.config', 'app.marlow.desktop');
  mkdirSync(config, { recursive: true, mode: 0o700 });
  writeFileSync(path.join(config, 'services.json'), JSON.stringify({ bankProxyUrl: `http://127.0.0.1:${port}/` }));
  // The "browser": writes down the address it was asked to open.
  const bin = path.join(made.home, 'bin');
  mkdirSync(bin);
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s' "$1" > "${path.join(made.home, 'opened')}"\n`);
  chmodSync(path.join(bin, 'xdg-open'), 0o755);
  made.env.PATH = `${bin}:${made.env.PATH}`;

  marlow = startMarlow(made.env);
  const { address } = await readyAddress(marlow);
  browser = await launchBrowser();
  page = await openPage(browser, address, problems);
  page.on('dialog', (dialog) => void dialog.accept());
  await go(page, 'Banks');
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  proxy?.close();
  made?.remove();
});

test('a bank is linked through the browser, synced, paused and unlinked', async () => {
  const banks = page.getByRole('region', { name: 'Banks' });
  await banks.getByText('No bank is linked.').waitFor();

  await banks.getByRole('button', { name: 'Connect a bank' }).click();
  const opened = path.join(made.home, 'opened');
  await waitFor(() => existsSync(opened) && readFileSync(opened, 'utf8').length > 0, 'the link page to open');
  const link = new URL(readFileSync(opened, 'utf8'));
  assert.equal(`${link.origin}${link.pathname}`, `http://127.0.0.1:${port}/link`);
  assert.equal(link.searchParams.get('token'), 'lt-1');
  const state = link.searchParams.get('state');
  assert.match(state, /^[0-9a-f]{32}$/);

  // The browser's return, as the system hands a marlow: link to a second start.
  const name = '<img src=x onerror="window.pwned=1">Hill';
  const back = `marlow://plaid?public_token=pt-1&institution=${encodeURIComponent(name)}&state=${state}`;
  const second = spawn(process.env.MARLOW_BINARY, [back], { env: made.env, stdio: 'ignore' });
  await new Promise((resolve) => second.on('exit', resolve));

  await banks.getByRole('listitem', { name }).waitFor();
  await page.getByRole('list', { name: 'Sync results' }).getByText(`${name}: 1 new line`).waitFor();
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.deepEqual(asked.find((a) => a.path === '/link/exchange').body, { public_token: 'pt-1' });
  const item = banks.getByRole('listitem', { name });
  await item.getByText(/^Synced \d{4}-\d\d-\d\d$/).waitFor();

  await banks.getByRole('button', { name: 'Sync now' }).click();
  await page.getByRole('list', { name: 'Sync results' }).getByText(`${name}: Nothing new`).waitFor();
  assert.deepEqual(asked.filter((a) => a.path === '/transactions/sync').at(-1).body, { access_token: 'tok-1', cursor: 'c1' });

  // While the bank is active, Connections shows its row on and private mode off.
  await go(page, 'Connections');
  const bankRow = page.getByRole('row', { name: /^Bank connections \(Plaid\)/ });
  await bankRow.waitFor();
  assert.equal(await bankRow.locator('.connection-state').textContent(), 'On');
  assert.equal(await page.locator('.private-mode').getAttribute('class'), 'banner private-mode');
  await go(page, 'Banks');

  await item.getByRole('button', { name: 'Pause' }).click();
  await item.getByText('Paused').waitFor();
  await item.getByRole('button', { name: 'Resume' }).waitFor();

  // A paused bank alone leaves private mode on. This build names no update or usage service, so
  // the page lists neither.
  await go(page, 'Connections');
  await page.locator('.private-mode.on').waitFor();
  assert.equal(await page.locator('.private-mode').textContent(), 'Private mode: nothing about your money leaves this computer.');
  assert.equal(await page.getByRole('row', { name: /^Update check/ }).count(), 0);
  assert.equal(await bankRow.locator('.connection-state').textContent(), 'Off');
  await go(page, 'Banks');

  await item.getByRole('button', { name: 'Unlink' }).click();
  await banks.getByText('No bank is linked.').waitFor();
  assert.deepEqual(asked.at(-1), { path: '/item/remove', body: { access_token: 'tok-1' } });
  await noRefusal(page);
  assert.deepEqual(problems, []);
});
