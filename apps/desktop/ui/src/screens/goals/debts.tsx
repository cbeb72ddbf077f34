// debts.tsx: the Debts page: adding a debt (one of the nine kinds, what is owed, the rate, the
// payment and the months left), each debt's rate and minimum edited in place, and an extra
// monthly amount; the three payoffs drawn as bars of months and of total interest, each with its
// order of debts.
import { useState } from 'preact/hooks';

import * as goalsApi from '../../api/goals/goals';
import type { DebtRow } from '../../api/goals/goals';
import { Amount, attempt, Loading, useLoad } from '../../components/common';
import { showError } from '../../lib/errors';
import { bpText, debtOf, monthsText, payoffBars, type DebtForm } from '../../lib/goals/goals';
import { centsForInput, formatPercent, parseAmount, parsePercent } from '../../lib/money';
import { ListTable, num } from '../../components/list_table';

const emptyDebt: DebtForm = { name: '', kind: 'Mortgage', owed: '', rate: '', payment: '', months: '' };

function AddDebt({ changed }: { changed: () => void }) {
  const [form, setForm] = useState<DebtForm>(emptyDebt);
  const set = (patch: Partial<DebtForm>) => setForm((f) => ({ ...f, ...patch }));
  const add = async (event: Event) => {
    event.preventDefault();
    const debt = debtOf(form);
    if (!debt.ok) return showError(debt.error);
    if ((await attempt(goalsApi.addDebt(debt.value))) === undefined) return;
    setForm(emptyDebt);
    changed();
  };
  const field = (label: string, name: keyof DebtForm, hint?: string) => (
    <label>
      {label}
      <input name={name} inputMode="decimal" placeholder={hint} value={form[name]} onInput={(e) => set({ [name]: e.currentTarget.value })} />
    </label>
  );
  return (
    <form class="card add-debt" aria-label="Add a debt" onSubmit={add}>
      <h2>Add a debt</h2>
      {field('Name', 'name')}
      <label>
        Kind
        <select name="kind" value={form.kind} onChange={(e) => set({ kind: e.currentTarget.value })}>
          {goalsApi.debtKinds.map((k) => (
            <option key={k} value={k}>
              {k}
            </option>
          ))}
        </select>
      </label>
      {field('Owed now', 'owed')}
      {field('Rate (%)', 'rate', '6.5')}
      {field('Monthly payment', 'payment', '0 works it out')}
      {field('Months left', 'months', 'unknown')}
      <button type="submit">Add debt</button>
    </form>
  );
}

function TermsRow({ debt, changed }: { debt: DebtRow; changed: () => void }) {
  const [rate, setRate] = useState(formatPercent(debt.aprBp));
  const [minimum, setMinimum] = useState(centsForInput(debt.minCents));
  const save = async (event: Event) => {
    event.preventDefault();
    const bp = parsePercent(rate);
    if (!bp.ok) return showError('Enter the rate like 6.5.');
    const cents = parseAmount(minimum);
    if (!cents.ok) return showError(cents.error);
    if ((await attempt(goalsApi.setDebtTerms(debt.name, bp.value, cents.value))) !== undefined) changed();
  };
  return (
    <tr data-debt={debt.name}>
      <td>{debt.name}</td>
      <td class="num owed">
        <Amount cents={debt.balanceCents} />
      </td>
      <td colSpan={2}>
        <form class="inline" onSubmit={save}>
          <input aria-label={`Rate of ${debt.name}`} size={6} value={rate} onInput={(e) => setRate(e.currentTarget.value)} />%
          <input aria-label={`Minimum of ${debt.name}`} class="amount-input minimum" value={minimum} onInput={(e) => setMinimum(e.currentTarget.value)} />
          <button type="submit">Save</button>
        </form>
      </td>
      <td class="num">{debt.termMonths === null ? '—' : debt.termMonths}</td>
      <td class="quiet">{debt.hasTerms ? `${bpText(debt.aprBp)} a year` : 'No terms yet: not in the payoffs'}</td>
    </tr>
  );
}

export function DebtsScreen() {
  const [extraText, setExtraText] = useState('0');
  const [extra, setExtra] = useState(0);
  const [plan, reload] = useLoad(() => goalsApi.debtPlan(extra), [extra]);
  const applyExtra = (event: Event) => {
    event.preventDefault();
    const cents = parseAmount(extraText);
    if (!cents.ok) return showError(cents.error);
    setExtra(cents.value);
  };
  const bars = plan ? payoffBars(plan) : [];
  return (
    <>
      <AddDebt changed={() => void reload()} />
      {plan === undefined ? <Loading /> : null}
      {plan !== undefined && plan.debts.length === 0 ? <p class="quiet">No debts in the books.</p> : null}
      {plan !== undefined && plan.debts.length > 0 ? (
        <ListTable
          class="debts"
          heads={['Debt', num('Owed'), <th colSpan={2}>Rate and minimum a month</th>, num('Months left'), '']}
          rows={plan.debts}
          row={(d) => <TermsRow key={`${d.name}:${d.aprBp}:${d.minCents}`} debt={d} changed={() => void reload()} />}
        />
      ) : null}
      <section class="card payoffs" aria-label="Payoffs">
        <h2>Paying it off</h2>
        <form class="inline" onSubmit={applyExtra}>
          <label>
            Extra each month
            <input name="extra" class="amount-input" inputMode="decimal" value={extraText} onInput={(e) => setExtraText(e.currentTarget.value)} />
          </label>
          <button type="submit">Compare</button>
        </form>
        {plan !== undefined && bars.length === 0 ? <p class="quiet">Give a debt its rate and minimum to compare payoffs.</p> : null}
        {bars.map((b) => (
          <div key={b.key} class={`payoff ${b.key}`} data-payoff={b.key}>
            <h3>{b.label}</h3>
            {b.payoff.feasible ? null : <p class="warning">These payments never clear the debts.</p>}
            <div class="bar-row">
              <span class="bar-label">Months</span>
              <span class="track">
                <span class="bar" style={{ width: `${Math.round(b.monthsShare * 100)}%` }} />
              </span>
              <span class="months">{monthsText(b.payoff.months)}</span>
            </div>
            <div class="bar-row">
              <span class="bar-label">Interest</span>
              <span class="track">
                <span class="bar interest-bar" style={{ width: `${Math.round(b.interestShare * 100)}%` }} />
              </span>
              <span class="interest">
                <Amount cents={b.payoff.totalInterestCents} />
              </span>
            </div>
            <ol class="order">
              {b.payoff.order.map((o) => (
                <li key={o.name}>
                  {o.name} <span class="quiet">month {o.month}</span>
                </li>
              ))}
            </ol>
          </div>
        ))}
      </section>
    </>
  );
}
