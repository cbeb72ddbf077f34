// plan_check.tsx: the Plan check page: what to fix in the viewed plan (each gap linking to its
// page and field), what looks good, the refine list (yours, assumed or kept; keep, keep all),
// the engine's assumptions with each option's probability as a bar, and the books' figures
// beside the plan's, which can be written into the base plan.
import { useEffect, useState } from 'preact/hooks';

import * as plansApi from '../../api/planning/plans';
import type { AssumptionRow, PlanCheck, PlanFromBooks, Prefill, Refine } from '../../api/planning/plans';
import { useNewest } from '../../components/common';
import { PlanSwitcher } from '../../components/plan_switcher';
import { IpcError } from '../../lib/ipc';
import { formatCents } from '../../lib/money';
import { SuggestedAssumptions } from '../../components/ask_aids';
import { ListTable } from '../../components/list_table';
import { Refusal } from '../../components/result';

const message = (error: unknown) => (error instanceof IpcError ? error.message : String(error));
const kPages = { Retirement: '#/retirement', Documents: '#/documents' } as const;
const kBuckets = { cash: 'Cash', taxable: 'Taxable', traditional: 'Pre-tax retirement', roth: 'Roth' } as const;

function CheckView({ check }: { check: PlanCheck }) {
  return (
    <section class="card" aria-label="Plan check">
      <h2>Plan check</h2>
      <p class={`plan-check-summary ${check.complete ? 'tone-good' : 'tone-warn'}`}>{check.summary}</p>
      {check.gaps.length > 0 && (
        <ol class="plan-gaps">
          {check.gaps.map((gap) => (
            <li key={gap.key} class={`plan-gap weight-${gap.weight}`} data-gap={gap.key}>
              <strong>{gap.title}</strong>
              <p>{gap.detail}</p>
              <a href={kPages[gap.page] ?? '#/retirement'}>
                {gap.field ? `${gap.page}: ${gap.field}` : gap.page}
              </a>
            </li>
          ))}
        </ol>
      )}
      {check.looksGood.length > 0 && (
        <p class="quiet">Looks good: {check.looksGood.join(', ')}</p>
      )}
    </section>
  );
}

function RefineView({ page, onKeep, onKeepAll }: { page: Refine; onKeep: (key: string) => void; onKeepAll: () => void }) {
  return (
    <section class="card" aria-label="Refine your plan">
      <h2>Refine your plan</h2>
      {page.example && <p class="quiet">The plan still uses example figures: save your household first.</p>}
      <p>
        {page.toReview === 0 ? 'Nothing left to review.' : `${page.toReview} to review.`}{' '}
        {page.toReview > 0 && (
          <button type="button" onClick={onKeepAll}>
            Keep all
          </button>
        )}
      </p>
      <ListTable
        class="refine-table"
        heads={['Value', 'In the plan', 'Status', '']}
        rows={page.items}
        row={(item) => (
          <tr key={item.key} data-key={item.key}>
            <td>
              {item.label}
              {item.why && <div class="quiet">{item.why}</div>}
            </td>
            <td>{item.value}</td>
            <td class={`status-${item.status}`}>{item.status === 'yours' ? 'Yours' : item.status === 'kept' ? 'Kept' : 'Assumed'}</td>
            <td>
              {item.status === 'assumed' && (
                <button type="button" onClick={() => onKeep(item.key)}>
                  Keep
                </button>
              )}
            </td>
          </tr>
        )}
      />
    </section>
  );
}

function AssumptionsView({ rows, onPick }: { rows: AssumptionRow[]; onPick: (key: string, label: string) => void }) {
  return (
    <section class="card" aria-label="Assumptions">
      <h2>Assumptions</h2>
      {rows.map((row) => (
        <fieldset key={row.key} class="assumption" data-key={row.key}>
          <legend>
            {row.key.split('_').join(' ')}
            {row.picked && (
              <button type="button" class="link" onClick={() => onPick(row.key, '')}>
                {' '}
                Use the likeliest
              </button>
            )}
          </legend>
          {row.options.map((option) => (
            <label key={option.label} class="assumption-option">
              <input
                type="radio"
                name={`pick-${row.key}`}
                checked={option.label === row.active}
                onChange={() => onPick(row.key, option.label)}
              />
              <span class="option-label">{option.label}</span>
              <span class="bar-track" aria-hidden="true">
                <span class="bar" style={{ width: `${Math.round(option.probability * 100)}%` }} />
              </span>
              <span class="num">{Math.round(option.probability * 100)}%</span>
              <span class="quiet">{option.source}</span>
            </label>
          ))}
        </fieldset>
      ))}
    </section>
  );
}

