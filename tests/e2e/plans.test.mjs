// Browser test of the plans: the example household's plan check, "Move west" made and viewed,
// its spending changed while the base keeps its own, the cards and the comparison, make-plan and
// its undo, the viewed plan's results (the success rate against run_plan, one fan band a year, a
// future's story, the stress test and a backtest), a journal reading on plan versus actual, and
// the interview's figures filling the household form, on a new store.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { go, launchBrowser, makeHome, openPage, readyAddress, startMarlow, stopMarlow, waitFor } from './program.mjs';

const { env, remove } = makeHome('marlow-plans-');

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
const plansCard = () => page.locator('section[aria-label="Plans"]');
const card = (name) => page.locator('.plan-card', { has: page.locator('h3', { hasText: name }) });

test("the example household's plan check starts with the household", async () => {
  await go(page, 'Plan check');
  const first = page.locator('section[aria-label="Plan check"] .plan-gap').first();
  await first.waitFor();
  assert.equal(await first.getAttribute('data-gap'), 'household');
  assert.equal(await first.locator('a').textContent(), 'Retirement: People');
  assert.equal(await first.locator('a').getAttribute('href'), '#/retirement');
  // Keeping a value moves it after the values still assumed.
  const refine = page.locator('section[aria-label="Refine your plan"]');
  await refine.locator('tr[data-key="leftover"]').getByRole('button', { name: 'Keep' }).click();
  await refine.locator('tr[data-key="leftover"] td.status-kept').waitFor();
});

test('a new plan is made and viewed at once', async () => {
  await go(page, 'Plans');
  await plansCard().locator('.plan-summary').waitFor();
  await plansCard().locator('input[name="newPlan"]').fill('Move west');
  await plansCard().getByRole('button', { name: 'Make plan' }).click();
  await card('Move west').locator('text=Viewing').waitFor();
  assert.deepEqual(await invoke('viewed_plan'), { id: 1, name: 'Move west' });
  assert.equal(await plansCard().locator('select[name="viewedPlan"]').inputValue(), '1');
});

test('the viewed plan takes the change and the base keeps its own', async () => {
  await go(page, 'Retirement');
  const editor = page.locator('form[aria-label="Household"]');
  await editor.locator('input[name="spending"]').waitFor();
  assert.equal(await page.locator('select[name="viewedPlan"]').inputValue(), '1');
  await editor.locator('input[name="spending"]').fill('60,000');
  await editor.getByRole('button', { name: 'Save the household' }).click();
  await waitFor(async () => (await invoke('household')).spendingCents === 6_000_000, 'the plan to keep its spending');
  await invoke('set_active_plan', { plan: null });
  assert.equal((await invoke('household')).spendingCents, 9_000_000);
  await invoke('set_active_plan', { plan: 1 });

  await go(page, 'Plans');
  await card('Move west').locator('.plan-chance').waitFor();
  const base = await card('Base plan').locator('.plan-chance').textContent();
  const west = await card('Move west').locator('.plan-chance').textContent();
  assert.match(base, /^\d+%$/);
  assert.notEqual(base, west);
});

test('the comparison says how the plan differs', async () => {
  await card('Move west').locator('input[name="compare"]').check();
  await plansCard().getByRole('button', { name: 'Compare with the base plan' }).click();
  const compared = page.locator('section[aria-label="Comparison"]');
  await compared.locator('.compare-lines li', { hasText: 'Spending $60,000 a year (Base $90,000)' }).waitFor();
  assert.equal(await compared.locator('.compare-column').count(), 2);
  assert.equal(await compared.locator('svg g.series polyline').count(), 2);
});

test('make-plan, then its undo', async () => {
  await card('Move west').getByRole('button', { name: 'Make this the plan' }).click();
  await page.locator('.undo-bar', { hasText: 'Move west is now the plan.' }).waitFor();
  await invoke('set_active_plan', { plan: null });
  assert.equal((await invoke('household')).spendingCents, 6_000_000);
  await page.locator('.undo-bar').getByRole('button', { name: 'Undo' }).click();
  await page.locator('.undo-bar').waitFor({ state: 'detached' });
  assert.equal((await invoke('household')).spendingCents, 9_000_000);
  assert.equal(await invoke('undoable_plan'), null);
});

