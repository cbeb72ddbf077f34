// Browser test of the What if page: with a saved household, "what if I retire at 62" shows the
// change and both quick-plan results; Keep stores it, and the household keeps it after a reload.
// A question it cannot read shows the help text and no results.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { go, launchBrowser, makeHome, openPage, readyAddress, startMarlow, stopMarlow } from './program.mjs';

const { env, remove } = makeHome('marlow-whatif-');

let marlow;
let address;
let browser;
let page;
const problems = [];

before(async () => {
  marlow = startMarlow(env);
  ({ address } = await readyAddress(marlow));
  browser = await launchBrowser();
  page = await openPage(browser, address, problems);
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  remove();
});

const invoke = (name, args = {}) => page.evaluate(({ name, args }) => window.__MARLOW__.invoke(name, args), { name, args });
const ask = async (question) => {
  const form = page.locator('form[aria-label="Ask what if"]');
  await form.locator('input[name="question"]').fill(question);
  await form.getByRole('button', { name: 'Ask' }).click();
};

test('a retirement age asked about, kept, and still there after a reload', async () => {
  const household = await invoke('household');
  household.people[0].retireAge = 66;
  await invoke('save_household', { household });

  await go(page, 'What if');
  await ask('what if I retire at 62');
  const changes = page.locator('section[aria-label="What changes"]');
  await changes.locator('.whatif-changes li').first().waitFor();
  assert.deepEqual(await changes.locator('.whatif-changes li').allTextContents(), ['You retire at 62']);
  assert.equal(await changes.locator('.whatif-message').textContent(), 'Here is what changes: You retire at 62.');
  const results = page.locator('section[aria-label="Before and after"]');
  for (const side of ['before', 'after'])
    assert.match(await results.locator(`[data-side="${side}"] .chance`).textContent(), /^\d+% chance the money lasts$/);
  assert.ok((await results.locator('tbody tr').count()) > 10);
  assert.equal(await results.locator('svg g.series polyline').count(), 2);

  await page.getByRole('button', { name: 'Keep' }).click();
  await page.locator('section[aria-label="Keep or save"] .done').waitFor();
  await page.reload();
  await go(page, 'Retirement');
  const age = page.locator('form[aria-label="Household"] input[name="person-0-retire"]');
  await age.waitFor();
  assert.equal(await age.inputValue(), '62');
  assert.equal((await invoke('household')).people[0].retireAge, 62);
  await go(page, 'What if');
});

test('saved as a scenario, it can be built on', async () => {
  await ask('spend $70k a year');
  const keep = page.locator('section[aria-label="Keep or save"]');
  await keep.locator('input[name="scenario-name"]').fill('Frugal');
  await keep.getByRole('button', { name: 'Save as scenario' }).click();
  await keep.locator('.done', { hasText: 'Saved as Frugal.' }).waitFor();
  const saved = await invoke('list_scenarios');
  assert.deepEqual(saved.map((s) => [s.name, s.descriptions]), [['Frugal', ['Spend $70,000 a year']]]);
  await page.locator('select[name="on"]').selectOption({ label: 'Frugal' });
  await ask('what if the market crashes');
  await page.locator('.whatif-changes li', { hasText: 'Assume investment return: Cautious' }).waitFor();
});

test('a question it cannot read gives the help text as text', async () => {
  await page.locator('select[name="on"]').selectOption({ label: 'The plan you are viewing' });
  await ask('<b>hello</b> there');
  // The answer before this one has a message too: wait for this question's.
  const message = page.locator('.whatif-message', { hasText: /^I couldn't turn that into a change yet\. Try things like:/ });
  await message.waitFor();
  assert.equal(await page.locator('section[aria-label="Before and after"]').count(), 0);
  assert.equal(await page.locator('section[aria-label="Keep or save"]').count(), 0);
  assert.deepEqual(problems, []);
});
