// Browser test of Ask and the AI aids: last month's lines entered by hand (one payee holding HTML
// tags) answer a dining question with the lines behind it, the tags shown as text; "hello there"
// gives the help text; insights name last month. Then, with a model server on this computer that
// answers scripted replies: categories suggested and one accepted, a vehicle estimated, and a
// plan result explained by the model, then by the built-in wording once the server is stopped.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { dayText, go, launchBrowser, makeHome, noRefusal, openPage, readyAddress, startMarlow, startModelServer, stopMarlow } from './program.mjs';

let made;
let marlow;
let browser;
let page;
let model;
let modelPort;
const problems = [];
const tasks = [];

const now = new Date();
const lastMonth = new Date(now.getFullYear(), now.getMonth() - 1, 10);
const monthName = lastMonth.toLocaleString('en-US', { month: 'long' });
const tagged = '<b>Zzq Bistro</b>';

// The reply of each task, told apart by its prompt's first words.
function replyTo(prompt) {
  if (prompt.startsWith('You file bank transactions')) {
    const id = /(\d+): ZZQ MYSTERY/.exec(prompt)?.[1];
    tasks.push('categorize');
    return JSON.stringify({ items: [{ id: Number(id), category: 'dining out' }] });
  }
  if (prompt.startsWith('You give a rough, cautious estimate')) {
    tasks.push('estimate_value');
    return JSON.stringify({ low: 15000, likely: 18000, high: 21000, basis: 'Civics of that age <i>hold</i> their value.' });
  }
  if (prompt.startsWith('Explain a retirement plan result')) {
    tasks.push('explain');
    return JSON.stringify({ text: 'Your plan looks steady, and small changes keep it that way.' });
  }
  tasks.push('other');
  return '{}';
}

before(async () => {
  made = makeHome('marlow-ask-');
  ({ server: model, port: modelPort } = await startModelServer(replyTo));
  marlow = startMarlow(made.env);
  const { address } = await readyAddress(marlow);
  browser = await launchBrowser();
  page = await openPage(browser, address, problems);
});

after(async () => {
  await browser?.close();
  await stopMarlow(marlow);
  model?.close();
  made?.remove();
});

async function addLine(payee, amount, category) {
  const form = page.locator('form[aria-label="Add a line"]');
  await form.locator('input[name="day"]').fill(dayText(lastMonth));
  await form.locator('input[name="payee"]').fill(payee);
  await form.locator('input[name="amount"]').fill(amount);
  await form.locator('input[name="category"]').fill(category);
  await form.locator('button', { hasText: 'Add line' }).click();
  await page.locator('.vrow', { hasText: payee }).first().waitFor();
}

async function ask(question) {
  const box = page.locator('section[aria-label="Ask"]');
  await box.locator('input[name="question"]').fill(question);
  await box.locator('button', { hasText: 'Ask' }).click();
  await box.locator('.ask-answer').waitFor();
  return box;
}

test('a dining question answers with the lines behind it, tags as text; hello gets the help; insights', async () => {
  await go(page, 'Accounts');
  const accountForm = page.getByRole('form', { name: 'Add an account' });
  await accountForm.locator('input[name=name]').fill('Zzq Checking');
  await accountForm.getByRole('button', { name: 'Add account' }).click();
  await page.locator('tr[data-account="Zzq Checking"]').waitFor();
  await go(page, 'Transactions');
  await addLine(tagged, '45.00', 'Dining out');
  await addLine('Zzq Cafe', '12.00', 'Dining out');
  await addLine('ZZQ MYSTERY', '7.00', '');

  await go(page, 'Home');
  let box = await ask('How much did I spend on Dining out last month?');
  assert.equal(await box.locator('.ask-text').textContent(), 'You spent $57.00 on Dining out last month.');
  assert.deepEqual(await box.locator('.ask-fact dt').allTextContents(), ['Dining out']);
  assert.deepEqual(await box.locator('.ask-behind .payee').allTextContents(), [tagged, 'Zzq Cafe']);
  assert.equal(await box.locator('.ask-behind b').count(), 0);

  box = await ask('hello there');
  await box.locator('.ask-help').waitFor();
  assert.match(await box.locator('.ask-text').textContent(), /^I can answer questions like: "How much did I spend on dining last month\?"/);

  await page.reload();
  await page.locator('.brand').waitFor();
  const insights = page.locator('section[aria-label="Insights"] .insight');
  await insights.first().waitFor();
  assert.deepEqual(await insights.allTextContents(), [
    `No income was recorded in ${monthName}; spending was $64.`,
    `1 transaction in ${monthName} still needs a category.`,
  ]);
  assert.deepEqual(problems, []);
});

