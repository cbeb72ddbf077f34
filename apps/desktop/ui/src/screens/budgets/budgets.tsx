// budgets.tsx: the budgets of a period with their roll-over, filling budgets from history, the
// month-by-month plan grid, the budget groups and the split of needs and wants. Category names
// come from the books and are shown as text.
import { useState } from 'preact/hooks';

import * as api from '../../api/budgets/budgets';
import { fillPicks, monthsOf, needsShare, picksTotal, sourceText, type FillChoice } from '../../lib/budgets/budgets';
import { Chart } from '../../components/chart';
import { Amount, attempt, Loading, SideSelect, useLoad } from '../../components/common';
import { monthOf, today } from '../../lib/dates';
import { centsForInput, parseAmount } from '../../lib/money';
import { ListTable, num } from '../../components/list_table';
import { Refusal } from '../../components/result';

type Part = 'status' | 'fill' | 'plan' | 'groups';

export function BudgetsScreen() {
  const [part, setPart] = useState<Part>('status');
  const [version, setVersion] = useState(0);
  // "" counts both sides against the personal budgets; the choice shows only while the business
  // side is on.
  const [side, setSide] = useState('');
  const changed = () => setVersion((v) => v + 1);
  const parts: [Part, string][] = [
    ['status', 'Budgets'],
    ['fill', 'Fill from history'],
    ['plan', 'Plan'],
    ['groups', 'Groups and needs'],
  ];
  return (
    <div class="stack">
      <nav class="form-row" aria-label="Budget views">
        {parts.map(([key, label]) => (
          <button key={key} type="button" aria-pressed={part === key} onClick={() => setPart(key)}>
            {label}
          </button>
        ))}
        <SideSelect value={side} onChange={setSide} />
      </nav>
      {part === 'status' ? <Status side={side || null} version={version} changed={changed} /> : null}
      {part === 'fill' ? <Fill key={side} side={side || null} changed={changed} /> : null}
      {part === 'plan' ? <Plan side={side || null} /> : null}
      {part === 'groups' ? <Groups side={side || null} version={version} /> : null}
    </div>
  );
}

// An amount typed in place: blank or 0 removes the budget.
function AmountCell({ cents, label, save }: { cents: number; label: string; save: (cents: number) => Promise<void> }) {
  const [text, setText] = useState(centsForInput(cents));
  const [refusal, setRefusal] = useState('');
  const submit = async (e: Event) => {
    e.preventDefault();
    const read = text.trim() === '' ? { ok: true as const, value: 0 } : parseAmount(text);
    if (!read.ok) return setRefusal(read.error);
    setRefusal('');
    await save(read.value);
  };
  return (
    <form class="inline" onSubmit={submit}>
      <input aria-label={label} value={text} size={10} onInput={(e) => setText(e.currentTarget.value)} />
      {refusal === '' ? null : <span class="refusal">{refusal}</span>}
    </form>
  );
}

type Side = string | null;

