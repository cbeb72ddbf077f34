// Browser test of the screens' layout at the window's first size (1280×820) and at its smallest
// (960×640): starts `marlow` headless under a temporary HOME, fills the books with long names,
// and checks by the boxes the page draws that every column of the lists stays readable with the
// line's panel open, that headings stand over their columns, that a message does not push the
// page down, that the rules' buttons keep to one line, that the navigation's headings and the
// plan's year table keep to their boxes (the table's scroll bars in view), that fields hold what
// they are there to hold, and that each owner's budgets on mine, yours and ours keep inside the
// owner's card (or say there are none). A screenshot of each screen is kept in
// MARLOW_SCREENSHOTS (default: "screenshots" here) to look at.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser, makeHome, readyAddress, startMarlow, stopMarlow } from './program.mjs';

const { env, remove } = makeHome('marlow-layout-');
const shots = process.env.MARLOW_SCREENSHOTS ?? path.join(process.cwd(), 'screenshots');

let marlow;
let origin;
let address;
let browser;

before(async () => {
  marlow = startMarlow(env);
  ({ origin, address } = await readyAddress(marlow));
  browser = await launchBrowser();
  mkdirSync(shots, { recursive: true });
  const page = await browser.newPage();
  await page.goto(address);
  await page.locator('.brand').waitFor();
  await page.evaluate(async () => {
    const invoke = window.__MARLOW__.invoke;
    const accountId = await invoke('add_manual_account', { name: 'Everyday joint checking', kind: 'Checking', balanceCents: 100000 });
    const pad = (n) => String(n).padStart(2, '0');
    const now = new Date();
    const names = ['Fennimore & Daughters Hardware and Garden', 'Northwind Traders Payroll', 'Corner Bakery Cafe', 'AMZN Mktp US*2K4', 'AMAZON MKTPL'];
    for (let i = 0; i < 24; i++) {
      const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - i);
      const day = `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
      const category = i % 3 === 0 ? 'Home improvement' : undefined;
      await invoke('add_transaction', { accountId, day, cents: -(1000 + i * 137), payee: names[i % names.length], note: '', ...(category ? { category } : {}) });
    }
    const lines = await invoke('transactions', { from: '1900-01-01', to: '2200-01-01', onlyUncategorized: false });
    await invoke('delete_transactions', { ids: [lines[4].id] });
    await invoke('save_smart_rule', {
      rule: { id: 0, name: 'Weekend bakery treats for the whole family', enabled: true, when: { merchant: { how: 'contains', text: 'bakery' } }, then: { category: 'Treats' } },
    });
  });
  await page.close();
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  remove();
});

const box = (locator) => locator.boundingBox();

// Left edges within a pixel.
function sameLeft(a, b, what) {
  assert.ok(Math.abs(a.x - b.x) <= 1, `${what}: heading at ${a.x}, its cells at ${b.x}`);
}

for (const [width, height] of [
  [1280, 820],
  [960, 640],
]) {
  const size = `${width}x${height}`;

  const openAt = async (screen) => {
    const page = await browser.newPage({ viewport: { width, height } });
    await page.goto(address);
    await page.locator('.brand').waitFor();
    await page.goto(`${origin}#/${screen}`);
    return page;
  };

  test(`at ${size} every column of the lines stays readable beside the open line`, async () => {
    const page = await openAt('transactions');
    await page.locator('.vrow .line-button').nth(1).click();
    const panel = page.getByRole('complementary', { name: 'Line' });
    await panel.waitFor();
    await page.screenshot({ path: path.join(shots, `transactions-panel-${size}.png`) });

    const lines = await box(page.getByRole('region', { name: 'Lines' }));
    const side = await box(panel);
    assert.ok(lines.x + lines.width <= side.x, `the lines (to ${lines.x + lines.width}) run under the panel (from ${side.x})`);
    for (const column of ['day', 'payee', 'account', 'category', 'num']) {
      const head = await box(page.locator(`.line-head > .${column}`));
      const cell = await box(page.locator(`.vrow .line-button > .${column}`).first());
      sameLeft(head, cell, column);
      assert.ok(head.x + head.width <= side.x, `the ${column} heading runs under the panel`);
      assert.ok(cell.width >= (column === 'payee' ? 160 : 70), `the ${column} column is ${cell.width} px wide`);
    }
    // Every row's amount ends inside the list.
    const amount = await box(page.locator('.vrow .line-button > .num .amount').first());
    assert.ok(amount.x + amount.width <= lines.x + lines.width, 'an amount runs out of the list');
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), true, 'the page scrolls sideways');
    await page.close();
  });

  test(`at ${size} the lines and Recently deleted have their headings over their cells`, async () => {
    const page = await openAt('transactions');
    await page.locator('.vrow').first().waitFor();
    await page.screenshot({ path: path.join(shots, `transactions-${size}.png`) });
    for (const column of ['day', 'payee', 'account', 'category', 'num']) {
      sameLeft(await box(page.locator(`.line-head > .${column}`)), await box(page.locator(`.vrow .line-button > .${column}`).first()), column);
    }
    await page.getByRole('button', { name: 'Recently deleted' }).click();
    const trash = page.getByRole('region', { name: 'Recently deleted' });
    await trash.locator('tbody tr').first().waitFor();
    await page.screenshot({ path: path.join(shots, `recently-deleted-${size}.png`) });
    const heads = trash.locator('thead th');
    const cells = trash.locator('tbody tr').first().locator('td');
    for (let i = 0; i < (await heads.count()); i++) sameLeft(await box(heads.nth(i)), await box(cells.nth(i)), `column ${i + 1}`);
    await page.close();
  });

  test(`at ${size} a message lies over the page instead of pushing it down`, async () => {
    const page = await openAt('transactions');
    const title = page.locator('h1');
    await page.locator('.vrow').first().waitFor();
    const before = await box(title);
    await page.locator('input[name=from]').fill('2026-02-30');
    await page.locator('input[name=from]').press('Enter');
    await page.locator('.errors .error-text', { hasText: 'Enter a day like 2026-10-05.' }).waitFor();
    await page.screenshot({ path: path.join(shots, `message-${size}.png`) });
    assert.deepEqual(await box(title), before);
    const shown = await box(page.locator('.errors'));
    assert.ok(shown.x + shown.width <= width, 'the message runs out of the window');
    await page.close();
  });

  test(`at ${size} a rule's buttons keep to one line inside its card`, async () => {
    const page = await openAt('rules');
    const rule = page.locator('.rule').first();
    await rule.waitFor();
    await page.screenshot({ path: path.join(shots, `rules-${size}.png`) });
    const edit = await box(rule.getByRole('button', { name: 'Edit' }));
    const remove = await box(rule.getByRole('button', { name: 'Delete' }));
    const card = await box(rule);
    assert.equal(remove.y, edit.y, 'Delete sits below the other buttons');
    assert.ok(remove.height <= edit.height + 1, 'Delete wraps');
    assert.ok(remove.x + remove.width <= card.x + card.width, 'Delete runs out of its card');
    await page.close();
  });

  test(`at ${size} an account's settings stay inside its row`, async () => {
    const page = await openAt('accounts');
    const row = page.locator('tr[data-account]').first();
    await row.waitFor();
    await page.screenshot({ path: path.join(shots, `accounts-${size}.png`) });
    const balance = await box(row.locator('.balance'));
    const settings = row.locator('.setting');
    for (let i = 0; i < (await settings.count()); i++) {
      const setting = await box(settings.nth(i));
      assert.ok(setting.x + setting.width <= balance.x, `setting ${i + 1} runs into the balance`);
    }
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), true, 'the page scrolls sideways');
    await page.close();
  });

  test(`at ${size} the navigation's group headings keep inside it, each a space after its arrow`, async () => {
    const page = await openAt('home');
    await page.locator('nav .nav-group-head').first().waitFor();
    // Every group open, as a person who has looked at each leaves it.
    for (const head of await page.locator('nav .nav-group-head').all()) if ((await head.getAttribute('aria-expanded')) === 'false') await head.click();
    await page.screenshot({ path: path.join(shots, `navigation-${size}.png`) });
    const { nav, heads } = await page.evaluate(() => {
      const nav = document.querySelector('nav.nav');
      const heads = [...nav.querySelectorAll('.nav-group-head')].map((head) => {
        const style = getComputedStyle(head);
        const box = head.getBoundingClientRect();
        const name = head.querySelector('.nav-group-name').getBoundingClientRect();
        return {
          text: head.textContent,
          cut: head.scrollWidth - head.clientWidth,
          afterArrow: name.left - box.left - parseFloat(style.paddingLeft),
          arrow: parseFloat(style.fontSize) * 1.1,
          past: name.right - (box.right - parseFloat(style.paddingRight)),
        };
      });
      return { nav: nav.scrollWidth - nav.clientWidth, heads };
    });
    assert.ok(nav <= 0, `the navigation scrolls sideways by ${nav} px`);
    for (const head of heads) {
      assert.ok(head.cut <= 0 && head.past <= 0.5, `"${head.text}" runs ${Math.max(head.cut, head.past)} px past its heading`);
      assert.ok(head.afterArrow >= head.arrow - 0.5, `"${head.text}" starts ${head.afterArrow} px after its arrow`);
    }
    await page.close();
  });

  test(`at ${size} the plan's year table scrolls sideways in its card alone, each heading over its column`, async () => {
    const page = await openAt('retirement');
    const form = page.locator('section[aria-label="Quick plan"]');
    const plan = { currentYear: '2026', age: '45', retireAge: '65', salary: '150,000', contribution: '20,000', spending: '80,000', cash: '20,000', taxable: '200,000', traditional: '400,000', roth: '50,000', socialSecurity: '30,000', runs: '100' };
    for (const [name, value] of Object.entries(plan)) await form.locator(`input[name="${name}"]`).fill(value);
    await form.locator('select[name="filing"]').selectOption('single');
    await form.locator('select[name="state"]').selectOption({ label: 'California' });
    await form.locator('button[type="submit"]').click();
    await page.locator('[aria-label="Years of the plan"] .vrow').first().waitFor();
    await page.locator('.plan-years').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(shots, `plan-years-${size}.png`) });
    const { inner, heads, cells } = await page.evaluate(() => {
      const list = document.querySelector('.plan-years .vlist');
      const lefts = (elements) => [...elements].map((e) => e.getBoundingClientRect().left);
      return {
        inner: list.scrollWidth - list.clientWidth,
        heads: lefts(document.querySelectorAll('.plan-year-head > span')),
        cells: lefts(document.querySelector('.plan-years .plan-year-row').children),
      };
    });
    assert.ok(inner <= 0, `the list of years scrolls sideways inside its box by ${inner} px`);
    assert.equal(heads.length, cells.length);
    heads.forEach((left, i) => sameLeft({ x: left }, { x: cells[i] }, `column ${i + 1}`));

    // Whatever scrolls the years down keeps its scroll bar where it can be seen: its right edge
    // within every box around it that cuts what runs past its side.
    const bars = await page.evaluate(() =>
      [document.querySelector('.plan-years'), ...document.querySelectorAll('.plan-years *')]
        .filter((e) => ['auto', 'scroll'].includes(getComputedStyle(e).overflowY) && e.scrollHeight > e.clientHeight)
        .map((e) => {
          const right = e.getBoundingClientRect().right;
          const cuts = [];
          for (let around = e.parentElement; around; around = around.parentElement) {
            if (getComputedStyle(around).overflowX === 'visible') continue;
            cuts.push(around.getBoundingClientRect().left + around.clientLeft + around.clientWidth);
          }
          return { what: e.className, past: right - Math.min(innerWidth, ...cuts) };
        }),
    );
    assert.equal(bars.length, 1, `the years scroll down in ${JSON.stringify(bars)}`);
    assert.ok(bars[0].past <= 0.5, `the scroll bar of "${bars[0].what}" lies ${bars[0].past} px out of view to the right`);

    // Scrolled down and sideways, the headings stay at the top of the box, over their columns.
    const moved = await page.evaluate(() => {
      const years = document.querySelector('.plan-years');
      years.scrollBy(300, 200);
      const top = years.getBoundingClientRect().top + years.clientTop;
      const head = document.querySelector('.plan-year-head');
      const row = [...document.querySelectorAll('.plan-years .plan-year-row')].find((r) => r.getBoundingClientRect().top >= head.getBoundingClientRect().bottom);
      const lefts = (elements) => [...elements].map((e) => e.getBoundingClientRect().left);
      return { scrolled: [years.scrollLeft, years.scrollTop], headTop: head.getBoundingClientRect().top - top, heads: lefts(head.children), cells: lefts(row.children) };
    });
    assert.ok(moved.scrolled[0] > 0 && moved.scrolled[1] > 0, `the box scrolled to ${moved.scrolled}`);
    assert.ok(Math.abs(moved.headTop) <= 1, `the headings lie ${moved.headTop} px below the top of the box`);
    moved.heads.forEach((left, i) => sameLeft({ x: left }, { x: moved.cells[i] }, `column ${i + 1}, scrolled`));
    await page.close();
  });

  // Each field with what it is there to hold: what a person types, or the prompt it shows empty.
  test(`at ${size} each field holds its content`, async () => {
    const cases = [
      { screen: 'transactions', field: 'input[name="search"]', prompt: 'Payee, category, note, tag or amount' },
      { screen: 'import', field: 'input[name="folder"]', typed: '/home/alexandra/Documents/Bank statements/2026' },
      { screen: 'retirement', field: 'input[name="stream-0-label"]', typed: 'State retirement pension (ASRS)' },
      { screen: 'plan', field: 'input[name="shares"]', typed: '0, 20, 40, 60, 80, 100' },
      { screen: 'returns', field: 'input[name="start"]', prompt: "Start (last year's end)" },
      { screen: 'returns', field: 'input[name="added"]', prompt: 'Added less taken out' },
      { screen: 'investments', field: 'input[aria-label="Describe it"]', prompt: '2019 Honda Civic EX, 60,000 miles' },
      { screen: 'models', field: 'input[name="endpoint"]', prompt: 'http://127.0.0.1:11434/api/generate' },
      { screen: 'backups', field: 'input[name="folder"]', typed: '/home/alexandra/.local/share/app.marlow.desktop/Backups' },
    ];
    const page = await openAt('home');
    const cut = [];
    for (const { screen, field, typed, prompt } of cases) {
      await page.goto(`${origin}#/${screen}`);
      const input = page.locator(field).first();
      await input.waitFor();
      if (typed !== undefined) await input.fill(typed);
      else assert.equal(await input.getAttribute('placeholder'), prompt, `${screen} ${field}`);
      const { need, room } = await input.evaluate((e) => {
        const style = getComputedStyle(e);
        const pen = document.createElement('canvas').getContext('2d');
        pen.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        return { need: pen.measureText(e.value || e.placeholder).width, room: e.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) };
      });
      if (need > room) cut.push(`${screen} ${field}: "${typed ?? prompt}" needs ${Math.ceil(need)} px, has ${room}`);
    }
    assert.deepEqual(cut, []);
    await page.close();
  });

  test(`at ${size} the merchant look-alikes are drawn`, async () => {
    const page = await openAt('merchants');
    await page.locator('h1', { hasText: 'Merchants' }).waitFor();
    await page.locator('.merchant-group').first().waitFor();
    await page.screenshot({ path: path.join(shots, `merchants-${size}.png`) });
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), true, 'the page scrolls sideways');
    await page.close();
  });
}

