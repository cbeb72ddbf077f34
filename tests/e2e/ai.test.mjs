// Browser test of the Models and AI screens: a model server address on this computer is stored
// and one elsewhere refused; the cloud needs consent; an import asks the model server to name the
// statement, which the activity log shows until cleared; with the statement naming on the cloud
// and no cloud answering, the import is answered here and the page shows why; and the download of
// a model this build has no address for shows its reason.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { go, launchBrowser, makeHome, noRefusal, openPage, readyAddress, startMarlow, startModelServer, stopMarlow } from './program.mjs';

let made;
let marlow;
let browser;
let page;
let model;
let modelPort;
const problems = [];
const prompts = [];

// A port whose connections are dropped at once, so that the cloud never answers. (A port merely
// closed again may be taken meanwhile by a server of another test running beside this one.)
let dropping;
async function droppingPort() {
  dropping = createServer();
  dropping.on('connection', (socket) => socket.destroy());
  return new Promise((resolve) => dropping.listen(0, '127.0.0.1', () => resolve(dropping.address().port)));
}

before(async () => {
  made = makeHome('marlow-ai-');
  // An Ollama-style model server that names every statement "Zzq Bank".
  ({ server: model, port: modelPort } = await startModelServer((prompt) => {
    prompts.push(prompt);
    return '{"institution":"","last4":null}';
  }));
  const config = path.join(made.home, '.config', 'app.marlow.desktop');
  mkdirSync(config, { recursive: true, mode: 0o700 });
  writeFileSync(path.join(config, 'services.json'), JSON.stringify({ aiCloudUrl: `http://127.0.0.1:${await droppingPort()}` }));
  marlow = startMarlow(made.env);
  const { address } = await readyAddress(marlow);
  browser = await launchBrowser();
  page = await openPage(browser, address, problems);
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  model?.close();
  dropping?.close();
  made?.remove();
});

const january = 'Date,Description,Amount\n2026-01-05,ZZQ COFFEE,-4.50\n2026-01-10,ZZQ PAY,2000.00\n';
const february = 'Date,Description,Amount\n2026-02-05,ZZQ TEA,-3.50\n';

async function importCsv(name, content) {
  await go(page, 'Import');
  await page.locator('input[name="accountName"]').fill('Zzq Checking');
  await page.locator('input[name="file"]').setInputFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(content) });
  await page.locator('button', { hasText: 'Import file' }).click();
  await page.locator('.import-report', { has: page.locator('h2', { hasText: name }) }).waitFor();
}

async function saveServer(endpoint, name) {
  const form = page.locator('form[aria-label="Model server"]');
  await form.locator('input[name="endpoint"]').fill(endpoint);
  await form.locator('input[name="name"]').fill(name);
  await form.locator('button', { hasText: 'Save' }).click();
}

test('a model server on this computer is stored, one elsewhere is refused', async () => {
  await go(page, 'Models');
  const good = `http://127.0.0.1:${modelPort}/api/generate`;
  await saveServer(good, 'llama3.2');
  await page.locator('form[aria-label="Model server"] >> text=Saved.').waitFor();
  await saveServer('http://192.168.1.5/api/generate', 'llama3.2');
  const refused = await page.locator('form[aria-label="Model server"] [role="alert"]').textContent();
  assert.equal(
    refused,
    'Marlow only talks to a model running on this computer, so private mode stays private. Use an address on this computer, such as http://127.0.0.1:11434/api/generate (Ollama) or http://127.0.0.1:8080/v1/chat/completions.',
  );
  await go(page, 'Home');
  await go(page, 'Models');
  assert.equal(await page.locator('input[name="endpoint"]').inputValue(), good);
  assert.deepEqual(problems, []);
});

test('an import asks the model server to name the statement, and the log shows it until cleared', async () => {
  await importCsv('jan.csv', january);
  assert.equal(prompts.length, 1);
  await go(page, 'AI');
  const row = page.locator('.activity-row');
  await row.first().waitFor();
  assert.equal(await row.count(), 1);
  assert.equal(await row.locator('td').nth(1).textContent(), 'name_statement');
  assert.equal(await row.locator('td').nth(2).textContent(), 'local');
  await page.locator('section[aria-label="AI activity"] button', { hasText: 'Clear' }).click();
  await page.locator('text=No model calls yet.').waitFor();
});

test('the cloud needs consent; with the naming on a cloud that does not answer, the import is answered here', async () => {
  await go(page, 'AI');
  const form = page.locator('form[aria-label="AI settings"]');
  await form.locator('input[name="mode"][value="cloud"]').check();
  await form.locator('button', { hasText: 'Save' }).click();
  assert.equal(await form.locator('[role="alert"]').textContent(), 'Turning on Osprey AI cloud needs your OK first.');
  await form.locator('input[name="consent"]').check();
  await form.locator('select[name="engine-categorize"]').selectOption('cloud');
  await form.locator('button', { hasText: 'Save' }).click();
  await form.locator('text=Saved.').waitFor();

  await importCsv('feb.csv', february);
  assert.equal(prompts.length, 2);
  await go(page, 'AI');
  const notice = page.locator('.notice');
  await notice.waitFor();
  assert.equal(await notice.getAttribute('data-kind'), 'unreachable');
  assert.equal(await notice.textContent(), "Osprey AI cloud isn't reachable. Answered on this computer instead.");
  const engines = await page.locator('.activity-row td:nth-child(3)').allTextContents();
  assert.deepEqual(engines, ['local', 'cloud']);
  assert.deepEqual(problems, []);
});

test('a model this build has no download address for shows where its file goes, not a Download button', async () => {
  await go(page, 'Models');
  const builtIn = page.locator('section[aria-label="Built-in model"]');
  const place = builtIn.locator('.model-place');
  await place.waitFor();
  assert.equal(await place.textContent(), "This build doesn't download models: place the model file at the path above to use it.");
  assert.match(await builtIn.locator('.model-path').textContent(), /\/models\/.+\.gguf$/);
  assert.equal(await builtIn.locator('button', { hasText: 'Download' }).count(), 0);
  await noRefusal(page);
});
