// retirement.tsx: the Retirement page: the quick plan of one person (ages, pay, savings, Social
// Security) and its result: the chance of success with the alerts, the fan of simulated
// balances, the yearly table, the final balances, milestones, the legacy estimate and the
// self-employed saving limits.
import { Fragment } from 'preact';
import { useState } from 'preact/hooks';

import * as plans from '../../api/planning/plans';
import type { QuickPlanResult, YearPoint } from '../../api/planning/plan_result';
import { FanChart } from '../../components/fan_chart';
import { HistogramChart } from '../../components/histogram_chart';
import { IpcError } from '../../lib/ipc';
import type { Cents } from '../../lib/money';
import { PlanSwitcher } from '../../components/plan_switcher';
import { ExplainResult } from '../../components/ask_aids';
import { HouseholdEditor } from '../household/household';
import { percent, percentOne, requestOf, type PlanForm } from '../../lib/planning/plan';
import { formatDollars, formatRate } from '../../lib/planning/taxes';
import { FilingSelect, StateSelect } from '../../components/forms';
import { ListTable, num } from '../../components/list_table';
import { Refusal } from '../../components/result';
import { ExampleNotice } from '../../components/example_notice';

type Box = { key: keyof PlanForm; label: string; money?: boolean };

const boxes: Box[] = [
  { key: 'currentYear', label: 'Current year' },
  { key: 'age', label: 'Your age' },
  { key: 'retireAge', label: 'Retirement age' },
  { key: 'salary', label: 'Salary a year', money: true },
  { key: 'contribution', label: 'Pre-tax saving a year', money: true },
  { key: 'spending', label: 'Spending a year', money: true },
  { key: 'cash', label: 'Cash', money: true },
  { key: 'taxable', label: 'Taxable investments', money: true },
  { key: 'traditional', label: 'Traditional IRA and 401(k)', money: true },
  { key: 'roth', label: 'Roth', money: true },
  { key: 'socialSecurity', label: 'Social Security a year at full retirement age', money: true },
  { key: 'runs', label: 'Simulated futures' },
];

function blankForm(): PlanForm {
  return {
    currentYear: String(new Date().getFullYear()),
    age: '',
    retireAge: '',
    filing: 'single',
    state: '',
    salary: '',
    contribution: '',
    spending: '',
    cash: '',
    taxable: '',
    traditional: '',
    roth: '',
    socialSecurity: '',
    runs: '500',
  };
}

function QuickPlanForm({ onResult }: { onResult: (result: QuickPlanResult | undefined) => void }) {
  const [form, setForm] = useState<PlanForm>(blankForm);
  const [refusal, setRefusal] = useState<string>();
  const [busy, setBusy] = useState(false);
  const set = (key: keyof PlanForm, value: string) => setForm({ ...form, [key]: value });

  const run = async (event: Event) => {
    event.preventDefault();
    const request = requestOf(form);
    if (!request.ok) {
      setRefusal(request.error);
      return onResult(undefined);
    }
    setBusy(true);
    try {
      onResult(await plans.quickPlan(request.value));
      setRefusal(undefined);
    } catch (error) {
      setRefusal(error instanceof IpcError ? error.message : String(error));
      onResult(undefined);
    } finally {
      setBusy(false);
    }
  };

  return (
    <section class="card" aria-label="Quick plan">
      <h2>Quick plan</h2>
      <p class="quiet lead">
        A one-person estimate in today's dollars, without a household: how often the savings last to 95 across
        simulated markets.
      </p>
      <form class="form-row quick-plan-form" onSubmit={run}>
        {boxes.map((box) => (
          <label key={box.key}>
            {box.label}
            <input
              name={box.key}
              class={box.money ? 'amount-input' : undefined}
              inputMode={box.money ? 'decimal' : 'numeric'}
              size={box.money ? undefined : 6}
              value={form[box.key]}
              onInput={(e) => set(box.key, e.currentTarget.value)}
            />
          </label>
        ))}
        <FilingSelect value={form.filing} onChange={(v) => set('filing', v)} />
        <StateSelect value={form.state} onChange={(v) => set('state', v)} />
        <button type="submit" disabled={busy}>
          {busy ? 'Simulating…' : 'Run the plan'}
        </button>
      </form>
      <Refusal text={refusal} quiet />
    </section>
  );
}

function Outlook({ result }: { result: QuickPlanResult }) {
  return (
    <section class="card" aria-label="Outlook">
      <h2>Outlook</h2>
      <p class="success">
        The plan works in <strong class="num success-rate">{percent(result.successRate)}</strong> of {result.runs}{' '}
        simulated futures.
      </p>
      <dl class="facts">
        <dt>Final balance, 10th percentile</dt>
        <dd class="num">{formatDollars(result.p10Cents)}</dd>
        <dt>Median</dt>
        <dd class="num">{formatDollars(result.p50Cents)}</dd>
        <dt>90th percentile</dt>
        <dd class="num">{formatDollars(result.p90Cents)}</dd>
        <dt>Assumed real return</dt>
        <dd class="num">
          {percentOne(result.realReturn)}, swinging {percentOne(result.volatility)} a year
        </dd>
        <dt>Plan ends at age</dt>
        <dd class="num">{result.horizonAge}</dd>
        <dt>Social Security claimed at</dt>
        <dd class="num">{result.ssClaimAge}</dd>
      </dl>
      <ul class="alerts">
        {result.alerts.map((alert) => (
          <li key={alert.key} class={`alert ${alert.severity}`} data-key={alert.key}>
            {alert.message}
          </li>
        ))}
      </ul>
    </section>
  );
}

