// Browser test of the Retirement page: starts `marlow` headless under a temporary HOME, runs the
// quick plan of one person and checks the result against the command's own reply (the chance of
// success, one band of the fan per year, the yearly table), then a retirement age below the
// current age, and a retired couple's pensions entered in the household form and planned, with a
// simulated future of their plan.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { go, launchBrowser, makeHome, readyAddress, startMarlow, stopMarlow } from './program.mjs';

const { env, remove } = makeHome('marlow-retirement-');

let marlow;
let browser;
let page;
const problems = [];

before(async () => {
  marlow = startMarlow(env);
  const { address } = await readyAddress(marlow);
  browser = await launchBrowser();
  page = await browser.newPage();
  // Waits end when what they wait for appears; the room is for a loaded machine.
  page.setDefaultTimeout(90_000);
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.goto(address);
  await go(page, 'Retirement');
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  remove();
});

const form = () => page.locator('section[aria-label="Quick plan"]');

const plan = {
  currentYear: '2026',
  age: '45',
  retireAge: '65',
  salary: '150,000',
  contribution: '20,000',
  spending: '80,000',
  cash: '20,000',
  taxable: '200,000',
  traditional: '400,000',
  roth: '50,000',
  socialSecurity: '30,000',
  runs: '500',
};

async function fill(values) {
  for (const [name, value] of Object.entries(values)) {
    await form().locator(`input[name="${name}"]`).fill(value);
  }
  await form().locator('select[name="filing"]').selectOption('single');
  await form().locator('select[name="state"]').selectOption({ label: 'California' });
  await form().locator('button[type="submit"]').click();
}