function Status({ side, version, changed }: { side: Side; version: number; changed: () => void }) {
  const [day, setDay] = useState(today());
  const [grain, setGrain] = useState<api.Grain>('month');
  const [rows, reload] = useLoad(() => api.budgetStatus(day, grain, side), [day, grain, side, version]);
  const [category, setCategory] = useState('');
  const [amount, setAmount] = useState('');
  const [refusal, setRefusal] = useState('');
  const after = async (work: Promise<unknown>) => {
    if ((await attempt(work)) !== undefined) {
      await reload();
      changed();
    }
  };
  const add = async (e: Event) => {
    e.preventDefault();
    const read = parseAmount(amount);
    if (!read.ok) return setRefusal(read.error);
    setRefusal('');
    await after(api.setBudget(category, read.value, side));
    setCategory('');
    setAmount('');
  };
  return (
    <section class="card" aria-label="Budget status">
      <form class="form-row" aria-label="Period" onSubmit={(e) => e.preventDefault()}>
        <label>
          Day
          <input name="day" type="date" value={day} onChange={(e) => setDay(e.currentTarget.value)} />
        </label>
        <label>
          Period
          <select name="grain" value={grain} onChange={(e) => setGrain(e.currentTarget.value as api.Grain)}>
            <option value="week">Week</option>
            <option value="month">Month</option>
            <option value="quarter">Quarter</option>
            <option value="year">Year</option>
          </select>
        </label>
      </form>
      {rows === undefined ? (
        <Loading />
      ) : rows.length === 0 ? (
        <p class="quiet">No budgets yet. Add one below, or fill them from history.</p>
      ) : (
        <>
          <ListTable
            class="grid"
            label="Budgets"
            heads={['Category', num('Monthly budget'), num('Budget'), num('Spent'), num('Carried in'), num('Left'), 'Roll over']}
            rows={rows}
            row={(row) => {
              const key = row.category === 'Total' ? '*' : row.category;
              return (
                <tr key={`${row.category}-${version}`} class={row.remainingCents < 0 ? 'over' : ''}>
                  <td>{row.category}</td>
                  <td class="num">
                    <AmountCell
                      cents={grain === 'month' ? row.budgetCents : 0}
                      label={`Monthly budget for ${row.category}`}
                      save={(cents) => after(api.setBudget(key, cents, side))}
                    />
                  </td>
                  <td class="num">
                    <Amount cents={row.budgetCents} />
                  </td>
                  <td class="num">
                    <Amount cents={row.spentCents} />
                  </td>
                  <td class="num">
                    <Amount cents={row.rolloverCents} />
                  </td>
                  <td class="num">
                    <Amount cents={row.remainingCents} />
                  </td>
                  <td>
                    <input
                      type="checkbox"
                      aria-label={`Roll over ${row.category}`}
                      checked={row.rolls}
                      onChange={(e) => void after(api.setBudgetRollover(key, e.currentTarget.checked, side))}
                    />
                  </td>
                </tr>
              );
            }}
          />
          <Chart
            title="Budget against spent"
            labels={rows.map((row) => row.category)}
            bars={[
              { name: 'Budget', kind: 'income', values: rows.map((row) => row.budgetCents + row.rolloverCents) },
              { name: 'Spent', kind: 'spending', values: rows.map((row) => row.spentCents) },
            ]}
          />
        </>
      )}
      <form class="form-row" aria-label="Add a budget" onSubmit={add}>
        <label>
          Category
          <input name="category" value={category} placeholder="* for the overall budget" onInput={(e) => setCategory(e.currentTarget.value)} />
        </label>
        <label>
          Monthly amount
          <input name="amount" value={amount} onInput={(e) => setAmount(e.currentTarget.value)} />
        </label>
        <button type="submit">Set budget</button>
        {refusal === '' ? null : <span class="refusal">{refusal}</span>}
      </form>
    </section>
  );
}

function Fill({ side, changed }: { side: Side; changed: () => void }) {
  const [months, setMonths] = useState(3);
  const [fill] = useLoad(() => api.budgetFill(today(), months, side), [months, side]);
  const [choices, setChoices] = useState<FillChoice[] | undefined>(undefined);
  const [total, setTotal] = useState(false);
  const [status, setStatus] = useState('');
  if (fill === undefined) return <Loading />;
  const rows = fill.rows;
  const shown = choices !== undefined && choices.length === rows.length
    ? choices
    : rows.map((row) => ({ ticked: true, text: centsForInput(row.averageCents) }));
  const change = (index: number, next: Partial<FillChoice>) =>
    setChoices(shown.map((c, i) => (i === index ? { ...c, ...next } : c)));
  const picks = fillPicks(rows, shown);
  const apply = async (e: Event) => {
    e.preventDefault();
    if (!picks.ok) return setStatus(picks.error);
    if ((await attempt(api.applyBudgetFill(picks.value, total, side))) !== undefined) {
      setStatus(`Saved ${picks.value.length} budgets.`);
      changed();
    }
  };
  return (
    <section class="card" aria-label="Fill from history">
      <form class="form-row" onSubmit={apply} aria-label="Fill">
        <label>
          Months to average
          <input
            name="months"
            type="number"
            min={1}
            max={24}
            value={months}
            onChange={(e) => {
              const n = Number(e.currentTarget.value);
              if (Number.isInteger(n) && n >= 1 && n <= 24) {
                setChoices(undefined);
                setMonths(n);
              }
            }}
          />
        </label>
        <span class="quiet">
          {fill.months === 0 ? 'No complete month yet.' : `${fill.fromMonth} to ${fill.toMonth}, ${fill.months} months`}
        </span>
      </form>
      <ListTable
        class="grid"
        label="Suggested budgets"
        heads={['Use', 'Category', num('Last month'), 'Months with spending', num('Current budget'), num('Monthly budget')]}
        rows={rows}
        row={(row, index) => (
          <tr key={row.category}>
            <td>
              <input
                type="checkbox"
                aria-label={`Use ${row.category}`}
                checked={shown[index].ticked}
                onChange={(e) => change(index, { ticked: e.currentTarget.checked })}
              />
            </td>
            <td>{row.category}</td>
            <td class="num">
              <Amount cents={row.lastMonthCents} />
            </td>
            <td>{row.monthsWithSpending}</td>
            <td class="num">{row.currentCents === null ? '—' : <Amount cents={row.currentCents} />}</td>
            <td class="num">
              <input
                aria-label={`Budget for ${row.category}`}
                value={shown[index].text}
                size={10}
                onInput={(e) => change(index, { text: e.currentTarget.value })}
              />
            </td>
          </tr>
        )}
      />
      <form class="form-row" onSubmit={apply} aria-label="Apply">
        <label class="check">
          <input type="checkbox" checked={total} onChange={(e) => setTotal(e.currentTarget.checked)} />
          Also set the overall budget to their sum{picks.ok ? ` (${centsForInput(picksTotal(picks.value))})` : ''}
        </label>
        <button type="submit">Apply</button>
        {status === '' ? null : <span role="status">{status}</span>}
      </form>
    </section>
  );
}