const columns: [string, (p: YearPoint) => string][] = [
  ['Year', (p) => String(p.year)],
  ['Age', (p) => String(p.age)],
  ['Balance', (p) => formatDollars(p.balanceCents)],
  ['10th', (p) => formatDollars(p.p10Cents)],
  ['Median', (p) => formatDollars(p.p50Cents)],
  ['90th', (p) => formatDollars(p.p90Cents)],
  ['Earned', (p) => formatDollars(p.earnedCents)],
  ['Social Security', (p) => formatDollars(p.socialSecurityCents)],
  ['Spending', (p) => formatDollars(p.spendingCents)],
  ['Taxes', (p) => formatDollars(p.taxesCents)],
  ['Withdrawals', (p) => formatDollars(p.withdrawalsCents)],
  ['Required', (p) => formatDollars(p.rmdCents)],
  ['Medicare', (p) => formatDollars(p.medicareCents)],
  ['Marginal', (p) => (p.marginalRate === null ? '—' : formatRate(p.marginalRate))],
];

function YearTable({ points }: { points: YearPoint[] }) {
  return (
    <section class="card" aria-label="Year by year">
      <h2>Year by year</h2>
      <p class="quiet lead">The average-return projection, with the simulated spread of each year's balance.</p>
      <div class="plan-years">
        <div class="plan-year-head" role="presentation">
          {columns.map(([name]) => (
            <span key={name}>{name}</span>
          ))}
        </div>
        {/* A plan runs a lifetime's years at most, so every row is drawn: the box around the
            head and the rows scrolls both ways, and its scroll bars stay inside the card. */}
        <div class="vlist plan-year-list" role="list" aria-label="Years of the plan">
          {points.map((p) => (
            <div role="listitem" key={p.year} class="vrow plan-year">
              <div class="plan-year-row">
                {columns.map(([name, show]) => (
                  <span key={name} class="num">
                    {show(p)}
                  </span>
                ))}
              </div>
            </div>
          ))}
        </div>
      </div>
    </section>
  );
}

function Details({ result }: { result: QuickPlanResult }) {
  const legacy = result.legacy;
  const rows: [string, number][] = [
    ['Estate at the end of the plan', legacy.grossCents],
    ['Federal estate tax exemption', legacy.exemptionCents],
    ['Federal estate tax', legacy.estateTaxCents],
    ['Inherited IRA drawn each year, over ten years', legacy.inheritedIraPerYearCents],
    ["Heirs' income tax on it", legacy.heirIncomeTaxCents],
    ['Left to heirs', legacy.netToHeirsCents],
  ];
  return (
    <>
      <section class="card" aria-label="Milestones">
        <h2>Milestones</h2>
        {result.milestones.length === 0 ? (
          <p class="quiet">No milestones in this plan.</p>
        ) : (
          <ListTable
            class="grid milestones"
            rows={result.milestones}
            row={(m) => (
              <tr key={m.key} data-key={m.key}>
                <td>{m.label}</td>
                <td class="num">{m.year}</td>
                <td class="num">age {m.age}</td>
              </tr>
            )}
          />
        )}
      </section>
      <section class="card" aria-label="Legacy">
        <h2>Legacy</h2>
        <dl class="facts legacy">
          {rows.map(([label, cents]) => (
            <Fragment key={label}>
              <dt>{label}</dt>
              <dd class="num">{formatDollars(cents)}</dd>
            </Fragment>
          ))}
        </dl>
      </section>
      {result.selfEmployedLimits.length === 0 ? null : (
        <section class="card" aria-label="Self-employed saving limits">
          <h2>Self-employed saving limits</h2>
          <ListTable
            class="grid"
            heads={['Income', num('Net earnings'), num('Solo 401(k)'), num('SEP-IRA'), num('Saving now')]}
            rows={result.selfEmployedLimits}
            row={(l, i) => (
              <tr key={i}>
                <td>{l.label}</td>
                <td class="num">{formatDollars(l.netEarningsCents)}</td>
                <td class="num">{formatDollars(l.solo401kCents)}</td>
                <td class="num">{formatDollars(l.sepIraCents)}</td>
                <td class="num">{formatDollars(l.savingCents)}</td>
              </tr>
            )}
          />
        </section>
      )}
    </>
  );
}

// `future`: the balances of one simulated future, drawn over the fan.
export function PlanResult({ result, future }: { result: QuickPlanResult; future?: Cents[] }) {
  return (
    <div class="stack plan-result">
      <Outlook result={result} />
      <section class="card" aria-label="Simulated balances">
        <h2>Simulated balances</h2>
        <FanChart points={result.years} milestones={result.milestones} future={future} />
      </section>
      <YearTable points={result.years} />
      <section class="card" aria-label="Final balances">
        <h2>Final balances</h2>
        <HistogramChart bins={result.histogram} />
      </section>
      <Details result={result} />
      {result.successRate !== null && (
        <ExplainResult
          facts={{ successRate: result.successRate, depletedYear: result.depletedYear, retireAge: null, horizonAge: result.horizonAge, compare: null }}
        />
      )}
    </div>
  );
}

export function RetirementScreen() {
  const [result, setResult] = useState<QuickPlanResult>();
  const [version, setVersion] = useState(0);
  return (
    <div class="stack">
      <ExampleNotice formBelow onPlanned={() => setVersion((v) => v + 1)} />
      <PlanSwitcher onChange={() => setVersion((v) => v + 1)} />
      <HouseholdEditor key={version} />
      <QuickPlanForm onResult={setResult} />
      {result ? <PlanResult result={result} /> : null}
    </div>
  );
}
