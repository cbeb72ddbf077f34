// mine_yours.tsx: mine, yours and ours: for a range of days, one column per owner with what they
// earned, spent, hold and owe, bars of each one's spending by category, and each one's monthly
// budgets against what was spent, editable in place.
import { useState } from 'preact/hooks';

import * as api from '../../api/household/household';
import type { OwnerBudget, OwnerView } from '../../api/household/household';
import { Amount, attempt, DayFilter, Loading, useLoad } from '../../components/common';
import { barShare, monthOf } from '../../lib/household/household';
import { centsForInput, parseAmount } from '../../lib/money';
import { showError } from '../../lib/errors';
import { ListTable, num } from '../../components/list_table';
import { Refusal } from '../../components/result';
import { ShareBars } from '../../components/share_bars';

function BudgetRow({ owner, budget, changed }: { owner: OwnerView; budget: OwnerBudget; changed: () => void }) {
  const [text, setText] = useState(centsForInput(budget.monthlyCents));
  const save = async (event: Event) => {
    event.preventDefault();
    const amount = text.trim() === '' ? null : parseAmount(text);
    if (amount !== null && !amount.ok) return showError(amount.error);
    const cents = amount === null ? null : amount.value;
    if ((await attempt(api.setOwnerBudget(owner.id, budget.category, cents))) !== undefined) changed();
  };
  return (
    <tr data-budget={budget.category}>
      <td>{budget.category}</td>
      <td>
        <form class="inline" onSubmit={save}>
          <input
            aria-label={`Monthly budget of ${owner.label} for ${budget.category}`}
            class="amount-input"
            inputMode="decimal"
            value={text}
            onInput={(e) => setText(e.currentTarget.value)}
          />
          <button type="submit">Set</button>
        </form>
      </td>
      <td class="num">
        <Amount cents={budget.budgetCents} />
      </td>
      <td class="num">
        <Amount cents={budget.spentCents} />
      </td>
    </tr>
  );
}

function AddBudget({ owner, changed }: { owner: OwnerView; changed: () => void }) {
  const [category, setCategory] = useState('');
  const [text, setText] = useState('');
  const save = async (event: Event) => {
    event.preventDefault();
    const amount = parseAmount(text);
    if (!amount.ok) return showError(amount.error);
    if ((await attempt(api.setOwnerBudget(owner.id, category, amount.value))) === undefined) return;
    setCategory('');
    setText('');
    changed();
  };
  return (
    <form class="inline add-budget" onSubmit={save}>
      <input aria-label={`New budget category for ${owner.label}`} placeholder="Category" value={category} onInput={(e) => setCategory(e.currentTarget.value)} />
      <input
        aria-label={`New monthly budget for ${owner.label}`}
        class="amount-input"
        inputMode="decimal"
        placeholder="A month"
        value={text}
        onInput={(e) => setText(e.currentTarget.value)}
      />
      <button type="submit">Add budget</button>
    </form>
  );
}

function OwnerColumn({ owner, changed }: { owner: OwnerView; changed: () => void }) {
  const categories = Object.entries(owner.byCategory);
  const values = categories.map(([, cents]) => cents);
  return (
    <section class="card owner-column" aria-label={owner.label} data-owner={owner.id}>
      <h2>{owner.label}</h2>
      <dl class="facts">
        <dt>Earned</dt>
        <dd class="num earned">
          <Amount cents={owner.incomeCents} />
        </dd>
        <dt>Spent</dt>
        <dd class="num spent">
          <Amount cents={owner.spendingCents} />
        </dd>
        <dt>Holds</dt>
        <dd class="num holds">
          <Amount cents={owner.holdsCents} />
        </dd>
        <dt>Owes</dt>
        <dd class="num owes">
          <Amount cents={owner.owesCents} />
        </dd>
      </dl>
      <h3>Spending by category</h3>
      {categories.length === 0 ? <p class="quiet">No spending in this range.</p> : null}
      <ShareBars
        label={`Spending of ${owner.label} by category`}
        bars={categories.map(([category, cents]) => ({ key: category, label: category, cents, share: barShare(cents, values) }))}
      />
      <h3>Budgets</h3>
      {owner.budgets.length === 0 ? (
        <p class="quiet no-budgets">No budgets yet.</p>
      ) : (
        <div class="scroll">
          <ListTable
            class="budgets"
            heads={['Category', 'A month', num('For the range'), num('Spent')]}
            rows={owner.budgets}
            row={(b) => <BudgetRow key={`${b.category}:${b.monthlyCents}`} owner={owner} budget={b} changed={changed} />}
          />
        </div>
      )}
      <AddBudget owner={owner} changed={changed} />
    </section>
  );
}

export function MineYoursScreen() {
  const month = monthOf(new Date().toISOString().slice(0, 10));
  const [from, setFrom] = useState(month.from);
  const [to, setTo] = useState(month.to);
  const [report, reload, refusal] = useLoad(() => api.mineYoursOurs(from, to), [from, to], true);
  return (
    <div class="stack">
      <section class="card form-row" aria-label="Range">
        <DayFilter name="from" label="From" value={from} set={setFrom} />
        <DayFilter name="to" label="To" value={to} set={setTo} />
        {report ? <span class="quiet months">{report.months === 1 ? '1 month' : `${report.months} months`}</span> : null}
      </section>
      <Refusal text={refusal} quiet />
      {report === undefined && refusal === undefined ? <Loading /> : null}
      <div class="owner-columns">
        {report?.owners.map((owner) => <OwnerColumn key={owner.id} owner={owner} changed={() => void reload()} />)}
      </div>
    </div>
  );
}
