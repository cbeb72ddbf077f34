// A year of a two-partner household's books, as the screen walks read them: a joint checking
// account and a card imported from CSV statements that overlap, a savings account, twice-a-month
// pay for one partner and every-two-weeks pay for the other, rent, groceries, dining, utilities
// and a yearly insurance bill, budgets of each kind, a savings goal, a card debt and a saved
// household. Everything goes through the page's own commands.
const pad = (n) => String(n).padStart(2, '0');
const dayOf = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

// The last weekday of a month, the day a "last business day" salary lands.
function lastBusinessDay(year, month) {
  const d = new Date(year, month + 1, 0);
  while (d.getDay() === 0 || d.getDay() === 6) d.setDate(d.getDate() - 1);
  return d;
}

// The statements' lines from twelve months back to today, in the bank's signs (money out negative).
export function yearOfLines(now = new Date()) {
  const start = new Date(now.getFullYear(), now.getMonth() - 12, 1);
  const checking = [];
  const card = [];
  const past = (d) => d >= start && d <= now;
  for (let m = 0; m <= 12; m++) {
    const year = start.getFullYear();
    const month = start.getMonth() + m;
    const on = (day) => new Date(year, month, day);
    const add = (list, d, payee, amount) => {
      if (past(d)) list.push({ day: dayOf(d), payee, amount });
    };
    add(checking, on(15), 'NORTHWIND TRADERS PAYROLL', '3250.00');
    add(checking, lastBusinessDay(year, month), 'NORTHWIND TRADERS PAYROLL', '3250.00');
    add(checking, on(1), 'PARKSIDE APARTMENTS RENT', '-2150.00');
    add(checking, on(6), 'CITY POWER & LIGHT', (-(88 + (m % 4) * 7.25)).toFixed(2));
    add(checking, on(22), 'RIVERBANK CARD PAYMENT', '-900.00');
    add(card, on(22), 'PAYMENT THANK YOU', '900.00');
    for (const [day, payee, amount] of [
      [3, 'SAFEWAY #1234', -(142.37 + m * 3.1)],
      [10, 'TRADER JOES #552', -(96.12 + (m % 3) * 4)],
      [17, 'SAFEWAY #1234', -(131.4 + (m % 5) * 2)],
      [24, 'COSTCO WHSE #0123', -(188.75 - m)],
      [8, 'CORNER BAKERY CAFE', -(23.5 + (m % 4))],
      [19, 'OLIVE GARDEN 0042', -(68.4 + (m % 3) * 5)],
      [12, 'STREAMFLIX.COM', -15.99],
      [26, 'SHELL OIL 5771', -(52.1 + (m % 2) * 6)],
    ])
      add(card, on(day), payee, amount.toFixed(2));
    if (m === 4) add(checking, on(9), 'STATE FARM INSURANCE', '-1284.00');
  }
  // The other partner's pay every two weeks, on Fridays.
  const friday = new Date(start);
  while (friday.getDay() !== 5) friday.setDate(friday.getDate() + 1);
  for (const d = friday; d <= now; d.setDate(d.getDate() + 14)) checking.push({ day: dayOf(d), payee: 'CONTOSO HEALTH PAYROLL', amount: '1840.00' });
  const order = (a, b) => (a.day < b.day ? -1 : a.day > b.day ? 1 : 0);
  return { checking: checking.sort(order), card: card.sort(order) };
}

const csvOf = (lines) => ['Date,Description,Amount', ...lines.map((l) => `${l.day},${l.payee},${l.amount}`)].join('\n') + '\n';

// Fills the books of the page's program. `page` is any open Marlow page.
export async function fillHouseholdYear(page, now = new Date()) {
  const { checking, card } = yearOfLines(now);
  const half = Math.floor(checking.length / 2);
  // Two exports of the checking account that overlap by a month, as a person downloads them.
  const files = [
    ['joint-checking-1.csv', 'Joint Checking', 'checking', csvOf(checking.slice(0, half + 6))],
    ['joint-checking-2.csv', 'Joint Checking', 'checking', csvOf(checking.slice(half))],
    ['visa-1234.csv', 'Visa 1234', 'credit', csvOf(card)],
  ];
  await page.evaluate(async ({ files, today }) => {
    const invoke = window.__MARLOW__.invoke;
    for (const [name, account, kind, text] of files)
      await invoke('import_file', { name, bytes: [...new TextEncoder().encode(text)], account, kind });
    await invoke('add_manual_account', { name: 'High-yield savings', kind: 'Savings', balanceCents: 1_250_000 });
    const lines = await invoke('transactions', { from: '1900-01-01', to: '2200-01-01', onlyUncategorized: false });
    const file = [
      ['NORTHWIND', 'Salary'],
      ['CONTOSO', 'Salary'],
      ['PARKSIDE', 'Rent'],
      ['CITY POWER', 'Utilities'],
      ['SAFEWAY', 'Groceries'],
      ['TRADER', 'Groceries'],
      ['COSTCO', 'Groceries'],
      ['BAKERY', 'Dining out'],
      ['OLIVE', 'Dining out'],
      ['STREAMFLIX', 'Subscriptions'],
      ['SHELL', 'Fuel'],
      ['STATE FARM', 'Insurance'],
    ];
    for (const line of lines) {
      const hit = file.find(([word]) => line.payee.toUpperCase().includes(word));
      if (hit && line.category !== hit[1]) await invoke('set_category', { id: line.id, category: hit[1], remember: false });
    }
    for (const [category, cents] of [
      ['Rent', 215_000],
      ['Groceries', 60_000],
      ['Dining out', 35_000],
      ['Utilities', 12_000],
      ['Subscriptions', 2_000],
      ['Fuel', 12_000],
      ['Insurance', 10_700],
    ])
      await invoke('set_budget', { category, monthlyCents: cents, side: null });
    await invoke('set_budget_kind', { category: 'Insurance', kind: 'nonMonthly' });
    const [year] = today.split('-');
    await invoke('set_goal', { goal: { name: 'Emergency fund', targetCents: 2_000_000, savedCents: 1_250_000, byDate: `${Number(year) + 1}-12-31` } });
    await invoke('add_debt', { debt: { name: 'Car loan', kind: 'Auto loan', owedCents: 1_480_000, aprBp: 649, paymentCents: 38_500 } });
    await invoke('save_household', { household: await invoke('household', {}) });
  }, { files, today: dayOf(now) });
}