function Plan({ side }: { side: Side }) {
  const [grain, setGrain] = useState<'month' | 'year'>('month');
  const [from, setFrom] = useState(() => `${today().slice(0, 4)}-01`);
  const [count, setCount] = useState(12);
  const [grid, reload, refusal] = useLoad(() => api.budgetGrid(from, grain, count, side), [from, grain, count, side], true);
  const [category, setCategory] = useState('');
  const [chosen, setChosen] = useState<number[]>([]);
  const [amount, setAmount] = useState('');
  const [problem, setProblem] = useState('');
  const run = async (work: Promise<unknown>) => {
    if ((await attempt(work)) !== undefined) await reload();
  };
  const plan = async (clear: boolean) => {
    if (grid === undefined) return;
    const months = monthsOf(grid.periods, chosen);
    if (category.trim() === '' || months.length === 0) return setProblem('Choose a category and at least one period.');
    let cents: number | null = null;
    if (!clear) {
      const read = parseAmount(amount);
      if (!read.ok) return setProblem(read.error);
      cents = read.value;
    }
    setProblem('');
    await run(api.setBudgetMonths(category, months, cents, side));
  };
  const income = async () => {
    const read = parseAmount(amount);
    if (!read.ok) return setProblem(read.error);
    setProblem('');
    await run(api.setPlannedIncome(category, read.value, side));
  };
  return (
    <section class="card" aria-label="Budget plan">
      <form class="form-row" aria-label="Plan range" onSubmit={(e) => e.preventDefault()}>
        <label>
          Show
          <select name="grain" value={grain} onChange={(e) => {
            const next = e.currentTarget.value as 'month' | 'year';
            setGrain(next);
            setFrom(next === 'year' ? from.slice(0, 4) : `${from.slice(0, 4)}-01`);
            setCount(next === 'year' ? 3 : 12);
            setChosen([]);
          }}>
            <option value="month">Months</option>
            <option value="year">Years</option>
          </select>
        </label>
        <label>
          From
          {/* Not held to the state: an answer arriving while the person types must not put the old
              value back. A change of grain sets both afresh. */}
          <input key={`from-${grain}`} name="from" defaultValue={from} onChange={(e) => setFrom(e.currentTarget.value)} />
        </label>
        <label>
          Periods
          <input key={`count-${grain}`} name="count" type="number" min={1} max={grain === 'year' ? 10 : 120} defaultValue={count}
            onChange={(e) => setCount(Number(e.currentTarget.value))} />
        </label>
      </form>
      <Refusal text={refusal} />
      {grid === undefined ? (
        refusal === undefined ? <Loading /> : null
      ) : (
        <>
          <div class="scroll">
            <ListTable
              class="grid plan"
              label="Plan grid"
              heads={[
                'Category',
                'Due',
                ...grid.periods.map((label, index) => (
                  <th key={label} class={index === grid.current ? 'current' : ''}>
                    <label class="check">
                      <input
                        type="checkbox"
                        aria-label={`Choose ${label}`}
                        checked={chosen.includes(index)}
                        onChange={(e) =>
                          setChosen(e.currentTarget.checked ? [...chosen, index] : chosen.filter((i) => i !== index))
                        }
                      />
                      {label}
                      {index === grid.current ? ' (now)' : ''}
                    </label>
                  </th>
                )),
              ]}
              rows={grid.rows}
              row={(row) => (
                <tr key={`${row.group}-${row.category}`} class={row.group}>
                  <th scope="row">
                    <button type="button" class="link" onClick={() => setCategory(row.category)}>
                      {row.category}
                    </button>
                    <span class="quiet"> {row.group}</span>
                  </th>
                  <td>{row.dueDay ?? ''}</td>
                  {row.cells.map((cell, index) => (
                    <td key={index} class={`num ${index === grid.current ? 'current' : ''}`}>
                      <Amount cents={cell.plannedCents} /> / <Amount cents={cell.actualCents} />
                      <span class="source"> {sourceText(cell.source)}</span>
                    </td>
                  ))}
                </tr>
              )}
            />
          </div>
          <Chart
            title="Planned against actual"
            labels={grid.periods}
            bars={[
              { name: 'Planned', kind: 'income', values: grid.periods.map((_, i) => sumOf(grid, i, 'plannedCents')) },
              { name: 'Actual', kind: 'spending', values: grid.periods.map((_, i) => sumOf(grid, i, 'actualCents')) },
            ]}
          />
        </>
      )}
      <form class="form-row" aria-label="Plan change" onSubmit={(e) => { e.preventDefault(); void plan(false); }}>
        <label>
          Category
          <input name="category" value={category} onInput={(e) => setCategory(e.currentTarget.value)} />
        </label>
        <label>
          Amount
          <input name="amount" value={amount} onInput={(e) => setAmount(e.currentTarget.value)} />
        </label>
        <button type="submit">Plan chosen periods</button>
        <button type="button" onClick={() => void plan(true)}>Clear chosen periods</button>
        <button type="button" onClick={() => void income()}>Set planned income</button>
        {problem === '' ? null : <span class="refusal">{problem}</span>}
      </form>
    </section>
  );
}

