// What every browser test shares: the program started headless under a temporary HOME, chromium
// found on PATH, and the steps the screens' tests take.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';

import assert from 'node:assert/strict';

import { chromium } from 'playwright-core';

const readyLine = /^Marlow is ready at (http:\/\/127\.0\.0\.1:(\d+)\/)#token=([0-9a-f]{64})$/m;

export function onPath(names) {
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

export async function waitFor(check, what, ms = 60_000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// A temporary HOME with a private runtime folder. No display and no session bus: the program
// runs headless and keeps its key in a file.
export function makeHome(prefix) {
  const home = mkdtempSync(path.join(tmpdir(), prefix));
  mkdirSync(path.join(home, 'run'), { mode: 0o700 });
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_RUNTIME_DIR: path.join(home, 'run'),
    ...(process.env.ASAN_OPTIONS ? { ASAN_OPTIONS: process.env.ASAN_OPTIONS } : {}),
    ...(process.env.UBSAN_OPTIONS ? { UBSAN_OPTIONS: process.env.UBSAN_OPTIONS } : {}),
  };
  return { home, env, remove: () => rmSync(home, { recursive: true, force: true }) };
}

export function startMarlow(env, args = []) {
  const binary = process.env.MARLOW_BINARY;
  if (!binary) throw new Error('MARLOW_BINARY names the program');
  const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.errors = '';
  child.stdout.on('data', (chunk) => (child.output += chunk));
  child.stderr.on('data', (chunk) => (child.errors += chunk));
  child.ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  return child;
}

// Waits for the ready line; the origin and the address with its token.
export async function readyAddress(child) {
  const match = await waitFor(() => readyLine.exec(child.output), `the ready line (stderr: ${child.errors})`);
  return { origin: match[1], address: `${match[1]}#token=${match[3]}` };
}

export async function stopMarlow(child) {
  if (child && child.exitCode === null) {
    child.kill('SIGTERM');
    await child.ended;
  }
}

// `extra` adds switches for one test's browser only (a fake camera, say).
export function launchBrowser(extra = []) {
  const args = [
    ...extra,
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  // Chromium will not start as root without it; the project's users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: onPath(['chromium', 'chromium-browser']), headless: true, args });
}

// A new page at `url`, its script errors and console errors gathered into `problems`.
export async function openPage(browser, url, problems) {
  const page = await browser.newPage();
  // A loaded machine (a sanitizer build beside other tests) can take longer than the usual 30 s
  // to file a document or answer a command: waits end when what they wait for appears.
  page.setDefaultTimeout(90_000);
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  await page.goto(url);
  await page.locator('.brand').waitFor();
  return page;
}

// The screen whose title is exactly `title` ("Documents" is not "Estate documents"), its
// navigation group opened first when it is closed.
export async function go(page, title) {
  const exact = new RegExp(`^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  const item = page.locator('nav .nav-item', { hasText: exact });
  const group = page.locator('nav .nav-group', { has: page.locator('.nav-item', { hasText: exact }) });
  if (!(await item.isVisible())) await group.locator('.nav-group-head').click();
  await item.click();
  await page.locator('h1', { hasText: title }).waitFor();
}

// Starts gathering the texts of the elements `selector` finds (by default what the page says it
// is doing: its role="status" elements) each time one appears or changes, however briefly;
// `seen()` answers them in order.
export async function watchTexts(page, selector = '[role="status"]') {
  await page.evaluate((selector) => {
    const seen = [];
    window.__seenTexts = seen;
    const note = (node) => {
      const element = node instanceof Element ? node : node?.parentElement;
      if (!element) return;
      const hit = element.closest(selector);
      if (hit) seen.push(hit.textContent.trim());
      for (const inner of element.querySelectorAll(selector)) seen.push(inner.textContent.trim());
    };
    window.__textWatch?.disconnect();
    window.__textWatch = new MutationObserver((changes) => {
      for (const change of changes) {
        if (change.type === 'characterData') note(change.target);
        else change.addedNodes.forEach(note);
      }
    });
    window.__textWatch.observe(document.body, { childList: true, subtree: true, characterData: true });
  }, selector);
  return { seen: () => page.evaluate(() => window.__seenTexts) };
}

// The newest message of the error display, after which the display is cleared.
export async function refusal(page) {
  const shown = page.locator('.errors .error-text').last();
  await shown.waitFor();
  const text = await shown.textContent();
  for (let n = await page.locator('.errors button').count(); n > 0; n--) await page.locator('.errors button').first().click();
  return text;
}

export async function noRefusal(page) {
  await page.waitForTimeout(100);
  assert.deepEqual(await page.locator('.errors .error-text').allTextContents(), []);
}

const pad = (n) => String(n).padStart(2, '0');
// "2026-10-05", the program's form of a day.
export const dayText = (date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;

// Starts the program under a fresh HOME and opens its page on the screen titled `title`; the
// page's script and console errors gather in `problems`. `close` ends the browser and the
// program and removes HOME, which `home` names.
export async function openScreen(prefix, title) {
  const { home, env, remove } = makeHome(prefix);
  const marlow = startMarlow(env);
  const problems = [];
  let browser;
  const close = async () => {
    await browser?.close();
    await stopMarlow(marlow);
    remove();
  };
  try {
    const { address } = await readyAddress(marlow);
    browser = await launchBrowser();
    const page = await openPage(browser, address, problems);
    await go(page, title);
    return { page, problems, close, home };
  } catch (error) {
    await close();
    throw error;
  }
}

// Imports a CSV on the Import screen into a new account named `account` of `kind`, and waits for
// its report.
export async function importCsvAs(page, account, kind, name, content) {
  await page.locator('select[name="account"]').selectOption('');
  await page.locator('input[name="accountName"]').fill(account);
  await page.locator('select[name="kind"]').selectOption(kind);
  await page.locator('input[name="file"]').setInputFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(content) });
  await page.locator('button', { hasText: 'Import file' }).click();
  await page.locator('.import-report h2', { hasText: name }).waitFor();
}

// A PDF of the objects in order, object 1 the catalog; each object is text or bytes.
export function pdfOf(objects) {
  const parts = [Buffer.from('%PDF-1.4\n', 'latin1')];
  let size = parts[0].length;
  const offsets = [];
  objects.forEach((object, n) => {
    offsets.push(size);
    const piece = Buffer.concat([Buffer.from(`${n + 1} 0 obj\n`, 'latin1'), Buffer.isBuffer(object) ? object : Buffer.from(object, 'latin1'), Buffer.from('\nendobj\n', 'latin1')]);
    parts.push(piece);
    size += piece.length;
  });
  let tail = `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) tail += `${String(offset).padStart(10, '0')} 00000 n \n`;
  tail += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${size}\n%%EOF\n`;
  parts.push(Buffer.from(tail, 'latin1'));
  return Buffer.concat(parts);
}

export const stream = (entries, data) => Buffer.concat([Buffer.from(`<< ${entries} /Length ${data.length} >>\nstream\n`, 'latin1'), data, Buffer.from('\nendstream', 'latin1')]);

// One Letter page of Helvetica lines per entry.
export function textPdf(pages) {
  const objects = ['<< /Type /Catalog /Pages 2 0 R >>', '', '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'];
  const kids = [];
  for (const lines of pages) {
    const number = objects.length + 1;
    kids.push(`${number} 0 R`);
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${number + 1} 0 R >>`);
    const content = `BT /F1 10 Tf 14 TL 30 762 Td\n${lines.map((line) => `(${line.replace(/[()\\]/g, '\\$&')}) Tj T*\n`).join('')}ET\n`;
    objects.push(stream('', Buffer.from(content, 'latin1')));
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(' ')}] /Count ${pages.length} >>`;
  return pdfOf(objects);
}

// Picks the file on the Documents screen and answers what was filed of it (its parts, for a
// split PDF).
export async function addDocument(page, name, buffer, mimeType = 'application/pdf') {
  const zone = page.locator('section[aria-label="Add documents"]');
  await zone.locator('input[name="documents"]').setInputFiles({ name, mimeType, buffer });
  const stem = name.replace(/\.[^.]*$/, '');
  const filed = zone.locator(`.filed-doc[data-original^="${stem}"]`);
  await filed.first().waitFor();
  return filed;
}

// A model server on this computer in Ollama's form ("/api/generate"): each prompt is answered with
// the text `answer(prompt)` gives. Resolves to the server and its port.
export async function startModelServer(answer) {
  const server = createServer((request, response) => {
    let text = '';
    request.on('data', (chunk) => (text += chunk));
    request.on('end', () => {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ response: answer(JSON.parse(text).prompt), done: true }));
    });
  });
  const port = await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
  return { server, port };
}
