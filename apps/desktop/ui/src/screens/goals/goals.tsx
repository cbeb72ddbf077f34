// goals.tsx: the Goals page: one row per savings goal with its progress, months left, the monthly
// need and its status against the household's typical monthly saving; adding, editing (with
// linked accounts, each with an optional set amount) and removing goals; and the suggested split
// of a yearly savings amount.
import { useState } from 'preact/hooks';

import * as accountsApi from '../../api/books/accounts';
import * as goalsApi from '../../api/goals/goals';
import type { Allocation, GoalRow } from '../../api/goals/goals';
import { Amount, attempt, Loading, useLoad, useNewest } from '../../components/common';
import { showError } from '../../lib/errors';
import { goalOf, statusText, type GoalForm } from '../../lib/goals/goals';
import { centsForInput, parseAmount } from '../../lib/money';
import { ListTable, num } from '../../components/list_table';

const emptyForm: GoalForm = { name: '', target: '', saved: '', byDate: '', links: [] };

function formOf(row: GoalRow): GoalForm {
  return {
    name: row.name,
    target: centsForInput(row.targetCents),
    saved: row.links.length > 0 ? '' : centsForInput(row.savedCents),
    byDate: row.byDate,
    links: row.links.map((l) => ({ accountId: l.accountId, amount: l.cents === undefined ? '' : centsForInput(l.cents) })),
  };
}

function GoalEditor({ initial, changed, done }: { initial: GoalForm; changed: () => void; done: () => void }) {
  const [form, setForm] = useState<GoalForm>(initial);
  const [accounts] = useLoad(accountsApi.accounts, []);
  const set = (patch: Partial<GoalForm>) => setForm((f) => ({ ...f, ...patch }));
  const linked = (id: number) => form.links.find((l) => l.accountId === id);
  const toggle = (id: number, on: boolean) =>
    set({ links: on ? [...form.links, { accountId: id, amount: '' }] : form.links.filter((l) => l.accountId !== id) });
  const setAmount = (id: number, amount: string) =>
    set({ links: form.links.map((l) => (l.accountId === id ? { ...l, amount } : l)) });
  const save = async (event: Event) => {
    event.preventDefault();
    const goal = goalOf(form);
    if (!goal.ok) return showError(goal.error);
    if ((await attempt(goalsApi.setGoal(goal.value))) === undefined) return;
    changed();
    done();
  };
  return (
    <form class="card goal-editor" aria-label="Goal" onSubmit={save}>
      <label>
        Name
        <input name="name" value={form.name} onInput={(e) => set({ name: e.currentTarget.value })} />
      </label>
      <label>
        Target
        <input name="target" class="amount-input" inputMode="decimal" value={form.target} onInput={(e) => set({ target: e.currentTarget.value })} />
      </label>
      <label>
        Saved so far
        <input name="saved" class="amount-input" inputMode="decimal" value={form.saved} onInput={(e) => set({ saved: e.currentTarget.value })} />
      </label>
      <label>
        By
        <input name="byDate" placeholder="YYYY-MM-DD" value={form.byDate} onInput={(e) => set({ byDate: e.currentTarget.value })} />
      </label>
      <fieldset class="goal-links">
        <legend>Counts what these accounts hold</legend>
        {(accounts ?? []).map((a) => {
          const link = linked(a.id);
          return (
            <div key={a.id} class="goal-link" data-account={a.name}>
              <label>
                <input type="checkbox" checked={link !== undefined} onChange={(e) => toggle(a.id, e.currentTarget.checked)} />
                {a.name}
              </label>
              {link ? (
                <input
                  aria-label={`Set amount from ${a.name}`}
                  class="amount-input"
                  placeholder="All that is left"
                  value={link.amount}
                  onInput={(e) => setAmount(a.id, e.currentTarget.value)}
                />
              ) : null}
            </div>
          );
        })}
      </fieldset>
      <button type="submit">Save goal</button>
      <button type="button" onClick={done}>
        Cancel
      </button>
    </form>
  );
}

function Allocator() {
  const [text, setText] = useState('');
  const [split, setSplit] = useState<Allocation | undefined>(undefined);
  const slot = useNewest();
  const suggest = async (event: Event) => {
    event.preventDefault();
    const amount = parseAmount(text);
    if (!amount.ok) {
      slot.drop();
      return showError(amount.error);
    }
    setSplit(await attempt(slot.ask(goalsApi.suggestAllocation(amount.value))));
  };
  return (
    <section class="card" aria-label="Savings split">
      <h2>Where a year's savings could go</h2>
      <form class="inline" onSubmit={suggest}>
        <input aria-label="Yearly savings" name="yearly" class="amount-input" inputMode="decimal" value={text} onInput={(e) => setText(e.currentTarget.value)} />
        <button type="submit">Suggest a split</button>
      </form>
      {split ? (
        <ol class="allocation">
          {split.steps.map((s) => (
            <li key={s.name}>
              <strong>{s.name}</strong> <Amount cents={s.cents} /> <span class="quiet">{s.why}</span>
            </li>
          ))}
        </ol>
      ) : null}
    </section>
  );
}

export function GoalsScreen() {
  const [rows, reload] = useLoad(goalsApi.goals, []);
  const [editing, setEditing] = useState<GoalForm | undefined>(undefined);
  const remove = async (name: string) => {
    if ((await attempt(goalsApi.removeGoal(name))) !== undefined) void reload();
  };
  const typical = rows?.[0]?.typicalMonthlyCents;
  return (
    <>
      {rows === undefined ? <Loading /> : null}
      {rows !== undefined && rows.length > 0 ? (
        <p class="typical">
          Typical monthly saving over the last three months:{' '}
          {typical === null || typical === undefined ? <span class="quiet">not enough history</span> : <Amount cents={typical} />}
        </p>
      ) : null}
      {rows !== undefined && rows.length === 0 ? <p class="quiet">No goals yet.</p> : null}
      {rows !== undefined && rows.length > 0 ? (
        <ListTable
          class="goals"
          heads={['Goal', 'Progress', num('Target'), num('Saved'), 'By', num('Months left'), num('Each month'), 'Status', '']}
          rows={rows}
          row={(row) => (
            <tr key={row.id} data-goal={row.name}>
              <td>
                {row.name}
                {row.linkedAccounts.length > 0 ? <div class="quiet linked">{row.linkedAccounts.join(', ')}</div> : null}
              </td>
              <td>
                <span class="progress" role="progressbar" aria-valuenow={row.percent} aria-valuemin={0} aria-valuemax={100}>
                  <span class="bar" style={{ width: `${row.percent}%` }} />
                </span>{' '}
                {row.percent}%
              </td>
              <td class="num target">
                <Amount cents={row.targetCents} />
              </td>
              <td class="num saved">
                <Amount cents={row.savedCents} />
              </td>
              <td>{row.byDate}</td>
              <td class="num">{row.monthsLeft}</td>
              <td class="num monthly">
                <Amount cents={row.monthlyNeededCents} />
              </td>
              <td class={`status ${row.status}`}>{statusText(row.status)}</td>
              <td>
                <button type="button" onClick={() => setEditing(formOf(row))}>
                  Edit
                </button>
                <button type="button" onClick={() => void remove(row.name)}>
                  Remove
                </button>
              </td>
            </tr>
          )}
        />
      ) : null}
      {editing ? (
        <GoalEditor key={editing.name} initial={editing} changed={() => void reload()} done={() => setEditing(undefined)} />
      ) : (
        <button type="button" onClick={() => setEditing(emptyForm)}>
          Add a goal
        </button>
      )}
      <Allocator />
    </>
  );
}
