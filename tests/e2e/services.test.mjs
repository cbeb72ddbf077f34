// Browser test of the maker's services on the About screen: feedback reaches a fake service
// correctly signed, and a refusal of the service is shown; a check finds a release on a fake
// update feed over TLS, with notes holding markup shown as text; the download fills its
// progress bar and stages a package whose signature is checked, and a tampered one is refused;
// the automatic-check switch survives a reload.
//
// The program reads the fakes' addresses from services.json in its config folder, which the
// test command's builds allow. Keys and signatures are made with Debian's minisign and openssl.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createPublicKey, verify } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createTlsServer } from 'node:https';
import path from 'node:path';
import { after, before, test as nodeTest } from 'node:test';

import { go, launchBrowser, makeHome, openPage, readyAddress, startMarlow, stopMarlow } from './program.mjs';

// Only a build that reads services.json can be pointed at the fakes.
const readsServicesFile = process.env.MARLOW_SERVICES_FILE === 'ON';
const test = (name, run) =>
  nodeTest(name, { skip: readsServicesFile ? false : 'this build takes its service addresses from the build alone' }, run);

let home;
let marlow;
let browser;
let page;
const problems = [];
const feedbackRequests = [];
let feedbackStatus = 200;
let packageBytes;
let servedPackage;
let feedbackServer;
let updateServer;

const listen = (server) =>
  new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

// Checks a request's signature as the service would: Ed25519 over "marlowreq.{install}.{time}.{body}".
function signedCorrectly(headers, body) {
  const install = Buffer.from(headers['x-bw-install'] ?? '', 'hex');
  if (install.length !== 32) return false;
  const key = createPublicKey({
    key: Buffer.concat([Buffer.from('302a300506032b6570032100', 'hex'), install]),
    format: 'der',
    type: 'spki',
  });
  const text = `marlowreq.${headers['x-bw-install']}.${headers['x-bw-timestamp']}.${body}`;
  return verify(null, Buffer.from(text), key, Buffer.from(headers['x-bw-signature'] ?? '', 'hex'));
}

before(async () => {
  if (!readsServicesFile) return;
  const made = makeHome('marlow-services-');
  home = made.home;
  const work = path.join(home, 'fakes');
  mkdirSync(work);
  const run = (command, args) => execFileSync(command, args, { cwd: work, stdio: 'pipe' });
  run('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    '-keyout', 'tls.key', '-out', 'tls.crt',
  ]);
  run('minisign', ['-G', '-W', '-p', 'update.pub', '-s', 'update.key']);
  packageBytes = Buffer.alloc(300_000, 7);
  writeFileSync(path.join(work, 'marlow-9.0.0.deb'), packageBytes);
  run('minisign', ['-S', '-s', 'update.key', '-m', 'marlow-9.0.0.deb', '-x', 'marlow-9.0.0.deb.minisig']);
  const signature = readFileSync(path.join(work, 'marlow-9.0.0.deb.minisig'), 'utf8');
  const publicKey = readFileSync(path.join(work, 'update.pub'), 'utf8').trim().split('\n').pop();
  servedPackage = packageBytes;

  feedbackServer = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      feedbackRequests.push({ path: request.url, body, signed: signedCorrectly(request.headers, body) });
      response.writeHead(feedbackStatus, { 'content-type': 'application/json' });
      response.end(feedbackStatus === 200 ? '{}' : '{"error":"<i>ignored</i>"}');
    });
  });
  const feedbackPort = await listen(feedbackServer);

  let updatePort;
  updateServer = createTlsServer(
    { key: readFileSync(path.join(work, 'tls.key')), cert: readFileSync(path.join(work, 'tls.crt')) },
    (request, response) => {
      if (request.url === '/stable/latest.json') {
        response.writeHead(200, { 'content-type': 'application/json' });
        response.end(
          JSON.stringify({
            version: '9.0.0',
            notes: '<img src=x onerror="window.pwned=1"><b>Faster</b> imports',
            pub_date: '2026-12-01T09:30:00Z',
            url: `https://127.0.0.1:${updatePort}/marlow-9.0.0.deb`,
            signature,
          }),
        );
      } else if (request.url === '/marlow-9.0.0.deb') {
        response.writeHead(200, { 'content-length': servedPackage.length });
        // In pieces, so that the page sees progress before the end.
        const half = Math.floor(servedPackage.length / 2);
        response.write(servedPackage.subarray(0, half));
        setTimeout(() => response.end(servedPackage.subarray(half)), 100);
      } else {
        response.writeHead(404);
        response.end();
      }
    },
  );
  updatePort = await listen(updateServer);

  const config = path.join(home, '.config', 'app.marlow.desktop');
  mkdirSync(config, { recursive: true, mode: 0o700 });
  writeFileSync(
    path.join(config, 'services.json'),
    JSON.stringify({
      updateUrl: `https://127.0.0.1:${updatePort}`,
      updateKey: publicKey,
      downloadPage: 'https://marlow.example/download',
      feedbackUrl: `http://127.0.0.1:${feedbackPort}`,
      caFile: path.join(work, 'tls.crt'),
    }),
  );

  marlow = startMarlow(made.env);
  const { address } = await readyAddress(marlow);
  browser = await launchBrowser();
  page = await openPage(browser, address, problems);
  await go(page, 'About');
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  feedbackServer?.close();
  updateServer?.close();
  if (home) execFileSync('rm', ['-rf', home]);
});

