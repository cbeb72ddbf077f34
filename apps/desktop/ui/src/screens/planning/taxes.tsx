// taxes.tsx: the Taxes page: the quick estimate of a year's federal, state and payroll tax on
// wages, and the income of one or more years as bars by federal rate.
import { useEffect, useState } from 'preact/hooks';

import * as planApi from '../../api/planning/plans';
import * as taxes from '../../api/planning/taxes';
import type { FilingStatus, TaxEstimate, YearByRate } from '../../api/planning/taxes';
import { Facts, FilingSelect, outcome, StateSelect, useShown } from '../../components/forms';
import { parseAmount } from '../../lib/money';
import { formatDollars, formatRate, readYear, stateName } from '../../lib/planning/taxes';
import { ListTable } from '../../components/list_table';
import { Refusal } from '../../components/result';

function EstimateFigures({ estimate, state }: { estimate: TaxEstimate; state: string }) {
  const rows: [string, string, string][] = [
    ['Federal income tax', 'federal', formatDollars(estimate.federalCents)],
    ['State income tax', 'state', formatDollars(estimate.stateCents)],
    ['Payroll tax', 'payroll', formatDollars(estimate.ficaCents)],
    ['Total', 'total', formatDollars(estimate.totalCents)],
    ['Effective rate', 'effective', formatRate(estimate.effectiveRate)],
    ['Marginal federal rate', 'marginal', formatRate(estimate.marginalRate)],
  ];
  return (
    <>
      <Facts prefix="tax" rows={rows} />
      {estimate.stateIsEstimate ? (
        <p class="quiet estimate-note">
          The state figure for {stateName(state)} is an estimate: Marlow models its schedule in a simplified form.
        </p>
      ) : null}
    </>
  );
}

function QuickEstimate() {
  const [wages, setWages] = useState('');
  const [filing, setFiling] = useState<FilingStatus>('single');
  const [state, setState] = useState('');
  const [shown, show] = useShown<{ estimate: TaxEstimate; state: string }>();

  const run = async (event: Event) => {
    event.preventDefault();
    const amount = parseAmount(wages);
    if (!amount.ok) return show({ refusal: amount.error });
    const asked = state.trim();
    await show(
      outcome(async () => ({
        estimate: await taxes.estimateTax({ wagesCents: amount.value, filing, state: asked }),
        state: asked,
      })),
    );
  };

  return (
    <section class="card" aria-label="Quick tax estimate">
      <h2>Quick estimate</h2>
      <p class="quiet lead">Federal, state and payroll tax on a year's wages, on the 2026 tables.</p>
      <form class="form-row" onSubmit={run}>
        <label>
          Wages
          <input name="wages" class="amount-input" inputMode="decimal" value={wages} onInput={(e) => setWages(e.currentTarget.value)} />
        </label>
        <FilingSelect value={filing} onChange={setFiling} />
        <StateSelect value={state} onChange={setState} />
        <button type="submit">Estimate</button>
      </form>
      <Refusal text={shown.refusal} quiet />
      {shown.value ? <EstimateFigures estimate={shown.value.estimate} state={shown.value.state} /> : null}
    </section>
  );
}

type YearDraft = { key: number; year: string; income: string };

function YearBars({ year }: { year: YearByRate }) {
  const whole = Math.max(year.agiCents, 1);
  return (
    <div class="by-rate-year" aria-label={`Income of ${year.year} by rate`}>
      <h3>{year.year}</h3>
      <ListTable
        class="grid by-rate"
        rows={year.slices}
        row={(slice, index) => (
          <tr key={index} class="rate-slice">
            <td class="num slice-rate">{formatRate(slice.rate)}</td>
            <td class="slice-bar">
              <span class={slice.rate === 0 ? 'rate-bar zero-rate' : 'rate-bar'} style={{ width: `${(100 * slice.cents) / whole}%` }} />
            </td>
            <td class="num slice-cents">{formatDollars(slice.cents)}</td>
          </tr>
        )}
      />
      <p>
        Federal tax <span class="num year-tax">{formatDollars(year.taxCents)}</span>, effective rate{' '}
        <span class="num year-rate">{formatRate(year.effectiveRate)}</span> of{' '}
        <span class="num">{formatDollars(year.agiCents)}</span>.
      </p>
    </div>
  );
}