test('the plan file carries the base plan into a fresh store', async () => {
  await invoke('set_active_plan', { plan: 1 });
  const text = await invoke('export_plan_file');
  const base = JSON.parse(text).household;
  assert.equal(base.spendingCents, 9_000_000);
  const second = makeHome('marlow-plans-fresh-');
  const other = startMarlow(second.env);
  try {
    const { address: there } = await readyAddress(other);
    const fresh = await openPage(browser, there, problems);
    await go(fresh, 'Plans');
    await fresh
      .locator('input[name="planFile"]')
      .setInputFiles({ name: 'marlow-plan.json', mimeType: 'application/json', buffer: Buffer.from(text) });
    await fresh.locator('.plan-file-said', { hasText: 'Imported 1 people and 0 holdings into the base plan.' }).waitFor();
    const imported = await fresh.evaluate(() => window.__MARLOW__.invoke('household', {}));
    assert.deepEqual(imported, base);
    await fresh.close();
  } finally {
    await stopMarlow(other);
    second.remove();
  }
});

test("the viewed plan's results", async () => {
  await invoke('set_active_plan', { plan: null });
  await go(page, 'Plan results');
  const yours = page.locator('section[aria-label="Your plan"]');
  await yours.locator('input[name="planRuns"]').fill('300');
  await yours.getByRole('button', { name: 'Run the plan' }).click();
  const rate = page.locator('.success-rate');
  await rate.waitFor();
  const expected = await invoke('run_plan', { runs: 300 });
  assert.equal(await rate.textContent(), `${Math.round(expected.successRate * 100)}%`);
  assert.equal(await page.locator('svg polygon.fan-band').count(), expected.years.length);

  const futures = page.locator('section[aria-label="Simulated futures"]');
  await futures.getByRole('button').first().click();
  await futures.getByRole('button', { name: 'Open' }).first().click();
  await futures.locator('.future-detail .future-story li').first().waitFor();

  const stress = page.locator('section[aria-label="Stress test"]');
  await stress.getByRole('button').first().click();
  await waitFor(async () => (await stress.locator('.stress-rows li').count()) === 5, 'five stress paths');

  const history = page.locator('section[aria-label="History"]');
  await history.getByRole('button').first().click();
  await waitFor(async () => (await history.locator('svg rect, table tbody tr').count()) > 0, 'the backtest');
  assert.deepEqual(problems, []);
});

test('a journal reading shows on plan versus actual', async () => {
  const soon = new Date(Date.now() + 7 * 86_400_000).toISOString().slice(0, 10);
  await go(page, 'Progress');
  const journal = page.locator('section[aria-label="Journal"]');
  await journal.locator('input[name="journalDate"]').fill(soon);
  await journal.locator('input[name="journalSavings"]').fill('1,234.00');
  await journal.locator('input[name="journalNote"]').fill('<b>payday</b>');
  await journal.getByRole('button', { name: 'Add reading' }).click();
  const comparison = page.locator('section[aria-label="Plan versus actual"]');
  await comparison.locator('.check-ins li', { hasText: '$1,234.00 saved' }).waitFor();
  assert.equal(await comparison.locator('svg circle.check-in').count(), 1);
  // The note is shown as text.
  assert.match(await comparison.locator('.check-ins li').first().textContent(), /<b>payday<\/b>/);
  assert.deepEqual(problems, []);
});

test("the interview's figures from the books fill the household form, unsaved", async () => {
  await invoke('set_active_plan', { plan: null });
  const before = await invoke('household');
  await go(page, 'Retirement');
  const editor = page.locator('form[aria-label="Household"]');
  await editor.getByRole('button', { name: 'Fill in from your books' }).click();
  await editor.locator('.prefill-said', { hasText: 'Filled in from 0 accounts; no statements yet for spending.' }).waitFor();
  assert.equal(await editor.locator('input[name="cash"]').inputValue(), '0.00');
  assert.deepEqual(await invoke('household'), before);
  assert.deepEqual(problems, []);
});