// The command's reply to the same request, asked from the page with its own access token.
function reply(req) {
  return page.evaluate(async (req) => {
    const response = await fetch('/ipc/quick_plan', {
      method: 'POST',
      headers: { Authorization: `Bearer ${sessionStorage.getItem('marlow.token')}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ req }),
    });
    return (await response.json()).value;
  }, req);
}

test('the quick plan shows the chance of success, the fan and the yearly table', async () => {
  await fill(plan);
  const rate = page.locator('.success-rate');
  await rate.waitFor();
  const expected = await reply({
    currentYear: 2026,
    age: 45,
    retireAge: 65,
    filing: 'single',
    state: 'CA',
    salaryCents: 15000000,
    contributionCents: 2000000,
    spendingCents: 8000000,
    cashCents: 2000000,
    taxableCents: 20000000,
    traditionalCents: 40000000,
    rothCents: 5000000,
    ssAnnualCents: 3000000,
    runs: 500,
  });
  assert.equal(await rate.textContent(), `${Math.round(expected.successRate * 100)}%`);
  assert.equal(expected.years.length, 51);
  assert.equal(await page.locator('svg polygon.fan-band').count(), expected.years.length);
  assert.equal(await page.locator('.fan-table tbody tr').count(), expected.years.length);
  assert.equal(await page.locator('.milestone-mark').count(), expected.milestones.length);
  const alerts = await page.locator('.alerts .alert').allTextContents();
  assert.deepEqual(alerts, expected.alerts.map((a) => a.message));
  assert.equal(await page.locator('.histogram-table tbody tr').count(), 10);
  const firstYear = page.locator('[aria-label="Years of the plan"] .vrow').first();
  assert.match(await firstYear.textContent(), /^202645/);
  // The band is drawn in its own shade, and the table beside the fan scrolls within its box: a
  // rule left open earlier in the stylesheet would swallow both.
  const band = await page.locator('svg polygon.fan-band').first().evaluate((e) => getComputedStyle(e).fill);
  assert.notEqual(band, 'rgb(0, 0, 0)');
  assert.equal(await page.locator('.side-table').first().evaluate((e) => getComputedStyle(e).maxHeight), '320px');
  assert.deepEqual(problems, []);
});

test('a retirement age below the current age is refused with the engine message', async () => {
  await fill({ ...plan, age: '60', retireAge: '55' });
  const refusal = form().locator('.refusal');
  await refusal.waitFor();
  assert.equal(await refusal.textContent(), 'Retirement age must be at or after your current age.');
  assert.equal(await page.locator('.plan-result').count(), 0);
  assert.deepEqual(problems, []);
});

test("a retired couple's pensions, entered as pensions, are their income in the plan's first year", async () => {
  const editor = page.locator('form[aria-label="Household"]');
  const field = (name) => editor.locator(`[name="${name}"]`);
  await go(page, 'Retirement');
  // Both 67 this whole year, and retired: their retirement age is their age today.
  const born = `${new Date().getFullYear() - 67}-01-01`;
  await field('person-0-name').fill('Ann');
  await field('person-0-birth').fill(born);
  await field('person-0-retire').fill('67');
  await editor.getByRole('button', { name: 'Add a person' }).click();
  await field('person-1-name').fill('Sam');
  await field('person-1-birth').fill(born);
  await field('person-1-retire').fill('67');
  assert.equal(await field('person-1-retire').getAttribute('aria-describedby'), 'person-1-retire-hint');
  assert.equal(await editor.locator('#person-1-retire-hint').textContent(), 'Already retired? Enter your age today.');

  await field('stream-0-label').fill('State pension');
  await field('stream-0-amount').fill('34,950');
  await field('stream-0-kind').selectOption({ label: 'Government pension' });
  await editor.getByRole('button', { name: 'Add income' }).click();
  await field('stream-1-label').fill('Company pension');
  await field('stream-1-person').selectOption({ label: 'Sam' });
  await field('stream-1-amount').fill('17,834.40');
  await field('stream-1-kind').selectOption({ label: 'Pension' });
  // Saving from pay is for wages: the example's saving stays stored, but a pension shows none.
  assert.equal(await field('stream-0-saving').count(), 0);
  assert.equal(await field('stream-1-saving').count(), 0);
  assert.equal(await editor.getByText('Pre-tax saving a year').count(), 0);
  await editor.getByRole('button', { name: 'Save the household' }).click();
  await editor.locator('.household-notice').waitFor();

  const invoke = (name, args = {}) => page.evaluate(({ name, args }) => window.__MARLOW__.invoke(name, args), { name, args });
  const saved = await invoke('household');
  assert.deepEqual(
    saved.streams.map((s) => [s.label, s.person, s.annualCents, s.kind]),
    [
      ['State pension', 0, 3495000, 'public_pension'],
      ['Company pension', 1, 1783440, 'pension'],
    ],
  );
  // The stored household read back into the form shows each kind.
  await page.reload();
  await go(page, 'Retirement');
  assert.equal(await field('stream-0-kind').inputValue(), 'public_pension');
  assert.equal(await field('stream-1-kind').inputValue(), 'pension');

  await go(page, 'Plan results');
  const yours = page.locator('section[aria-label="Your plan"]');
  await yours.locator('input[name="planRuns"]').fill('200');
  await yours.getByRole('button', { name: 'Run the plan' }).click();
  const firstYear = page.locator('[aria-label="Years of the plan"] .vrow').first();
  await firstYear.waitFor();
  const heads = await page.locator('.plan-year-head span').allTextContents();
  const cells = await firstYear.locator('.plan-year-row span').allTextContents();
  const shown = Object.fromEntries(heads.map((head, i) => [head, cells[i]]));
  assert.equal(shown.Year, String(new Date().getFullYear()));
  assert.equal(shown.Age, '67');
  // Pensions are not pay for work, so Earned stays $0; they show in the year's cash: what is
  // spent and taxed beyond Social Security and the withdrawals is what the pensions paid.
  const dollars = (text) => Number(text.replace(/[$,]/g, ''));
  const pensions = dollars(shown.Spending) + dollars(shown.Taxes) - dollars(shown['Social Security']) - dollars(shown.Withdrawals);
  assert.ok(Math.abs(pensions - 52_784) <= 3, `the first year ${JSON.stringify(shown)} pays ${pensions} beyond Social Security and withdrawals`);
  assert.notEqual(shown.Taxes, '$0');
  const expected = (await invoke('run_plan', { runs: 200 })).years[0];
  assert.ok(expected.agiCents >= 5_278_440, `the first year's AGI is ${expected.agiCents} cents`);

  // A simulated future's column of earned income and Social Security is named for what it counts:
  // beside the pensions' spending it is no income of the couple's.
  const futures = page.locator('section[aria-label="Simulated futures"]');
  await futures.getByRole('button', { name: 'Show the futures' }).click();
  await futures.getByRole('button', { name: 'Open' }).first().click();
  const years = futures.locator('table.future-years');
  await years.locator('tbody tr').first().waitFor();
  const futureHeads = await years.locator('thead th').allTextContents();
  assert.equal(futureHeads.includes('Income'), false, futureHeads.join(', '));
  const column = futureHeads.indexOf('Earned and Social Security');
  assert.ok(column >= 0, futureHeads.join(', '));
  const trial = Number(await futures.locator('.future-detail').getAttribute('data-trial'));
  const list = await invoke('simulated_futures', { runs: null, seed: null });
  const detail = await invoke('simulated_future', { runs: list.runs, seed: list.seed, trial });
  const shownDollars = (cents) => `$${Math.round(cents / 100).toLocaleString('en-US')}`;
  assert.equal(await years.locator('tbody tr').first().locator('td').nth(column).textContent(), shownDollars(detail.rows[0].incomeCents));
  assert.deepEqual(problems, []);
});
