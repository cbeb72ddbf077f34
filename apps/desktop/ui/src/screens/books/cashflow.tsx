// cashflow.tsx: money in and out per period over a range, and the forecast of the months ahead,
// each as a chart with its table.
import { useState } from 'preact/hooks';

import * as forecastApi from '../../api/books/forecast';
import * as totalsApi from '../../api/books/totals';
import { Amount, DayFilter, Loading, SideSelect, useLoad } from '../../components/common';
import { Chart } from '../../components/chart';
import { SaveReport } from '../../components/save_report';
import { addMonths, firstDay, monthOf, today } from '../../lib/dates';
import { formatCents, type Cents } from '../../lib/money';
import { rangeText } from '../../lib/reports/reports';
import { ListTable, num } from '../../components/list_table';

const grains: totalsApi.Grain[] = ['week', 'month', 'quarter', 'year'];

type AmountRow = { key: string; amounts: Cents[]; count?: number };

// One row per period: its name, its amounts, and how many lines it counts when that is known.
function AmountTable({ label, heads, rows }: { label: string; heads: string[]; rows: AmountRow[] }) {
  return (
    <ListTable
      class="grid"
      label={label}
      heads={heads.map((head, index) => (index === 0 ? <th class="">{head}</th> : num(head)))}
      rows={rows}
      row={(row) => (
        <tr key={row.key}>
          <td>{row.key}</td>
          {row.amounts.map((cents, index) => (
            <td key={index} class="num">
              <Amount cents={cents} />
            </td>
          ))}
          {row.count === undefined ? null : <td class="num">{row.count}</td>}
        </tr>
      )}
    />
  );
}

function CashFlow() {
  const [from, setFrom] = useState(() => firstDay(addMonths(monthOf(today()), -11)));
  const [to, setTo] = useState(today);
  const [grain, setGrain] = useState<totalsApi.Grain>('month');
  const [side, setSide] = useState('');
  const [rows, , refusal] = useLoad(() => totalsApi.cashFlow(from, to, grain, side), [from, to, grain, side], true);
  return (
    <section class="card" aria-label="Cash flow">
      <h2>Cash flow</h2>
      <form class="form-row" onSubmit={(e) => e.preventDefault()}>
        <DayFilter name="from" label="From" value={from} set={setFrom} />
        <DayFilter name="to" label="To" value={to} set={setTo} />
        <label>
          By
          <select name="grain" value={grain} onChange={(e) => setGrain(e.currentTarget.value as totalsApi.Grain)}>
            {grains.map((g) => (
              <option key={g} value={g}>
                {g}
              </option>
            ))}
          </select>
        </label>
        <SideSelect value={side} onChange={setSide} />
      </form>
      {refusal !== undefined ? (
        <p class="quiet refusal">{refusal}</p>
      ) : rows === undefined ? (
        <Loading />
      ) : (
        <>
          <Chart
            title="Money in and out"
            labels={rows.map((row) => row.period)}
            bars={[
              { name: 'In', kind: 'income', values: rows.map((row) => row.incomeCents) },
              { name: 'Out', kind: 'spending', values: rows.map((row) => -row.spendingCents) },
            ]}
            line={{ name: 'Kept', kind: 'net', values: rows.map((row) => row.netCents) }}
          />
          <AmountTable
            label="Cash flow table"
            heads={['Period', 'In', 'Out', 'Kept', 'Lines']}
            rows={rows.map((row) => ({ key: row.period, amounts: [row.incomeCents, row.spendingCents, row.netCents], count: row.count }))}
          />
          <SaveReport
            report={() => ({
              title: 'Cash flow',
              range: rangeText(from, to),
              side: null,
              headline: `Kept ${formatCents(rows.reduce((sum, row) => sum + row.netCents, 0))}`,
              columns: ['Period', 'In', 'Out', 'Kept', 'Lines'],
              rows: rows.map((row) => [row.period, { cents: row.incomeCents }, { cents: row.spendingCents }, { cents: row.netCents }, String(row.count)]),
            })}
          />
        </>
      )}
    </section>
  );
}

function ForecastView() {
  const [months, setMonths] = useState(12);
  const [ahead, , refusal] = useLoad(() => forecastApi.forecast(months), [months], true);
  return (
    <section class="card" aria-label="Forecast">
      <h2>Forecast</h2>
      <form class="form-row" onSubmit={(e) => e.preventDefault()}>
        <label>
          Months ahead
          <select name="months" value={months} onChange={(e) => setMonths(Number(e.currentTarget.value))}>
            {[3, 6, 12, 24, 36, 60].map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </label>
      </form>
      {refusal !== undefined ? (
        <p class="quiet refusal">{refusal}</p>
      ) : ahead === undefined ? (
        <Loading />
      ) : (
        <>
          <p class="quiet">
            Starts from <Amount cents={ahead.startBalanceCents} /> across your accounts, based on {ahead.historyMonths} month
            {ahead.historyMonths === 1 ? '' : 's'} of history{ahead.seasonalIncome ? ', with income following last year' : ''}.
          </p>
          <Chart
            title="Expected balance"
            labels={ahead.months.map((month) => month.month)}
            line={{ name: 'Balance', kind: 'balance', values: ahead.months.map((month) => month.balanceCents) }}
          />
          <AmountTable
            label="Forecast table"
            heads={['Month', 'In', 'Out', 'Net', 'Balance']}
            rows={ahead.months.map((month) => ({
              key: month.month,
              amounts: [month.incomeCents, month.spendingCents, month.netCents, month.balanceCents],
            }))}
          />
          <SaveReport
            report={() => ({
              title: 'Forecast',
              range: `The next ${months} months from ${today()}`,
              side: null,
              headline: `Expected balance ${formatCents(ahead.months.at(-1)?.balanceCents ?? ahead.startBalanceCents)}`,
              columns: ['Month', 'In', 'Out', 'Net', 'Balance'],
              rows: ahead.months.map((month) => [
                month.month,
                { cents: month.incomeCents },
                { cents: month.spendingCents },
                { cents: month.netCents },
                { cents: month.balanceCents },
              ]),
            })}
          />
        </>
      )}
    </section>
  );
}

export function CashFlowScreen() {
  return (
    <div class="stack">
      <CashFlow />
      <ForecastView />
    </div>
  );
}