test('with a model server: categories suggested and accepted, a vehicle estimated', async () => {
  await go(page, 'Models');
  const server = page.locator('form[aria-label="Model server"]');
  await server.locator('input[name="endpoint"]').fill(`http://127.0.0.1:${modelPort}/api/generate`);
  await server.locator('input[name="name"]').fill('llama3.2');
  await server.locator('button', { hasText: 'Save' }).click();
  await server.locator('text=Saved.').waitFor();

  await go(page, 'Transactions');
  const suggest = page.locator('section[aria-label="Suggested categories"]');
  await suggest.locator('button', { hasText: 'Suggest categories' }).click();
  const row = suggest.locator('.category-suggestion');
  await row.waitFor();
  assert.equal(await row.locator('.payee').textContent(), 'ZZQ MYSTERY');
  assert.equal(await row.locator('td').nth(2).textContent(), 'Dining out');
  await row.locator('button', { hasText: 'Accept' }).click();
  await suggest.locator('text=No suggestions.').waitFor();
  await noRefusal(page);

  await go(page, 'Investments');
  const form = page.locator('form[aria-label="Add an asset"]');
  await form.locator('select[aria-label="Asset kind"]').selectOption('Vehicle');
  await form.locator('input[aria-label="Describe it"]').fill('2019 Honda Civic EX, 60,000 miles');
  await form.locator('button', { hasText: 'Estimate value' }).click();
  const result = form.locator('.estimate-result');
  await result.waitFor();
  assert.equal(await result.locator('.basis').textContent(), 'Civics of that age <i>hold</i> their value.');
  assert.equal(await result.locator('i').count(), 0);
  await result.locator('button', { hasText: 'Use likely' }).click();
  assert.match(await form.locator('input[aria-label="Asset value"]').inputValue(), /^18,?000(\.00)?$/);
  assert.deepEqual(tasks, ['categorize', 'estimate_value']);
  assert.deepEqual(problems, []);
});

test('a plan result is explained by the model, then by the built-in wording without it', async () => {
  await go(page, 'Retirement');
  const form = page.locator('section[aria-label="Quick plan"]');
  for (const [name, value] of Object.entries({ currentYear: '2026', age: '45', retireAge: '65', spending: '60,000', taxable: '900,000', runs: '200' }))
    await form.locator(`input[name="${name}"]`).fill(value);
  await form.locator('select[name="state"]').selectOption('TX');
  await form.locator('button[type="submit"]').click();
  const explain = page.locator('section[aria-label="Explain"]');
  await explain.waitFor();
  await explain.locator('button', { hasText: 'Explain this result' }).click();
  await explain.locator('.explanation[data-source="model"]').waitFor();
  assert.equal(await explain.locator('.explanation-text').textContent(), 'Your plan looks steady, and small changes keep it that way.');

  await new Promise((resolve) => {
    model.close(resolve);
    model.closeAllConnections();
  });
  await explain.locator('button', { hasText: 'Explain this result' }).click();
  await explain.locator('.explanation[data-source="built-in"]').waitFor();
  assert.match(await explain.locator('.explanation-text').textContent(), /^In \d+ out of 100 simulated futures your money lasts/);
  assert.equal(await explain.locator('.explanation-source').textContent(), 'Built-in wording');
  assert.deepEqual(problems, []);
});
