// Browser test of a household's first year, the answers: eight months of a checking export with
// pay on the 15th and the last business day, rent, dining and groceries, taken through Bills, Ask,
// What if, the planning screens and Close, at 1280×800 and at 1920×1080. The days are counted back
// from today, so "last month" and "this year" always hold the lines they should.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { dayText, go, importCsvAs, openScreen } from './program.mjs';

const today = new Date();
const monthStart = (back) => new Date(today.getFullYear(), today.getMonth() - back, 1);
const monthText = (date) => dayText(date).slice(0, 7);
// The day itself, or the Friday before a Saturday or Sunday.
const weekday = (date) => {
  const shift = date.getDay() === 6 ? 1 : date.getDay() === 0 ? 2 : 0;
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() - shift);
};

// Eight whole months before this one: pay of $3,250 on the 15th and the last business day, rent on
// the 1st, coffee twice a month; last month also two dining lines, groceries and two lines no rule
// knows.
function checkingExport() {
  const rows = ['Date,Description,Amount'];
  for (let back = 8; back >= 1; back--) {
    const first = monthStart(back);
    const last = new Date(first.getFullYear(), first.getMonth() + 1, 0);
    rows.push(`${dayText(first)},RENT PMT OAK STREET,-1500.00`);
    rows.push(`${dayText(weekday(new Date(first.getFullYear(), first.getMonth(), 15)))},ACME PAYROLL,3250.00`);
    rows.push(`${dayText(weekday(last))},ACME PAYROLL,3250.00`);
    rows.push(`${dayText(new Date(first.getFullYear(), first.getMonth(), 8))},STARBUCKS #114,-6.25`);
  }
  const last = monthStart(1);
  const on = (day) => dayText(new Date(last.getFullYear(), last.getMonth(), day));
  rows.push(`${on(10)},CHIPOTLE 0231,-18.40`, `${on(12)},WHOLE FOODS MKT,-212.35`, `${on(20)},ZZQ MYSTERY,-44.00`, `${on(21)},ZZQ OTHER,-9.99`);
  return `${rows.join('\n')}\n`;
}