// Three owners side by side (two people and Joint) leave each card its narrowest at 1400 px.
test("each owner's budgets keep inside the owner's card", async () => {
  const setup = await browser.newPage();
  await setup.goto(address);
  await setup.locator('.brand').waitFor();
  await setup.evaluate(async () => {
    const invoke = window.__MARLOW__.invoke;
    const household = await invoke('household');
    const person = (name, birthDate) => ({ id: '', name, birthDate, retireAge: 65, ssAnnualCents: 0 });
    household.people = [person('Alexandra', '1980-01-02'), person('Sam', '1982-03-04')];
    await invoke('save_household', { household });
    const owners = (await invoke('household')).people.map((p) => p.id);
    for (const owner of owners) await invoke('set_owner_budget', { owner, category: 'Home improvement', monthlyCents: 125_000 });
  });
  await setup.close();
  for (const [width, height] of [
    [1400, 900],
    [1280, 820],
    [960, 640],
  ]) {
    const page = await browser.newPage({ viewport: { width, height } });
    await page.goto(address);
    await page.locator('.brand').waitFor();
    await page.goto(`${origin}#/mine-yours-ours`);
    await page.locator('section.owner-column tr[data-budget]').first().waitFor();
    await page.screenshot({ path: path.join(shots, `mine-yours-ours-${width}x${height}.png`) });
    const cards = await page.locator('section.owner-column').evaluateAll((sections) =>
      sections.map((card) => {
        const table = card.querySelector('table.budgets');
        const inner = card.getBoundingClientRect().right - parseFloat(getComputedStyle(card).paddingRight);
        const none = card.querySelector('.no-budgets')?.textContent ?? null;
        if (!table) return { owner: card.getAttribute('aria-label'), table: false, none };
        return { owner: card.getAttribute('aria-label'), table: true, none, overrun: table.getBoundingClientRect().right - inner, scrolled: table.parentElement.scrollWidth - table.parentElement.clientWidth };
      }),
    );
    assert.deepEqual(
      cards.map((card) => [card.owner, card.table, card.none]),
      [
        ['Alexandra', true, null],
        ['Sam', true, null],
        // No budgets of its own: said in words, not a table head over nothing.
        ['Joint', false, 'No budgets yet.'],
      ],
    );
    for (const card of cards.filter((c) => c.table)) {
      assert.ok(card.overrun <= 0.5, `at ${width} px the budgets of ${card.owner} run ${card.overrun} px past the card`);
      assert.ok(card.scrolled <= 0, `at ${width} px the budgets of ${card.owner} scroll by ${card.scrolled} px`);
    }
    await page.close();
  }
});