function BooksView({ books, prefill, onUse }: { books: PlanFromBooks; prefill?: Prefill; onUse: (what: 'spending' | 'business') => void }) {
  const money = (cents: number | null) => (cents === null ? 'no data yet' : formatCents(cents));
  return (
    <section class="card" aria-label="From your books">
      <h2>From your books</h2>
      <p class="quiet">
        {books.from} to {books.to}: {books.monthsWithData} months with statements. Using the books' figures always
        changes the base plan, whichever plan is viewed.
      </p>
      <p>
        Spending: {money(books.spendingCents)} a year in the books, {formatCents(books.planSpendingCents)} in the plan.{' '}
        <button type="button" onClick={() => onUse('spending')}>
          Use the books' spending
        </button>
      </p>
      {books.business && (
        <p>
          Business profit: {money(books.businessProfitCents)} a year in the books,{' '}
          {books.planBusinessCents === null ? 'none' : formatCents(books.planBusinessCents)} in the plan.{' '}
          <button type="button" onClick={() => onUse('business')}>
            Use the books' business profit
          </button>
        </p>
      )}
      {prefill && (
        <div class="prefill">
          <h3>For the getting-started interview</h3>
          <ul>
            <li>Cash: {formatCents(prefill.cashCents)}</li>
            <li>Taxable: {formatCents(prefill.taxableCents)}</li>
            <li>Pre-tax retirement: {formatCents(prefill.traditionalCents)}</li>
            <li>Roth: {formatCents(prefill.rothCents)}</li>
            <li>Debts: {formatCents(prefill.debtsCents)}</li>
          </ul>
          <ul class="quiet">
            {prefill.accounts.map((a, i) => (
              <li key={i}>
                {a.name}: {kBuckets[a.bucket]}, {formatCents(a.cents)}
              </li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}

export function PlanCheckScreen() {
  const [version, setVersion] = useState(0);
  const [check, setCheck] = useState<PlanCheck>();
  const [page, setPage] = useState<Refine>();
  const [rows, setRows] = useState<AssumptionRow[]>();
  const [books, setBooks] = useState<PlanFromBooks>();
  const [prefill, setPrefill] = useState<Prefill>();
  const [refusal, setRefusal] = useState<string>();
  const [done, setDone] = useState<string>();
  const refresh = () => setVersion((v) => v + 1);
  const { ask } = useNewest();
  useEffect(() => {
    ask(Promise.all([plansApi.planCheck(), plansApi.refinePlan(), plansApi.assumptions(), plansApi.planFromBooks(), plansApi.interviewPrefill()]))
      .then(([c, r, a, b, p]) => {
        setCheck(c);
        setPage(r);
        setRows(a);
        setBooks(b);
        setPrefill(p);
      })
      .catch((error) => setRefusal(message(error)));
  }, [version]);
  const act = async (step: () => Promise<unknown>, said?: string) => {
    try {
      await step();
      setRefusal(undefined);
      setDone(said);
      refresh();
    } catch (error) {
      setRefusal(message(error));
    }
  };
  const use = (what: 'spending' | 'business') =>
    void act(async () => {
      const cents = what === 'spending' ? await plansApi.useBooksSpending() : await plansApi.useBooksBusiness();
      setDone(`The base plan now has ${formatCents(cents)} a year of ${what === 'spending' ? 'spending' : 'business income'}.`);
    });
  return (
    <div class="plan-check-screen">
      <PlanSwitcher version={version} onChange={refresh} />
      <Refusal text={refusal} />
      {done !== undefined && <p class="notice">{done}</p>}
      {check ? <CheckView check={check} /> : <p class="quiet">Checking the plan…</p>}
      {page && (
        <RefineView
          page={page}
          onKeep={(key) => void act(() => plansApi.keepAssumption(key))}
          onKeepAll={() => void act(() => plansApi.keepAllAssumptions())}
        />
      )}
      {rows && <AssumptionsView rows={rows} onPick={(key, label) => void act(() => plansApi.setPick(key, label))} />}
      <SuggestedAssumptions apply={(key, label) => void act(() => plansApi.setPick(key, label), `Now planning with ${label} for ${key}.`)} />
      {books && <BooksView books={books} prefill={prefill} onUse={use} />}
    </div>
  );
}
