// Browser test of every screen over a year of a two-partner household's books, at 1280×800 and
// 1920×1080: starts `marlow` headless under a temporary HOME, fills the books (household_year.mjs),
// and walks each navigation group screen by screen. On every screen nothing runs past the main
// pane's width, days are written in one form, the navigation stays where it is while the screen
// scrolls, the next screen opens at its top, and every chart has a key, both axes named, labels along the bottom clear of each
// other and a value axis that takes in its values without running far past them. Then: the
// groups themselves, Home's links, the plan grid and Net worth at both sizes, the words a person
// reads, a search over 20,000 lines and the steps to put a backup back.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { fillHouseholdYear } from './household_year.mjs';
import { go, launchBrowser, makeHome, noRefusal, openScreen, readyAddress, refusal, startMarlow, stopMarlow, watchTexts } from './program.mjs';

const sizes = [
  [1280, 800],
  [1920, 1080],
];
const groupTitles = ['Books', 'Budgets and bills', 'Planning', 'Documents', 'Household', 'Assistants and AI', 'Settings'];

const { home, env, remove } = makeHome('marlow-year-');
let marlow;
let origin;
let address;
let browser;

before(async () => {
  marlow = startMarlow(env);
  ({ origin, address } = await readyAddress(marlow));
  browser = await launchBrowser();
  const page = await browser.newPage();
  await page.goto(address);
  await page.locator('.brand').waitFor();
  await fillHouseholdYear(page);
  await page.close();
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  remove();
});

async function openAt(width, height, screen = 'home') {
  const page = await browser.newPage({ viewport: { width, height } });
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.goto(address);
  await page.locator('.brand').waitFor();
  if (screen !== 'home') await page.goto(`${origin}#/${screen}`);
  page.problems = problems;
  return page;
}

// Waits for the screen titled `title` to have drawn what it loads.
async function settled(page, title) {
  await page.locator('main h1', { hasText: new RegExp(`^${title}$`) }).waitFor();
  await page.waitForFunction(() => ![...document.querySelectorAll('main p')].some((p) => p.textContent === 'Loading…'));
}

// What is wrong with the screen as drawn: its width, and each of its charts.
function screenProblems(page) {
  return page.evaluate(() => {
    const found = [];
    const main = document.querySelector('main.screen');
    if (main.scrollWidth > main.clientWidth) found.push(`the screen runs ${main.scrollWidth - main.clientWidth} px past its width`);
    // Days in one form: the program's "2026-10-05", never the browser's own day fields beside it.
    if (main.querySelector('input[type="date"]')) found.push("a day field in the browser's own form");
    if (/\b\d{1,2}\/\d{1,2}\/\d{4}\b/.test(main.textContent)) found.push('a day written as month/day/year');
    for (const svg of main.querySelectorAll('figure.chart svg[role="img"]')) {
      const name = svg.getAttribute('aria-label');
      const figure = svg.closest('figure');
      if (figure.querySelectorAll('.legend .key').length === 0) found.push(`${name}: no key`);
      const titles = [...svg.querySelectorAll('.axis-title')].map((t) => t.textContent.trim()).filter((t) => t !== '');
      if (titles.length !== 2) found.push(`${name}: ${titles.length} of its axes named`);
      if (svg.getBoundingClientRect().right > figure.getBoundingClientRect().right + 1) found.push(`${name}: wider than its place`);
      const labels = [...svg.querySelectorAll('text.period')].map((t) => t.getBoundingClientRect());
      for (let i = 1; i < labels.length; i++)
        if (labels[i].left < labels[i - 1].right) found.push(`${name}: labels ${i} and ${i + 1} along the bottom overlap`);
      const ticks = svg.querySelectorAll('text.value').length;
      if (ticks < 2) found.push(`${name}: ${ticks} values on its axis`);
      if (svg.dataset.low === undefined) continue;
      const [low, high, axisLow, axisHigh] = ['low', 'high', 'axisLow', 'axisHigh'].map((key) => Number(svg.dataset[key]));
      const step = (axisHigh - axisLow) / Math.max(1, ticks - 1);
      if (axisLow > low || axisHigh < high) found.push(`${name}: its axis ${axisLow}..${axisHigh} leaves out values ${low}..${high}`);
      if (axisLow < 0 && low >= 0) found.push(`${name}: its axis runs to ${axisLow} with nothing below zero`);
      if (axisLow < 0 && low - axisLow >= step) found.push(`${name}: its axis runs a step or more below ${low}`);
      if (axisHigh > 0 && high <= 0) found.push(`${name}: its axis runs to ${axisHigh} with nothing above zero`);
      if (axisHigh > 0 && axisHigh - high >= step) found.push(`${name}: its axis runs a step or more above ${high}`);
    }
    return found;
  });
}

