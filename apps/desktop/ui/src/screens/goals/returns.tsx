// returns.tsx: the Returns page: the portfolio's recorded years as an editable table (start, end
// and money added, with the added amount offered from the books), and a hand-drawn chart of each
// year's return beside the S&P 500's, with both compounded over the years that have both.
import { useState } from 'preact/hooks';

import * as goalsApi from '../../api/goals/goals';
import * as planApi from '../../api/planning/plans';
import type { ReturnsReport, YearReturn } from '../../api/goals/goals';
import { Amount, attempt, Loading, useLoad, useNewest } from '../../components/common';
import { showError } from '../../lib/errors';
import { rateText } from '../../lib/goals/goals';
import { Plot } from '../../components/chart';
import { centsForInput, parseAmount, type Cents } from '../../lib/money';
import { ListTable, num } from '../../components/list_table';

type YearForm = { year: string; start: string; end: string; added: string };
const emptyYear: YearForm = { year: '', start: '', end: '', added: '' };

function formOf(row: YearReturn, recordedStart: boolean): YearForm {
  return {
    year: String(row.year),
    start: recordedStart ? centsForInput(row.startCents) : '',
    end: centsForInput(row.endCents),
    added: centsForInput(row.addedCents),
  };
}

function YearEditor({ initial, saved }: { initial: YearForm; saved: (report: ReturnsReport) => void }) {
  const [form, setForm] = useState<YearForm>(initial);
  const set = (patch: Partial<YearForm>) => setForm((f) => ({ ...f, ...patch }));
  const { ask } = useNewest();
  const offer = async () => {
    const year = Number(form.year.trim());
    if (!Number.isInteger(year)) return showError('Enter the year first, like 2025.');
    const cents = await attempt(ask(planApi.suggestedAdded(year)));
    if (cents !== undefined) set({ added: centsForInput(cents) });
  };
  const save = async (event: Event) => {
    event.preventDefault();
    const year = Number(form.year.trim());
    if (!/^\d{4}$/.test(form.year.trim())) return showError('Enter the year like 2025.');
    const end = parseAmount(form.end);
    if (!end.ok) return showError(end.error);
    const added = form.added.trim() === '' ? { ok: true as const, value: 0 } : parseAmount(form.added);
    if (!added.ok) return showError(added.error);
    let startCents: Cents | undefined;
    if (form.start.trim() !== '') {
      const start = parseAmount(form.start);
      if (!start.ok) return showError(start.error);
      startCents = start.value;
    }
    const report = await attempt(goalsApi.setPortfolioYear({ year, startCents, endCents: end.value, addedCents: added.value }));
    if (report === undefined) return;
    setForm(emptyYear);
    saved(report);
  };
  return (
    <form class="inline year-editor" aria-label="Portfolio year" onSubmit={save}>
      <input aria-label="Year" name="year" size={5} placeholder="Year" value={form.year} onInput={(e) => set({ year: e.currentTarget.value })} />
      <input aria-label="Start value" name="start" class="amount-input" placeholder="Start (last year's end)" value={form.start} onInput={(e) => set({ start: e.currentTarget.value })} />
      <input aria-label="End value" name="end" class="amount-input" placeholder="End" value={form.end} onInput={(e) => set({ end: e.currentTarget.value })} />
      <input aria-label="Money added" name="added" class="amount-input" placeholder="Added less taken out" value={form.added} onInput={(e) => set({ added: e.currentTarget.value })} />
      <button type="button" onClick={() => void offer()}>
        From the books
      </button>
      <button type="submit">Save year</button>
    </form>
  );
}

// Two bars a year around the zero line, the household's return and the S&P 500's, in tenths of
// a percent on the value axis.
const tenths = (rate: number | null) => (rate === null || !Number.isFinite(rate) ? null : Math.round(rate * 1000));
const percentTick = (value: number) => `${value / 10}%`;

function ReturnsChart({ years }: { years: YearReturn[] }) {
  if (years.length === 0) return null;
  const points = years.map((y) => ({ year: y.year, yours: tenths(y.returnRate), market: tenths(y.sp500Rate) }));
  return (
    <Plot
      class="returns-chart"
      title="Each year's return beside the S&P 500's"
      xTitle="Year"
      yTitle="Return"
      labels={points.map((p) => String(p.year))}
      values={points.flatMap((p) => [p.yours, p.market]).filter((v): v is number => v !== null)}
      axis={{ unit: 10, count: 4 }}
      tick={percentTick}
      keys={[
        { name: 'Your return', kind: 'yours' },
        { name: 'S&P 500', kind: 'market' },
      ]}
      widest={110}
      height={220}
    >
      {(g) => {
        const bar = Math.max(2, Math.min(24, g.slot / 3));
        const barOf = (value: number | null, x: number, cls: string) =>
          value === null ? null : (
            <rect class={`bar ${cls}`} x={x} y={Math.min(g.y(0), g.y(value))} width={bar} height={Math.max(1, Math.abs(g.y(value) - g.y(0)))}>
              <title>{percentTick(value)}</title>
            </rect>
          );
        return points.map((p, i) => {
          const x = g.x((i + 0.5) / points.length) - bar;
          return (
            <g key={p.year} data-year={p.year}>
              {barOf(p.yours, x, 'yours')}
              {barOf(p.market, x + bar, 'market')}
            </g>
          );
        });
      }}
    </Plot>
  );
}

export function ReturnsScreen() {
  const [report, setReport] = useState<ReturnsReport | undefined>(undefined);
  const [loaded] = useLoad(goalsApi.yearlyReturns, []);
  const [editing, setEditing] = useState<YearForm>(emptyYear);
  const shown = report ?? loaded;
  const remove = async (year: number) => {
    const next = await attempt(goalsApi.removePortfolioYear(year));
    if (next !== undefined) setReport(next);
  };
  return (
    <>
      {shown === undefined ? <Loading /> : null}
      {shown !== undefined ? (
        <>
          <ListTable
            class="returns"
            heads={['Year', num('Start'), num('End'), num('Added'), num('Gain'), num('Your return'), num('S&P 500'), '']}
            rows={shown.years}
            row={(y) => (
              <tr key={y.year} data-year={y.year}>
                <td>{y.year}</td>
                <td class="num">
                  <Amount cents={y.startCents} />
                </td>
                <td class="num">
                  <Amount cents={y.endCents} />
                </td>
                <td class="num">
                  <Amount cents={y.addedCents} />
                </td>
                <td class="num">
                  <Amount cents={y.gainCents} />
                </td>
                <td class="num yours">{rateText(y.returnRate)}</td>
                <td class="num market">{rateText(y.sp500Rate)}</td>
                <td>
                  <button type="button" onClick={() => setEditing(formOf(y, y.startCents !== 0))}>
                    Edit
                  </button>
                  <button type="button" onClick={() => void remove(y.year)}>
                    Remove
                  </button>
                </td>
              </tr>
            )}
          />
          <YearEditor key={editing.year} initial={editing} saved={setReport} />
          <ReturnsChart years={shown.years} />
          {shown.years.length > 0 ? <p class="quiet">Blue bars are yours, gold bars the S&amp;P 500's.</p> : null}
          <p class="returns-totals">
            Together: yours <span class="yours-total">{rateText(shown.yoursTotal)}</span>, the S&amp;P 500{' '}
            <span class="market-total">{rateText(shown.sp500Total)}</span>.{' '}
            <span class="quiet">Market figures through {shown.dataThrough}.</span>
          </p>
        </>
      ) : null}
    </>
  );
}