const feedback = () => page.locator('form[aria-label="Feedback"]');
const updates = () => page.locator('section[aria-label="Updates"]');

test('feedback reaches the service signed, with what the form holds', async () => {
  const form = feedback();
  await form.locator('input[name="stars"][value="4"]').check();
  await form.locator('textarea[name="message"]').fill('  Love the imports  ');
  assert.equal(await form.locator('.message-count').textContent(), '16 / 5,000');
  await form.locator('select[name="category"]').selectOption('praise');
  await form.locator('input[name="email"]').fill('sam@example.com');
  await form.locator('button[type="submit"]').click();
  await form.locator('.feedback-thanks').waitFor();
  assert.equal(feedbackRequests.length, 1);
  const [sent] = feedbackRequests;
  assert.equal(sent.path, '/v1/feedback');
  assert.ok(sent.signed, 'the signature verifies');
  const body = JSON.parse(sent.body);
  assert.deepEqual(
    { rating: body.rating, message: body.message, category: body.category, email: body.email, app: body.app },
    { rating: 4, message: 'Love the imports', category: 'praise', email: 'sam@example.com', app: 'marlow' },
  );
});

test('a busy service is answered with its sentence', async () => {
  feedbackStatus = 429;
  const form = feedback();
  await form.locator('textarea[name="message"]').fill('Again');
  await form.locator('input[name="anonymous"]').check();
  await form.locator('button[type="submit"]').click();
  await form.locator('.refusal').waitFor();
  assert.equal(await form.locator('.refusal').textContent(), "You've sent a lot of feedback recently. Please try again later.");
  assert.equal(JSON.parse(feedbackRequests.at(-1).body).anonymous, true);
  assert.equal(JSON.parse(feedbackRequests.at(-1).body).email, undefined);
});

test('a check shows the release, its notes as text', async () => {
  await updates().locator('button', { hasText: 'Check for updates' }).click();
  await page.locator('.update-banner').waitFor();
  const notes = updates().locator('.update-notes');
  await notes.waitFor();
  assert.equal(await notes.textContent(), '<img src=x onerror="window.pwned=1"><b>Faster</b> imports');
  assert.equal(await page.locator('.update-notes img, .update-notes b').count(), 0);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.equal(await updates().locator('.update-date').first().textContent(), ' (2026-12-01 9:30:00.0 +00:00:00)');
});

test('a tampered package is refused and nothing is staged', async () => {
  servedPackage = Buffer.from(packageBytes);
  servedPackage[1000] ^= 1;
  await updates().locator('button', { hasText: 'Download and check' }).click();
  const refused = updates().locator('.update-download .refusal');
  await refused.waitFor();
  assert.match(await refused.textContent(), /^The update could not be installed: /);
  const staged = path.join(home, '.local', 'share', 'app.marlow.desktop', 'Updates');
  assert.deepEqual(existsSync(staged) ? readdirSync(staged) : [], []);
});

test('the download fills its bar and stages the checked package', async () => {
  servedPackage = packageBytes;
  await updates().locator('button', { hasText: 'Download and check' }).click();
  const staged = updates().locator('.update-staged');
  await staged.waitFor();
  assert.equal(await updates().locator('progress.update-progress').getAttribute('value'), '1');
  const file = path.join(home, '.local', 'share', 'app.marlow.desktop', 'Updates', 'marlow-9.0.0.deb');
  assert.equal(await updates().locator('.install-command').textContent(), `sudo apt install ${file}`);
  assert.deepEqual(readFileSync(file), packageBytes);
});

test('turning automatic checks off survives a reload', async () => {
  const box = updates().locator('input[name="autoCheck"]');
  assert.equal(await box.isChecked(), true);
  const stored = page.waitForResponse((r) => r.url().endsWith('/ipc/set_update_auto_check'));
  await box.uncheck();
  await stored;
  await page.reload();
  await page.locator('h1', { hasText: 'About' }).waitFor();
  await updates().locator('input[name="autoCheck"]').waitFor();
  assert.equal(await updates().locator('input[name="autoCheck"]').isChecked(), false);
  assert.deepEqual(problems, []);
});