// The spending rows' total of one period (income rows are left out).
function sumOf(grid: api.BudgetGrid, index: number, key: 'plannedCents' | 'actualCents'): number {
  return grid.rows.filter((row) => row.group !== 'income').reduce((sum, row) => sum + row.cells[index][key], 0);
}

const kindChoices: [string, string][] = [
  ['', 'Guess'],
  ['fixed', 'Fixed'],
  ['flexible', 'Flexible'],
  ['nonMonthly', 'Non-monthly'],
];

function Groups({ side, version }: { side: Side; version: number }) {
  const [tick, setTick] = useState(0);
  const day = today();
  const [groups] = useLoad(() => api.budgetGroups(day, side), [day, side, version, tick]);
  const [split] = useLoad(() => api.needsWants(day), [day, tick]);
  const after = async (work: Promise<unknown>) => {
    if ((await attempt(work)) !== undefined) setTick((t) => t + 1);
  };
  if (groups === undefined || split === undefined) return <Loading />;
  const share = needsShare(split.needsCents, split.wantsCents);
  return (
    <>
      <section class="card" aria-label="Budget groups">
        <h2>Groups for {monthOf(day)}</h2>
        {groups.length === 0 ? <p class="quiet">No budgets yet.</p> : null}
        {groups.map((group) => (
          <ListTable
            key={group.kind}
            class="grid"
            label={group.label}
            caption={
              <>
                {group.label}: <Amount cents={group.spentCents} /> of <Amount cents={group.budgetCents} />
              </>
            }
            heads={['Category', 'Kind', num('This month'), num('Left'), num('Year so far')]}
            rows={group.rows}
            row={(row) => (
              <tr key={row.category}>
                <td>{row.category}</td>
                <td>
                  <select
                    aria-label={`Kind of ${row.category}`}
                    value={row.guessed ? '' : row.kind}
                    onChange={(e) => void after(api.setBudgetKind(row.category, e.currentTarget.value))}
                  >
                    {kindChoices.map(([value, label]) => (
                      <option key={value} value={value}>
                        {value === '' ? `${label} (${row.kind})` : label}
                      </option>
                    ))}
                  </select>
                </td>
                <td class="num">
                  <Amount cents={row.spentCents} /> of <Amount cents={row.budgetCents} />
                </td>
                <td class="num">
                  <Amount cents={row.remainingCents} />
                </td>
                <td class="num">
                  <Amount cents={row.yearSpentCents} /> of <Amount cents={row.yearBudgetCents} />
                </td>
              </tr>
            )}
          />
        ))}
      </section>
      <section class="card" aria-label="Needs and wants">
        <h2>Needs and wants over {split.months} months, as a year</h2>
        <div class="split-bar" role="img" aria-label={`Needs ${share}%, wants ${100 - share}%`}>
          <span class="needs" style={{ width: `${share}%` }} />
          <span class="wants" style={{ width: `${100 - share}%` }} />
        </div>
        <p>
          Needs <Amount cents={split.needsCents} />, wants <Amount cents={split.wantsCents} />
        </p>
        <ListTable
          class="grid"
          label="Needs and wants by category"
          heads={['Category', num('A year'), 'Need or want']}
          rows={split.rows}
          row={(row) => (
            <tr key={row.category}>
              <td>{row.category}</td>
              <td class="num">
                <Amount cents={row.annualCents} />
              </td>
              <td>
                <select
                  aria-label={`Need or want: ${row.category}`}
                  value={row.need ? 'need' : 'want'}
                  onChange={(e) => void after(api.setCategoryNeed(row.category, e.currentTarget.value === 'need'))}
                >
                  <option value="need">Need</option>
                  <option value="want">Want</option>
                </select>
                {row.guessed ? <span class="badge">guessed</span> : (
                  <button type="button" class="link" onClick={() => void after(api.setCategoryNeed(row.category, null))}>
                    Guess again
                  </button>
                )}
              </td>
            </tr>
          )}
        />
      </section>
    </>
  );
}
