// Browser test of the Taxes page: starts `marlow` headless under a temporary HOME, opens the
// page in the chromium found on PATH, runs the quick estimate for Texas, New York and a code
// that is no state, and splits an income by federal rate.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { openScreen } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-taxes-', 'Taxes');
  ({ page, problems } = screen);
});

after(() => screen?.close());

const estimate = () => page.locator('section[aria-label="Quick tax estimate"]');

async function runEstimate(wages, filing, state) {
  const card = estimate();
  await card.locator('input[name="wages"]').fill(wages);
  await card.locator('select[name="filing"]').selectOption(filing);
  await card.locator('select[name="state"]').selectOption({ label: state });
  await card.locator('button', { hasText: 'Estimate' }).click();
}

async function figures() {
  const card = estimate();
  await card.locator('.tax-figures').waitFor();
  const read = (key) => card.locator(`.tax-${key}`).textContent();
  return [await read('federal'), await read('state'), await read('payroll'), await read('total'), await read('effective'), await read('marginal')];
}

test('single, 100,000 dollars in Texas', async () => {
  await runEstimate('100000', 'single', 'Texas');
  assert.deepEqual(await figures(), ['$13,170', '$0', '$7,650', '$20,820', '20.82%', '22%']);
  assert.equal(await estimate().locator('.estimate-note').count(), 0);
  assert.deepEqual(problems, []);
});

test('New York shows that its state figure is an estimate', async () => {
  await runEstimate('100000', 'single', 'New York');
  await estimate().locator('.estimate-note').waitFor();
  assert.match(await estimate().locator('.estimate-note').textContent(), /New York is an estimate/);
  assert.notEqual(await estimate().locator('.tax-state').textContent(), '$0');
});

test('the state is picked by name from the 51 jurisdictions, so no code that is no state is sent', async () => {
  const choices = estimate().locator('select[name="state"] option');
  const names = (await choices.allTextContents()).filter((name) => name !== 'Choose a state');
  assert.equal(names.length, 51);
  assert.ok(names.includes('California') && names.includes('District of Columbia') && names.includes('Wyoming'));
  assert.equal(await choices.filter({ hasText: /^California$/ }).getAttribute('value'), 'CA');
  // The command itself still answers a code it does not know in its own words.
  const refused = await page.evaluate(() =>
    window.__MARLOW__.invoke('estimate_tax', { req: { wagesCents: 10_000_000, filing: 'single', state: 'California' } }).catch((e) => e.message),
  );
  assert.equal(refused, 'unknown state California');
});

test('60,000 dollars by rate: the 0% slice first, then the brackets, with the tax', async () => {
  const card = page.locator('section[aria-label="Income by rate"]');
  await card.locator('select[name="filing"]').selectOption('single');
  await card.locator('input[name="year"]').fill('2026');
  await card.locator('input[name="income"]').fill('60,000');
  await card.locator('button', { hasText: 'Show by rate' }).click();
  const year = card.locator('.by-rate-year');
  await year.waitFor();
  const rows = await year.locator('.rate-slice').evaluateAll((list) =>
    list.map((row) => [row.querySelector('.slice-rate').textContent, row.querySelector('.slice-cents').textContent]),
  );
  assert.deepEqual(rows.slice(0, 4), [
    ['0%', '$16,100'],
    ['10%', '$12,400'],
    ['12%', '$31,500'],
    ['22%', '$0'],
  ]);
  assert.equal(rows.length, 8);
  assert.equal(await year.locator('.year-tax').textContent(), '$5,020');
  assert.equal(await year.locator('.year-rate').textContent(), '8.37%');

  // A second year shows beside the first.
  await card.locator('button', { hasText: 'Add a year' }).click();
  await card.locator('input[name="income"]').nth(1).fill('1000');
  await card.locator('button', { hasText: 'Show by rate' }).click();
  await card.locator('.by-rate-year h3', { hasText: '2027' }).waitFor();
  assert.equal(await card.locator('.by-rate-year').count(), 2);
  assert.deepEqual(problems, []);
});
