// Browser test of the Scan and Camera screens: SANE's test device, enabled for this program only
// through its own SANE_CONFIG_DIR, is listed under "This computer", scanned from the glass at
// 150 dpi and filed as one PDF, and is preselected with its options on the next visit; then the
// camera, chromium's fake one, takes three pictures, one is dropped, and the other two are filed
// as one scan named by its stamp.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { go, launchBrowser, makeHome, openPage, readyAddress, startMarlow, stopMarlow } from './program.mjs';

let home;
let marlow;
let address;
const browsers = [];
const problems = [];

before(async () => {
  home = makeHome('marlow-scanners-');
  const sane = path.join(home.home, 'sane');
  mkdirSync(sane);
  writeFileSync(path.join(sane, 'dll.conf'), 'test\n');
  writeFileSync(path.join(sane, 'test.conf'), 'number_of_devices 1\ntest-picture "Solid black"\n');
  // No system bus: no network scanner can be announced, whatever runs on this machine.
  const env = { ...home.env, SANE_CONFIG_DIR: sane, DBUS_SYSTEM_BUS_ADDRESS: `unix:path=${path.join(home.home, 'no-bus')}` };
  marlow = startMarlow(env);
  ({ address } = await readyAddress(marlow));
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await stopMarlow(marlow);
  home?.remove();
});

async function open(title, extra = []) {
  const browser = await launchBrowser(extra);
  browsers.push(browser);
  const page = await openPage(browser, address, problems);
  await go(page, title);
  return page;
}

// Every file below `folder` whose name is `name`.
function find(folder, name) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const at = path.join(folder, entry.name);
    if (entry.isDirectory()) found.push(...find(at, name));
    else if (entry.name === name) found.push(at);
  }
  return found;
}

// The horizontal density of the first JFIF header in the bytes, in dots per inch.
function jfifDpi(bytes) {
  const at = bytes.indexOf(Buffer.from('JFIF\0', 'latin1'));
  assert.ok(at >= 0, 'a JPEG picture with a JFIF header');
  assert.equal(bytes[at + 7], 1, 'density in dots per inch');
  return bytes.readUInt16BE(at + 8);
}

test('the SANE test device is scanned at 150 dpi, filed as one PDF and preselected next time', async () => {
  let page = await open('Scan');
  const device = page.locator('fieldset[aria-label="This computer"] label.scanner', { hasText: 'frontend-tester' });
  await device.waitFor({ timeout: 30_000 });
  await device.locator('input').check();
  await page.locator('select[name="source"]').selectOption('glass');
  await page.locator('select[name="dpi"]').selectOption('150');
  await page.locator('input[name="stamp"]').fill('sane test');
  await page.locator('button', { hasText: /^Scan$/ }).click();
  const result = page.locator('.scan-result');
  await result.waitFor({ timeout: 90_000 });
  assert.equal(await result.locator('.pages').textContent(), '1 page scanned');
  const filed = result.locator('.filed-doc');
  assert.equal(await filed.count(), 1);
  assert.equal(await filed.getAttribute('data-original'), 'Scan sane test.pdf');
  const filedAs = (await filed.textContent()).match(/Filed as (\S.*\.pdf)/)[1];
  const copies = find(home.home, path.basename(filedAs));
  assert.equal(copies.length, 1, `one library copy of ${filedAs}`);
  const pdf = readFileSync(copies[0]);
  assert.equal(pdf.subarray(0, 4).toString('latin1'), '%PDF');
  assert.equal(jfifDpi(pdf), 150);

  // The next visit starts from the same scanner and options.
  await page.close();
  page = await open('Scan');
  const checked = page.locator('input[name="scanner"]:checked');
  await checked.waitFor();
  assert.equal(await checked.getAttribute('value'), 'icc:test:0');
  assert.equal(await page.locator('select[name="dpi"]').inputValue(), '150');
  assert.equal(await page.locator('select[name="source"]').inputValue(), 'glass');
  assert.deepEqual(problems, []);
});

test("the camera's pictures, one dropped, are filed as one scan named by its stamp", async () => {
  const page = await open('Camera', ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream']);
  await page.locator('button', { hasText: 'Start the camera' }).click();
  await page.waitForFunction(() => (document.querySelector('video.camera')?.videoWidth ?? 0) > 0);
  const take = page.locator('button', { hasText: 'Take a picture' });
  for (let n = 1; n <= 3; n++) {
    await take.click();
    await page.locator('.thumb').nth(n - 1).waitFor();
  }
  await page.locator('.thumb').nth(1).locator('button', { hasText: 'Drop' }).click();
  await page.locator('input[name="stamp"]').fill('camera road');
  await page.locator('button', { hasText: 'File 2 pictures' }).click();
  const filed = page.locator('.filed-doc[data-original="Scan camera road.pdf"]');
  await filed.waitFor({ timeout: 60_000 });
  assert.match(await filed.textContent(), /Filed as .*\.pdf/);
  assert.equal(await page.locator('.thumb').count(), 0);

  await go(page, 'Documents');
  const logged = page.locator('table.filing-log tbody tr', { hasText: 'Scan camera road.pdf' });
  await logged.waitFor();
  assert.equal(await logged.locator('.source').textContent(), 'Camera');
  assert.deepEqual(problems, []);
});
