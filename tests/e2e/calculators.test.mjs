// Browser test of the Calculators page: starts `marlow` headless under a temporary HOME, opens the
// page in the chromium found on PATH, and runs a restricted-stock vest, early IRA payments, the
// premium credit and a vest whose rates add up to 100%.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { openScreen } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-calculators-', 'Calculators');
  ({ page, problems } = screen);
});

after(() => screen?.close());

const card = (label) => page.locator(`section[aria-label="${label}"]`);

async function fill(section, values) {
  for (const [name, value] of Object.entries(values)) await section.locator(`input[name="${name}"]`).fill(value);
}

async function vest(federal, other) {
  const rsu = card('RSU vest');
  await fill(rsu, { shares: '100', price: '50', federal, other });
  await rsu.locator('button', { hasText: 'Work out the vest' }).click();
  return rsu;
}

test('100 RSUs at $50 with 22% and 10% withheld sell 32 shares and keep 68', async () => {
  const rsu = await vest('22', '10');
  await rsu.locator('.rsu-figures').waitFor();
  assert.equal(await rsu.locator('.rsu-sold').textContent(), '32');
  assert.equal(await rsu.locator('.rsu-kept').textContent(), '68');
  assert.equal(await rsu.locator('.rsu-withheld').textContent(), '$1,600.00');
  assert.deepEqual(problems, []);
});

test('SEPP at 50 on $1,000,000 by the required-minimum method', async () => {
  const sepp = card('SEPP');
  await fill(sepp, { balance: '1,000,000', age: '50', rate: '5' });
  await sepp.locator('button', { hasText: 'Work out the payments' }).click();
  await sepp.locator('.sepp-methods').waitFor();
  assert.equal(await sepp.locator('.sepp-yearly.sepp-required_minimum').textContent(), '$27,624.31');
  assert.equal(await sepp.locator('.sepp-yearly').count(), 2);
});

test('the premium credit of one person aged 40 on $30,000', async () => {
  const aca = card('Premium credit');
  await fill(aca, { ages: '40', household: '1', income: '30000' });
  await aca.locator('button', { hasText: 'Estimate' }).click();
  await aca.locator('.aca-figures').waitFor();
  assert.equal(await aca.locator('.aca-fpl').textContent(), '191.7%');
  assert.equal(await aca.locator('.aca-credit').textContent(), '$5,640.12');
});

test('rates adding up to 100% are refused with the calculator\'s own message', async () => {
  const rsu = await vest('60', '40');
  const refusal = rsu.locator('.refusal');
  await refusal.waitFor();
  assert.equal(await refusal.textContent(), 'Tax rates must add up to between 0% and 100%.');
  assert.equal(await rsu.locator('.rsu-figures').count(), 0);
  assert.deepEqual(problems, []);
});
