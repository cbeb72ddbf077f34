// net_worth.tsx: net worth over weeks, months, quarters or years (asset classes stacked above
// zero, debts below, the net as a line), per owner and side; each period's figures, each
// account's line, the monthly history with recorded months marked, and the balance sheet.
import { useState } from 'preact/hooks';

import * as api from '../../api/reports/overview';
import type { BalanceSheet, SheetLine } from '../../api/reports/overview';
import { Amount, Loading, SideSelect, useLoad } from '../../components/common';
import { LinesChart } from '../../components/lines_chart';
import { StackedChart } from '../../components/stacked_chart';
import { stack } from '../../lib/reports/overview';
import { ListTable } from '../../components/list_table';

function Series() {
  const [grain, setGrain] = useState('month');
  const [periods, setPeriods] = useState(0);
  const [owner, setOwner] = useState('all');
  const [side, setSide] = useState('');
  const [series, , refusal] = useLoad(
    () => api.netWorthSeries(grain, periods, owner, side === '' ? null : side),
    [grain, periods, owner, side],
    true,
  );
  return (
    <section class="card" aria-label="Net worth over time">
      <div class="filters">
        <label>
          Grain
          <select name="grain" value={grain} onChange={(e) => setGrain(e.currentTarget.value)}>
            <option value="week">Weeks</option>
            <option value="month">Months</option>
            <option value="quarter">Quarters</option>
            <option value="year">Years</option>
          </select>
        </label>
        <label>
          Periods
          <input
            name="periods"
            type="number"
            min={0}
            max={260}
            value={periods}
            onChange={(e) => setPeriods(Math.max(0, Math.trunc(Number(e.currentTarget.value) || 0)))}
          />
          <span class="quiet"> (0: from the first line)</span>
        </label>
        <label>
          Owner
          <select name="owner" value={owner} onChange={(e) => setOwner(e.currentTarget.value)}>
            <option value="all">Everyone</option>
            {(series?.owners ?? []).map((o) => (
              <option key={o.id} value={o.id}>
                {o.label}
              </option>
            ))}
          </select>
        </label>
        <SideSelect value={side} onChange={setSide} />
      </div>
      {refusal !== undefined ? <p class="error">{refusal}</p> : null}
      {series === undefined ? (
        refusal === undefined ? <Loading /> : null
      ) : (
        <>
          <StackedChart
            title="Assets and debts by class"
            bars={series.periods.map((p) => ({
              label: p.period,
              net: p.netWorthCents,
              segments: stack(p, series.assetClasses, series.debtClasses).map((s) => ({
                name: s.name,
                from: s.from,
                to: s.to,
                kind: `${s.kind} class-${s.index}`,
              })),
            }))}
          />
          <ListTable
            class="periods"
            heads={['Period', 'Net worth', 'Change', 'Income', 'Spending']}
            rows={series.periods}
            row={(p) => (
              <tr key={p.period} data-period={p.period}>
                <td>{p.period}</td>
                <td class="num" data-net>
                  <Amount cents={p.netWorthCents} />
                </td>
                <td class="num">
                  <Amount cents={p.changeCents} />
                </td>
                <td class="num">
                  <Amount cents={p.incomeCents} />
                </td>
                <td class="num">
                  <Amount cents={p.spendingCents} />
                </td>
              </tr>
            )}
          />
          <h3>Accounts</h3>
          <ul class="account-lines">
            {series.accounts.map((a) => (
              <li key={a.id} data-account={a.name}>
                <span>{a.name}</span> <span class="quiet">{a.kind}</span>{' '}
                <Amount cents={a.values[a.values.length - 1] ?? 0} />
                <LinesChart title={`${a.name} over time`} lines={[{ name: a.name, values: a.values, kind: 'account' }]} />
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

function History() {
  const [months, setMonths] = useState(12);
  const [points, , refusal] = useLoad(() => api.netWorthHistory(months), [months], true);
  return (
    <section class="card" aria-label="History">
      <h2>History</h2>
      <label>
        Months
        <input
          name="months"
          type="number"
          min={1}
          max={120}
          value={months}
          onChange={(e) => setMonths(Math.trunc(Number(e.currentTarget.value) || 0))}
        />
      </label>
      {refusal !== undefined ? <p class="error">{refusal}</p> : null}
      {points === undefined ? null : (
        <>
          <LinesChart
            title="Net worth by month"
            labels={points.map((p) => p.month)}
            lines={[{ name: 'Net worth', values: points.map((p) => p.netWorthCents), kind: 'net', marked: points.map((p) => p.recorded) }]}
          />
          <ListTable
            class="history"
            rows={points}
            row={(p) => (
              <tr key={p.month} data-month={p.month} class={p.recorded ? 'recorded' : ''}>
                <td>{p.month}</td>
                <td class="num">
                  <Amount cents={p.netWorthCents} />
                </td>
                <td>{p.recorded ? 'recorded' : ''}</td>
              </tr>
            )}
          />
        </>
      )}
    </section>
  );
}

function Lines({ title, lines }: { title: string; lines: SheetLine[] }) {
  return (
    <ListTable
      class="sheet"
      label={title}
      caption={title}
      rows={lines}
      row={(l) => (
        <tr key={l.name}>
          <td>{l.name}</td>
          <td class="quiet">{l.kind}</td>
          <td class="quiet">{l.group ?? ''}</td>
          <td class="num">
            <Amount cents={l.cents} />
          </td>
        </tr>
      )}
    />
  );
}

// Assets, debts and the net of a balance sheet; `figure` marks the net for the tests.
export function SheetTotals({ sheet, figure }: { sheet: BalanceSheet; figure: string }) {
  return (
    <dl class="figures">
      <dt>Assets</dt>
      <dd>
        <Amount cents={sheet.assetsCents} />
      </dd>
      <dt>Debts</dt>
      <dd>
        <Amount cents={sheet.debtsCents} />
      </dd>
      <dt>Net worth</dt>
      <dd data-figure={figure}>
        <Amount cents={sheet.netWorthCents} />
      </dd>
    </dl>
  );
}

function Sheet() {
  const [sheet] = useLoad(api.balanceSheet, []);
  if (sheet === undefined) return <Loading />;
  return (
    <section class="card" aria-label="Balance sheet">
      <h2>Balance sheet</h2>
      <Lines title="Assets" lines={sheet.assets} />
      <Lines title="Debts" lines={sheet.debts} />
      <SheetTotals sheet={sheet} figure="sheet-net" />
      {sheet.groups.length === 0 ? null : (
        <ListTable
          class="groups"
          label="Groups"
          rows={sheet.groups}
          row={(g) => (
            <tr key={g.name}>
              <td>{g.name}</td>
              <td class="num">
                <Amount cents={g.assetsCents} />
              </td>
              <td class="num">
                <Amount cents={g.debtsCents} />
              </td>
              <td class="num">
                <Amount cents={g.netCents} />
              </td>
            </tr>
          )}
        />
      )}
    </section>
  );
}

export function NetWorthScreen() {
  return (
    <div class="stack net-worth">
      <Series />
      <History />
      <Sheet />
    </div>
  );
}