for (const [width, height] of [
  [1280, 800],
  [1920, 1080],
]) {
  describe(`at ${width}×${height}`, () => {
    let screen;
    let page;
    let problems;

    before(async () => {
      screen = await openScreen(`marlow-first-answers-${width}-`, 'Import');
      ({ page, problems } = screen);
      await page.setViewportSize({ width, height });
      await importCsvAs(page, 'Everyday', 'checking', 'checking.csv', checkingExport());
    });

    after(() => screen?.close());

    test('pay on the 15th and the last business day is twice a month, $78,000 a year', async () => {
      await go(page, 'Bills');
      const row = page.locator('table[aria-label="Repeating payments"] tbody tr', { hasText: 'ACME PAYROLL' });
      await row.waitFor();
      const cells = await row.locator('td').allTextContents();
      assert.equal(cells[1], 'twice a month');
      assert.match(cells[3], /\$78,000\.00/);
    });

    test('Ask answers for the category named, else for all spending, and helps without a keyword', async () => {
      await go(page, 'Ask');
      const ask = async (question) => {
        const before = (await page.locator('.ask-text').count()) > 0 ? await page.locator('.ask-text').textContent() : null;
        await page.locator('input[name="question"]').fill(question);
        await page.locator('section[aria-label="Ask"] button[type="submit"]').click();
        await page.waitForFunction((was) => {
          const now = document.querySelector('.ask-text')?.textContent;
          return now !== undefined && now !== was;
        }, before);
        return page.locator('.ask-text').textContent();
      };
      const year = today.getFullYear();
      // Last month: rent, coffee, dining, groceries and the two lines no rule knows.
      const lastMonth = /^Last month you spent \$1,790\.99\. The biggest: Housing \$1,500\.00, Groceries \$212\.35, Uncategorized \$53\.99\.$/;
      const help = /^I can answer questions like: /;
      // A category is known by its name; a word of one, a payee or a person asks about all
      // spending, and a year is no period. Each answer differs from the one before, which is how
      // `ask` tells that it has come.
      const cases = [
        ['How much did I spend on Dining out last month?', /^You spent \$24\.65 on Dining out last month\./],
        ['How much did I spend on dining last month?', lastMonth],
        [`How much did I spend on groceries in ${year}?`, /^You spent \$212\.35 on Groceries last month\./],
        ['How much did I spend at Starbucks last month?', lastMonth],
        ['What did daycare cost this year?', today.getMonth() === 0 ? /^There is nothing recorded this year\./ : /^This year you spent \$[\d,]+\.\d\d\. The biggest: Housing /],
        ['What did Sam spend last month?', lastMonth],
        // No keyword and no model: the example questions.
        ['daycare this year', help],
      ];
      for (const [question, want] of cases) {
        assert.match(await ask(question), want, question);
        assert.equal(await page.locator('.ask-answer.ask-help').count(), want === help ? 1 : 0, question);
      }
    });

    test('What if moves spending by the amount asked, and says when nothing changes', async () => {
      await go(page, 'What if');
      const whatIf = async (question) => {
        await page.locator('input[name="question"]').fill(question);
        await page.locator('form[aria-label="Ask what if"] button[type="submit"]').click();
        const message = page.locator('.whatif-message', { hasText: question.includes('62') ? 'Nothing changes' : 'Here is what changes' });
        await message.waitFor();
        return message.textContent();
      };
      assert.match(await whatIf('what if we spend $500 less a month on dining'), /Spend \$84,000 a year/);
      assert.equal(await whatIf('what if I retire at 62'), 'Nothing changes: the plan already has that (You retire at 62).');
      assert.equal(await page.locator('section[aria-label="Before and after"]').count(), 0);
    });

    test('the planning screens say they show an example until the plan comes from the books', async () => {
      const notice = page.locator('.example-banner', { hasText: 'These figures are for an example household' });
      for (const title of ['What if', 'Retirement', 'Estate', 'Plan results']) {
        await go(page, title);
        await notice.waitFor();
      }
      await go(page, 'Business');
      await page.locator('input[name="business"]').check();
      await page.locator('section[aria-label="Quarterly estimate"] .example-banner').waitFor();
      await page.locator('input[name="business"]').uncheck();

      await go(page, 'Plans');
      await notice.locator('button', { hasText: 'Plan from your books' }).click();
      await page.locator('.example-planned', { hasText: 'Your plan now starts from your books' }).waitFor();
      await notice.waitFor({ state: 'detached' });
      // One plan, one chance of success: its summary, its card and its own run agree, once both
      // have been worked out again for the plan from the books.
      await page.waitForFunction(() => {
        const summary = document.querySelector('.plan-summary')?.textContent ?? '';
        const card = document.querySelector('.plan-card[data-plan="base"] .plan-chance')?.textContent ?? '';
        return !summary.startsWith('Example plan') && /%$/.test(card) && summary.includes(`${card} chance`);
      });
      const onCard = await page.locator('.plan-card[data-plan="base"] .plan-chance').textContent();
      await go(page, 'Plan results');
      await page.locator('button', { hasText: 'Run the plan' }).click();
      const run = page.locator('.success-rate');
      await run.waitFor();
      assert.equal(await run.textContent(), onCard);
      await go(page, 'Retirement');
      await page.locator('form[aria-label="Household"] input[name="spending"]').waitFor();
      assert.equal(await notice.count(), 0);
      assert.equal(await page.locator('.example-banner').count(), 0);
    });

    test("Close's check list holds the lines to file and the amounts far above the month's own", async () => {
      await go(page, 'Close');
      const first = monthStart(1);
      await page.locator('input[name="month"]').fill(monthText(first));
      const list = page.locator('ul[aria-label="Check list"]');
      await list.locator('li', { hasText: '2 transactions still need a category.' }).waitFor();
      // Four times the month's median line (the groceries, $212.35) is $849.40: the rent and the
      // two pays are over it, whatever the months before held.
      const on = (date) => `${date.toLocaleString('en-US', { month: 'short' })} ${date.getDate()}`;
      const pay = [new Date(first.getFullYear(), first.getMonth(), 15), new Date(first.getFullYear(), first.getMonth() + 1, 0)].map(weekday);
      assert.deepEqual(await list.locator('li.unusual_amount').allTextContents(), [
        `RENT PMT OAK STREET on ${on(first)} in Everyday is much larger than usual ($1,500).`,
        `ACME PAYROLL on ${on(pay[0])} in Everyday is much larger than usual ($3,250).`,
        `ACME PAYROLL on ${on(pay[1])} in Everyday is much larger than usual ($3,250).`,
      ]);
      assert.deepEqual(problems, []);
    });
  });
}