// The frame's own promises: the page itself never scrolls, the navigation stays under the bar.
function frameProblems(page) {
  return page.evaluate(() => {
    const found = [];
    const main = document.querySelector('main.screen');
    main.scrollTo(0, main.scrollHeight);
    if (document.scrollingElement.scrollTop !== 0 || document.documentElement.scrollHeight > innerHeight) found.push('the page itself scrolls');
    const nav = document.querySelector('nav.nav').getBoundingClientRect();
    const bar = document.querySelector('header.bar').getBoundingClientRect();
    if (Math.abs(nav.top - bar.bottom) > 1 || nav.bottom > innerHeight + 1) found.push('the navigation left the view');
    return found;
  });
}

// The screen opened at its top: its title in view, the pane scrolled to its start.
function openedAtTop(page) {
  return page.evaluate(() => {
    const main = document.querySelector('main.screen');
    const title = main.querySelector('h1').getBoundingClientRect();
    return main.scrollTop === 0 && title.top >= main.getBoundingClientRect().top && title.bottom <= innerHeight;
  });
}

async function itemsOf(page, group) {
  return page.locator(`nav .nav-group[data-group] .nav-group-items[aria-label="${group}"] .nav-item`).allTextContents();
}

describe('every screen, group by group', { concurrency: 4 }, () => {
  for (const [width, height] of sizes) {
    for (const group of groupTitles) {
      test(`at ${width}x${height} the ${group} screens fit, keep the navigation in view and chart their figures readably`, async () => {
        const page = await openAt(width, height);
        // Start from a long screen scrolled to its end, so each screen shows where it opens.
        await go(page, 'Cash flow');
        await settled(page, 'Cash flow');
        assert.deepEqual(await frameProblems(page), []);
        const found = [];
        for (const title of await itemsOf(page, group)) {
          await go(page, title);
          await settled(page, title);
          if (!(await openedAtTop(page))) found.push(`${title}: did not open at its top`);
          for (const problem of await screenProblems(page)) found.push(`${title}: ${problem}`);
          for (const problem of await frameProblems(page)) found.push(`${title}: ${problem}`);
        }
        assert.deepEqual(found, []);
        assert.deepEqual(page.problems, []);
        await page.close();
      });
    }
  }
});

test('the screens sit in seven groups under Home, and Connections points into Settings', async () => {
  const page = await openAt(1280, 800);
  assert.deepEqual(await page.locator('nav .nav-group-head').allTextContents(), groupTitles);
  // Only the current screen's group is open: Home is in none, so all are closed.
  assert.equal(await page.locator('nav .nav-group-head[aria-expanded="true"]').count(), 0);
  assert.equal(await page.locator('nav > .nav-item').textContent(), 'Home');
  const placed = [];
  for (const group of groupTitles) placed.push(...(await itemsOf(page, group)));
  assert.equal(placed.length, new Set(placed).size, 'a screen is in two groups');
  assert.equal(placed.length + 1, await page.locator('nav .nav-item').count());
  for (const [group, member] of [
    ['Books', 'Transactions'],
    ['Budgets and bills', 'Bills'],
    ['Planning', 'Retirement'],
    ['Documents', 'Scan'],
    ['Household', 'Mine, yours, ours'],
    ['Assistants and AI', 'Ask'],
    ['Settings', 'Backups'],
  ])
    assert.ok((await itemsOf(page, group)).includes(member), `${member} is not under ${group}`);

  await go(page, 'Connections');
  await settled(page, 'Connections');
  const text = await page.locator('main').textContent();
  // Which connections are listed depends on the addresses the build carries; each that points
  // into Settings names a screen there.
  const named = [...text.matchAll(/in Settings, (\w+)/g)].map((m) => m[1]);
  assert.ok(named.length > 0, `no connection points into Settings: ${text}`);
  const settings = await itemsOf(page, 'Settings');
  for (const name of named) assert.ok(settings.includes(name), `Connections names Settings, ${name}, which is not there`);
  // A group opened stays open beside the current one; a click closes it again.
  await page.locator('nav .nav-group[data-group="planning"] .nav-group-head').click();
  await page.locator('nav .nav-item', { hasText: 'Taxes' }).waitFor();
  await page.locator('nav .nav-group[data-group="planning"] .nav-group-head').click();
  await page.locator('nav .nav-item', { hasText: 'Taxes' }).waitFor({ state: 'hidden' });
  await page.close();
});

