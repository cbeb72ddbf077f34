// Browser test of the running program: starts `marlow` headless under a temporary HOME, opens
// the address it announces in the chromium found on PATH, and checks the page's frame, its
// commands, its events and its error display.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

const binary = process.env.MARLOW_BINARY;
const readyLine = /^Marlow is ready at (http:\/\/127\.0\.0\.1:(\d+)\/)#token=([0-9a-f]{64})$/m;

function onPath(names) {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error(`none of ${names.join(', ')} is on PATH`);
}

const home = mkdtempSync(path.join(tmpdir(), 'marlow-e2e-'));
mkdirSync(path.join(home, 'run'), { mode: 0o700 });
// No display and no session bus: the program runs headless and keeps its key in a file.
const env = {
  PATH: process.env.PATH,
  HOME: home,
  XDG_RUNTIME_DIR: path.join(home, 'run'),
  ...(process.env.ASAN_OPTIONS ? { ASAN_OPTIONS: process.env.ASAN_OPTIONS } : {}),
  ...(process.env.UBSAN_OPTIONS ? { UBSAN_OPTIONS: process.env.UBSAN_OPTIONS } : {}),
};

function startMarlow(args = []) {
  const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.errors = '';
  child.stdout.on('data', (chunk) => (child.output += chunk));
  child.stderr.on('data', (chunk) => (child.errors += chunk));
  child.ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  return child;
}

async function waitFor(check, what, ms = 60_000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

let marlow;
let origin;
let address;
let browser;
const problems = [];

before(async () => {
  assert.ok(binary, 'MARLOW_BINARY names the program');
  marlow = startMarlow();
  const match = await waitFor(() => readyLine.exec(marlow.output), `the ready line (stderr: ${marlow.errors})`);
  origin = match[1];
  address = `${origin}#token=${match[3]}`;

  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await chromium.launch({ executablePath: onPath(['chromium', 'chromium-browser']), headless: true, args });
});

after(async () => {
  await browser?.close();
  if (marlow && marlow.exitCode === null) {
    marlow.kill('SIGTERM');
    await marlow.ended;
  }
  rmSync(home, { recursive: true, force: true });
});

async function openPage(url = address) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  await page.goto(url);
  await page.locator('.brand').waitFor();
  return page;
}

test('the page shows the frame and drops the token from its address', async () => {
  const page = await openPage();
  assert.equal(await page.locator('.brand').textContent(), 'Marlow');
  assert.equal(await page.locator('h1').textContent(), 'Home');
  assert.equal(await page.locator('nav .nav-item[aria-current="page"]').textContent(), 'Home');
  assert.equal(page.url(), origin);
  assert.equal(await page.title(), 'Home · Marlow');
  assert.equal(await page.locator('.errors').count(), 0);
  assert.deepEqual(problems, []);
  await page.close();
});

test('invoke reaches the program and rejects with its message, also after a reload', async () => {
  const page = await openPage();
  const outcome = () =>
    page.evaluate(() => window.__MARLOW__.invoke('no_such_command', {}).then((value) => ({ value }), (e) => ({ error: e.message })));
  assert.deepEqual(await outcome(), { error: 'Command no_such_command not found' });
  await page.reload();
  await page.locator('.brand').waitFor();
  assert.deepEqual(await outcome(), { error: 'Command no_such_command not found' });
  await page.close();
});

test('a failed command nobody handles shows its message unchanged, as text', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    void window.__MARLOW__.invoke('x<b>y</b>&amp;');
  });
  const shown = page.locator('.errors .error-text');
  await shown.waitFor();
  assert.equal(await shown.textContent(), 'Command x<b>y</b>&amp; not found');
  assert.equal(await page.locator('.errors b').count(), 0);
  await page.locator('.errors button').click();
  assert.equal(await page.locator('.errors').count(), 0);
  await page.close();
});

test('listen hears the deep link that a second start hands over', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    window.__MARLOW__.listen('deep-link://new-url', (payload) => (window.__heard = payload));
  });
  const link = 'marlow://plaid?public_token=p&institution=Bank&state=s';
  // The page's event stream may still be connecting: start again until it hears one.
  let heard;
  for (let attempt = 0; attempt < 40 && heard === undefined; attempt++) {
    const second = startMarlow([link]);
    assert.equal(await second.ended, 0, second.errors);
    assert.equal(readyLine.test(second.output), false);
    await page.waitForTimeout(250);
    heard = await page.evaluate(() => window.__heard);
  }
  assert.deepEqual(heard, [link]);
  await page.close();
});

test('a page opened without the token says so and reaches nothing', async () => {
  const page = await openPage(origin);
  const shown = page.locator('.errors .error-text');
  await shown.waitFor();
  assert.equal(
    await shown.first().textContent(),
    'This page has no valid access key for Marlow. Open it from the address Marlow printed, or from its window.',
  );
  await page.close();
});