function ByRate() {
  const [filing, setFiling] = useState<FilingStatus>('single');
  const [drafts, setDrafts] = useState<YearDraft[]>([{ key: 1, year: String(new Date().getFullYear()), income: '' }]);
  const [next, setNext] = useState(2);
  const [shown, show] = useShown<YearByRate[]>();

  const edit = (key: number, change: Partial<YearDraft>) =>
    setDrafts(drafts.map((draft) => (draft.key === key ? { ...draft, ...change } : draft)));

  const run = async (event: Event) => {
    event.preventDefault();
    const asked: taxes.YearIncome[] = [];
    for (const draft of drafts) {
      const year = readYear(draft.year);
      const income = parseAmount(draft.income);
      if (!year.ok) return show({ refusal: year.error });
      if (!income.ok) return show({ refusal: income.error });
      asked.push({ year: year.value, agiCents: income.value });
    }
    await show(outcome(() => taxes.taxByRate(filing, asked)));
  };

  return (
    <section class="card" aria-label="Income by rate">
      <h2>Income by rate</h2>
      <p class="quiet lead">How each year's income falls into the federal brackets, after the standard deduction.</p>
      <form class="stack" onSubmit={run}>
        <div class="form-row">
          <FilingSelect value={filing} onChange={setFiling} />
        </div>
        {drafts.map((draft) => (
          <div class="form-row year-row" key={draft.key}>
            <label>
              Year
              <input name="year" size={6} value={draft.year} onInput={(e) => edit(draft.key, { year: e.currentTarget.value })} />
            </label>
            <label>
              Income
              <input
                name="income"
                class="amount-input"
                inputMode="decimal"
                value={draft.income}
                onInput={(e) => edit(draft.key, { income: e.currentTarget.value })}
              />
            </label>
            {drafts.length > 1 ? (
              <button type="button" onClick={() => setDrafts(drafts.filter((d) => d.key !== draft.key))}>
                Remove
              </button>
            ) : null}
          </div>
        ))}
        <div class="inline">
          <button
            type="button"
            onClick={() => {
              const last = drafts[drafts.length - 1];
              const year = readYear(last?.year ?? '');
              setDrafts([...drafts, { key: next, year: year.ok ? String(year.value + 1) : '', income: last?.income ?? '' }]);
              setNext(next + 1);
            }}
          >
            Add a year
          </button>
          <button type="submit">Show by rate</button>
        </div>
      </form>
      <Refusal text={shown.refusal} quiet />
      {shown.value?.map((year, index) => <YearBars key={index} year={year} />)}
    </section>
  );
}

// Last year's total tax and AGI, which the business side's quarterly estimate reads for its
// safe harbour.
function PriorYear() {
  const [texts, setTexts] = useState<{ total: string; agi: string }>();
  const [shown, show] = useShown<string>();
  useEffect(() => {
    void planApi.priorYearTax().then((p) =>
      setTexts({
        total: p ? (p.totalTaxCents / 100).toFixed(2) : '',
        agi: p ? (p.agiCents / 100).toFixed(2) : '',
      }),
    );
  }, []);
  if (!texts) return null;
  const save = async () => {
    const total = parseAmount(texts.total);
    const agi = parseAmount(texts.agi);
    if (texts.total.trim() === '' && texts.agi.trim() === '') {
      await show(outcome(async () => (await planApi.setPriorYearTax(null), 'Cleared.')));
      return;
    }
    if (!total.ok || !agi.ok) return show({ refusal: "Enter last year's total tax and AGI in dollars." });
    await show(
      outcome(async () => (await planApi.setPriorYearTax({ totalTaxCents: total.value, agiCents: agi.value }), 'Saved.')),
    );
  };
  return (
    <section class="card" aria-label="Last year's tax">
      <h2>Last year's tax</h2>
      <div class="form-row">
        <label>
          Total tax
          <input name="priorTotal" value={texts.total} onInput={(e) => setTexts({ ...texts, total: e.currentTarget.value })} />
        </label>
        <label>
          AGI
          <input name="priorAgi" value={texts.agi} onInput={(e) => setTexts({ ...texts, agi: e.currentTarget.value })} />
        </label>
        <button type="button" onClick={() => void save()}>
          Save
        </button>
      </div>
      {shown.value ? <p class="quiet">{shown.value}</p> : null}
      <Refusal text={shown.refusal} quiet />
    </section>
  );
}

export function TaxesScreen() {
  return (
    <div class="stack">
      <QuickEstimate />
      <ByRate />
      <PriorYear />
    </div>
  );
}