test("Home's getting-started steps each link to the screen where the step is done", async () => {
  const page = await openAt(1280, 800);
  const steps = page.locator('section[aria-label="Getting started"] .step');
  await steps.first().waitFor();
  assert.doesNotMatch(await page.locator('section[aria-label="Getting started"]').textContent(), /isn't in Marlow/);
  for (const [step, title] of [
    ['import', 'Import'],
    ['categories', 'Transactions'],
    ['household', 'Retirement'],
    ['budget', 'Budgets'],
    ['goal', 'Goals'],
  ]) {
    await go(page, 'Home');
    await page.locator(`.step[data-step="${step}"] a`).click();
    await page.locator('main h1', { hasText: new RegExp(`^${title}$`) }).waitFor();
    assert.equal(await page.locator('nav .nav-item[aria-current="page"]').textContent(), title);
  }
  await page.close();
});

for (const [width, height] of sizes) {
  test(`at ${width}x${height} the budget plan grid stays in its card with its kinds in words, and Net worth uses the width`, async () => {
    const page = await openAt(width, height, 'budgets');
    await settled(page, 'Budgets');
    await page.locator('nav[aria-label="Budget views"] button', { hasText: 'Plan' }).click();
    const grid = page.locator('table[aria-label="Plan grid"]');
    await grid.locator('tbody tr').first().waitFor();
    const card = await page.locator('section[aria-label="Budget plan"]').boundingBox();
    const scroller = await page.locator('section[aria-label="Budget plan"] .scroll').boundingBox();
    assert.ok(scroller.x + scroller.width <= card.x + card.width, 'the grid runs out of its card');
    const months = grid.locator('thead th:has(input)');
    assert.equal(await months.count(), 12);
    // At 1280 the first half year shows whole; at 1920 every month does.
    const shown = width === 1280 ? 6 : 12;
    const last = await months.nth(shown - 1).boundingBox();
    assert.ok(last.x + last.width <= scroller.x + scroller.width + 1, `month ${shown} is cut off at ${width}`);
    const kinds = await grid.locator('tbody th .kind').allTextContents();
    assert.ok(kinds.includes('Non-monthly') && kinds.includes('Fixed') && kinds.includes('Income'), kinds.join(', '));
    assert.deepEqual(kinds.filter((kind) => /^[a-z]|[a-z][A-Z]/.test(kind)), []);
    assert.deepEqual(await screenProblems(page), []);

    await go(page, 'Net worth');
    await settled(page, 'Net worth');
    const stacked = page.locator('svg[aria-label="Assets and debts by class"]');
    await stacked.waitFor();
    const pane = await page.locator('main.screen').boundingBox();
    const chart = await stacked.boundingBox();
    assert.ok(chart.width >= pane.width * 0.7, `the chart is ${chart.width} px of a ${pane.width} px pane`);
    for (const select of await page.locator('section[aria-label="Net worth over time"] .filters select').all())
      assert.ok((await select.boundingBox()).width < 360, 'a choice stretches across the screen');
    assert.deepEqual(await page.locator('figure:has(svg[aria-label="Assets and debts by class"]) .legend .key').allTextContents(), ['Cash', 'Loans and other debts', 'Net worth']);
    assert.equal(await page.locator('.account-lines li[data-account="Joint Checking"] .quiet').first().textContent(), 'Checking');
    assert.deepEqual(await screenProblems(page), []);
    await page.close();
  });
}

test('the simulated futures and the replays of history are charted with their keys and axes', async () => {
  const page = await openAt(1920, 1080, 'retirement');
  await settled(page, 'Retirement');
  const form = page.locator('section[aria-label="Quick plan"]');
  for (const [name, value] of Object.entries({ currentYear: '2026', age: '45', retireAge: '65', spending: '60,000', taxable: '900,000', runs: '200' }))
    await form.locator(`input[name="${name}"]`).fill(value);
  await form.locator('select[name="state"]').selectOption({ label: 'Texas' });
  await form.locator('button[type="submit"]').click();
  await page.locator('svg[aria-label="Savings across simulated futures"]').waitFor();
  await page.locator('svg[aria-label="Final balances"]').waitFor();
  assert.deepEqual(await page.locator('figure:has(svg[aria-label="Savings across simulated futures"]) .axis-title').allTextContents(), ['Age', 'Savings']);
  assert.deepEqual(await screenProblems(page), []);

  // The household's own plan: its futures by outcome and its replay over market history.
  await go(page, 'Plan results');
  await settled(page, 'Plan results');
  await page.getByRole('button', { name: 'Show the futures' }).click();
  await page.locator('svg[aria-label="Futures by outcome"]').waitFor();
  await page.getByRole('button', { name: 'Replay history' }).click();
  await page.locator('svg[aria-label="Final balance by start year"]').waitFor();
  assert.deepEqual(await screenProblems(page), []);
  await page.close();
});

test('a person reads money, names and words, not the program’s codes', async () => {
  const page = await openAt(1280, 800, 'transactions');
  await settled(page, 'Transactions');
  // A split that does not add up is told in money.
  await page.locator('.vrow .line-button', { hasText: 'SAFEWAY' }).first().click();
  const panel = page.getByRole('complementary', { name: 'Line' });
  const split = panel.getByRole('form', { name: 'Split' });
  await split.getByLabel('Part 1 amount').fill('1.00');
  await split.getByLabel('Part 2 category').fill('Household');
  await split.getByLabel('Part 2 amount').fill('2.00');
  await split.getByRole('button', { name: 'Save split' }).click();
  assert.match(await refusal(page), /^The parts add up to -\$3\.00 but the line is -\$\d{1,3}\.\d\d\.$/);

  // The household's state is picked by name from the 51 jurisdictions.
  await go(page, 'Retirement');
  const people = page.locator('main').getByRole('combobox', { name: 'State' }).first();
  await people.waitFor();
  const names = await people.locator('option').allTextContents();
  assert.ok(names.includes('California') && names.includes('District of Columbia'));
  assert.equal(names.filter((name) => /^[A-Z]{2}$/.test(name)).length, 0);
  assert.equal(await page.locator('main input[name="state"]').count(), 0);

  // The survivor cases speak of "you" in the right grammar, the filing status in words.
  await go(page, 'Survivor');
  await settled(page, 'Survivor');
  const cases = page.locator('table.survivor-cases');
  await cases.locator('th.survivor-case').first().waitFor();
  assert.ok((await cases.locator('th.survivor-case').allTextContents()).includes('If you die at 85'));
  assert.doesNotMatch(await cases.textContent(), /You dies|If Your|married_joint/);

  // About's rating: each box sits right beside its words.
  await go(page, 'About');
  const stars = page.locator('fieldset.stars label');
  await stars.first().waitFor();
  for (const label of await stars.all()) {
    const box = await label.locator('input').boundingBox();
    const whole = await label.boundingBox();
    assert.ok(whole.width - box.width < 90 && whole.height < 40, `a rating's box stands apart from its words (${whole.width}×${whole.height})`);
  }
  await noRefusal(page);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the Backups page tells how to put a copy back by hand while Marlow is closed', async () => {
  const page = await openAt(1280, 800, 'backups');
  await settled(page, 'Backups');
  const steps = page.locator('section[aria-label="Putting a copy back"]');
  await steps.waitFor();
  const data = path.join(home, '.local', 'share', 'app.marlow.desktop');
  assert.equal(await steps.locator('.data-folder').textContent(), data);
  assert.equal(await steps.locator('.backup-folder').textContent(), path.join(data, 'Backups'));
  const told = (await steps.locator('ol li').allTextContents()).join(' ');
  for (const words of ['Quit Marlow', 'marlow.db-wal', 'rename it marlow.db', 'Start Marlow again'])
    assert.ok(told.includes(words), `the steps leave out "${words}"`);
  await page.close();
});

test('a search over 20,000 lines says it is searching until the answer is in, never counting the newest 500', async () => {
  const screen = await openScreen('marlow-search-', 'Transactions');
  try {
    const { page } = screen;
    await page.evaluate(async () => {
      // The screen opens on the last three months: every line falls in them.
      const pad = (n) => String(n).padStart(2, '0');
      const now = new Date();
      const rows = ['Date,Description,Amount'];
      for (let i = 0; i < 20_000; i++) {
        const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - (i % 60));
        const day = `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
        rows.push(`${day},${i % 97 === 0 ? 'HARBOR FREIGHT TOOLS' : `STORE ${i}`},-${(i % 400) + 1}.25`);
      }
      const bytes = [...new TextEncoder().encode(rows.join('\n') + '\n')];
      await window.__MARLOW__.invoke('import_file', { name: 'long.csv', bytes, account: 'Long checking', kind: 'checking' });
    });
    await page.reload();
    await go(page, 'Transactions');
    await page.locator('.count', { hasText: 'the newest 500' }).waitFor();
    const counts = await watchTexts(page, '.count');
    await page.locator('input[name="search"]').fill('harbor freight');
    const answer = page.locator('.count', { hasText: /lines match\.$/ });
    await answer.waitFor();
    assert.equal(await answer.textContent(), '207 of 20000 lines match.');
    const seen = await counts.seen();
    assert.ok(seen.some((text) => text.startsWith('Searching every line')), `no sign of searching in ${JSON.stringify(seen)}`);
    assert.deepEqual(seen.filter((text) => / of 500 lines match/.test(text)), []);
    assert.deepEqual(screen.problems, []);
  } finally {
    await screen.close();
  }
});
