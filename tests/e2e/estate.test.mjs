// Browser test of the estate screens: an estate document whose status the program refuses, then
// saved; with a saved couple, the survivor outlook's three cases and the family timeline's
// Medicare milestone for each adult.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { go, launchBrowser, makeHome, noRefusal, openPage, readyAddress, refusal, startMarlow, stopMarlow } from './program.mjs';

const { env, remove } = makeHome('marlow-estate-');

let marlow;
let browser;
let page;
const problems = [];

before(async () => {
  marlow = startMarlow(env);
  const { address } = await readyAddress(marlow);
  browser = await launchBrowser();
  page = await openPage(browser, address, problems);
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  remove();
});

const invoke = (name, args = {}) => page.evaluate(({ name, args }) => window.__MARLOW__.invoke(name, args), { name, args });

test('an estate document with an unknown status is refused, then saved', async () => {
  await go(page, 'Estate documents');
  const form = page.locator('form[aria-label="Estate documents"]');
  await form.getByRole('button', { name: 'Add a document' }).click();
  await form.locator('input[name="doc-0-kind"]').fill('Will');
  await form.locator('input[name="doc-0-person"]').fill('<b>Ann</b>');
  await form.locator('input[name="doc-0-status"]').fill('Have');
  await form.getByRole('button', { name: 'Save documents' }).click();
  assert.equal(await refusal(page), '"Have" is not a status Marlow knows.');
  assert.deepEqual(await invoke('estate_documents'), { docs: [], wills: [] });

  await form.locator('input[name="doc-0-status"]').fill('have');
  await form.getByRole('button', { name: 'Save documents' }).click();
  await form.locator('.saved').waitFor();
  await noRefusal(page);
  const stored = await invoke('estate_documents');
  assert.equal(stored.docs.length, 1);
  assert.equal(stored.docs[0].status, 'have');
  assert.equal(stored.docs[0].person, '<b>Ann</b>');
  assert.equal(await page.locator('form b').count(), 0);
});

test('with a saved couple the survivor outlook has three cases and the timeline both adults', async () => {
  await invoke('save_household', {
    household: {
      people: [
        { id: 'ann', name: 'Ann', birthDate: '1975-04-02', retireAge: 65, ssAnnualCents: 2400000 },
        { id: 'bob', name: 'Bob', birthDate: '1977-09-20', retireAge: 65, ssAnnualCents: 1800000 },
      ],
      streams: [{ label: 'Pay', person: 0, annualCents: 12000000 }],
      filing: 'married_joint',
      state: 'TX',
      spendingCents: 7000000,
      cashCents: 2000000,
      taxableCents: 20000000,
      traditionalCents: 40000000,
      rothCents: 5000000,
    },
  });
  await go(page, 'Survivor');
  const cases = page.locator('table.survivor-cases th.survivor-case');
  await cases.first().waitFor();
  assert.deepEqual(await cases.allTextContents(), ['Both partners', 'If Ann dies at 85', 'If Bob dies at 85']);
  assert.equal(await page.locator('.survivor-settings .assumed').count(), 4);

  await go(page, 'Family timeline');
  const medicare = page.locator('.milestone[data-key="medicare"]');
  await medicare.first().waitFor();
  assert.deepEqual(
    (await medicare.locator('.who').allTextContents()).sort(),
    ['Ann', 'Bob'],
  );
  assert.deepEqual(await medicare.locator('.label').allTextContents(), ['Medicare eligibility', 'Medicare eligibility']);
  assert.deepEqual(problems, []);
});
