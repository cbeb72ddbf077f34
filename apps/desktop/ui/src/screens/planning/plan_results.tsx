// plan_results.tsx: the viewed plan's results: the plan result (chance of success, fan, yearly
// table, final balances, milestones, legacy), the simulated futures with one future told in full
// and its balances drawn over the fan, the stress test, the explorers (safe spending, claiming ages, Roth
// options and the tax-plan table) and the history (every window since 1928, the worst three, the
// stock mixes and the block bootstrap). Every simulation runs in the program on a copy of the
// plan; the page only asks and shows.
import { useState } from 'preact/hooks';

import * as plans from '../../api/planning/plans';
import type {
  BacktestResult,
  BootstrapResult,
  FutureDetail,
  MixRow,
  RothRow,
  SafeSpendResult,
  SimulatedFutures,
  SsExplore,
  StressResult,
  TaxPlanSearch,
} from '../../api/planning/plans';
import type { QuickPlanResult } from '../../api/planning/plan_result';
import { ExampleNotice } from '../../components/example_notice';
import { GroupBars, WindowBars } from '../../components/plan_bars';
import { PlanSwitcher } from '../../components/plan_switcher';
import { VirtualList } from '../../components/virtual_list';
import type { Read } from '../../lib/money';
import {
  breakEvenText,
  kPlanRuns,
  futureOutcome,
  orderName,
  percent,
  percentOne,
  readShare,
  readShares,
  readWhole,
  stressOutcome,
} from '../../lib/planning/plan';
import { formatDollars } from '../../lib/planning/taxes';
import { PlanResult } from './retirement';
import { ListTable, num } from '../../components/list_table';
import { Refusal, Result, useAsk } from '../../components/result';

const go = <T,>(value: Promise<T>): Read<Promise<T>> => ({ ok: true, value });

// `list`: the box holds a list of numbers, not one.
function Box(props: { name: string; label: string; value: string; set: (text: string) => void; list?: boolean }) {
  return (
    <label>
      {props.label}
      <input
        name={props.name}
        class={props.list ? 'list-input' : undefined}
        size={10}
        value={props.value}
        onInput={(e) => props.set(e.currentTarget.value)}
      />
    </label>
  );
}

function FutureView({ detail }: { detail: FutureDetail }) {
  const s = detail.summary;
  return (
    <div class="future-detail" data-trial={s.trial}>
      <h3>
        Future {s.trial}: {futureOutcome(s)}
      </h3>
      <p class="quiet">
        Better than {percentOne((s.percentile ?? 0) / 100)} of the futures. Average return {percentOne(s.averageReturn)}, the first
        ten years {percentOne(s.earlyReturn)}, the worst year {s.worstYear} at {percentOne(s.worstReturn)}.
      </p>
      <ul class="future-story">
        {detail.story.map((line, i) => (
          <li key={i}>{line}</li>
        ))}
      </ul>
      <div class="side-table">
        <ListTable
          class="grid future-years"
          heads={[
            num('Year'),
            num('Age'),
            num('Market'),
            num('Start'),
            // Pay for work and Social Security alone: a pension is not in it.
            num('Earned and Social Security'),
            num('Spending'),
            num('Taxes'),
            num('Withdrawals'),
            num('End'),
          ]}
          rows={detail.rows}
          row={(r) => (
            <tr key={r.year} class={r.short ? 'ran-out' : undefined}>
              <td class="num">{r.year}</td>
              <td class="num">{r.age}</td>
              <td class="num">{percentOne(r.marketReturn)}</td>
              <td class="num">{formatDollars(r.startCents)}</td>
              <td class="num">{formatDollars(r.incomeCents)}</td>
              <td class="num">{formatDollars(r.spendingCents)}</td>
              <td class="num">{formatDollars(r.taxesCents)}</td>
              <td class="num">{formatDollars(r.withdrawalsCents)}</td>
              <td class="num">{formatDollars(r.endCents)}</td>
            </tr>
          )}
        />
      </div>
    </div>
  );
}

function Futures({ onOpen }: { onOpen: (detail: FutureDetail | undefined) => void }) {
  const list = useAsk<SimulatedFutures>();
  const one = useAsk<FutureDetail>();
  const open = async (trial: number) => {
    // The same runs and seed as the list, so future k is the one shown in it.
    const view = list.answer;
    const detail = await one.run(() => plans.simulatedFuture(trial, view ? { runs: view.runs, seed: view.seed } : {}));
    if (detail) onOpen(detail);
  };
  return (
    <section class="card" aria-label="Simulated futures">
      <h2>Simulated futures</h2>
      <p class="quiet lead">Every simulated market, one by one, from the worst to the best. Open one to read what happened in it.</p>
      <button type="button" disabled={list.busy} onClick={() => list.run(() => plans.simulatedFutures())}>
        {list.busy ? 'Simulating…' : 'Show the futures'}
      </button>
      <Result of={list} quiet>
        {(view) => (
          <>
            <p>
              The plan lasts in <strong class="num">{percent(view.successRate)}</strong> of {view.runs} futures
              {view.medianDepletionAge === null ? '.' : `; where it runs out, typically at age ${view.medianDepletionAge}.`}
            </p>
            <GroupBars groups={view.groups} />
            <VirtualList
              items={view.futures}
              rowHeight={32}
              height={300}
              label="Futures from worst to best"
              keyOf={(f) => f.trial}
              rowClass={(f) => (f.depletedYear === null ? 'future' : 'future ran-out')}
              row={(f) => (
                <div class="future-row">
                  <span class="num">#{f.trial}</span>
                  <span class="num">{percent((f.percentile ?? 0) / 100)}</span>
                  <span>{futureOutcome(f)}</span>
                  <button type="button" onClick={() => open(f.trial)}>
                    Open
                  </button>
                </div>
              )}
            />
          </>
        )}
      </Result>
      <Result of={one} quiet>{(detail) => <FutureView detail={detail} />}</Result>
    </section>
  );
}

function Stress() {
  const stress = useAsk<StressResult>();
  return (
    <section class="card" aria-label="Stress test">
      <h2>Stress test</h2>
      <p class="quiet lead">The plan under five fixed markets around the year you retire.</p>
      <button type="button" disabled={stress.busy} onClick={() => stress.run(() => plans.stressTest())}>
        {stress.busy ? 'Testing…' : 'Run the stress test'}
      </button>
      <Result of={stress} quiet>
        {(result) => (
          <>
            <p class="quiet">
              Retiring in {result.retireYear}, with {percentOne(result.baseReturn)} a year after inflation assumed.
            </p>
            <ul class="stress-rows">
              {result.rows.map((row) => (
                <li key={row.key} data-key={row.key} class={row.succeeded ? 'lasted' : 'ran-out'}>
                  <strong>{row.name}</strong> <span class="quiet">{row.what}</span>
                  <span class="outcome">{stressOutcome(row)}</span>
                </li>
              ))}
            </ul>
          </>
        )}
      </Result>
    </section>
  );
}

function SafeSpending() {
  const [target, setTarget] = useState('90');
  const safe = useAsk<SafeSpendResult>();
  const run = () =>
    safe.ask(() => {
      const share = readShare(target, 'Enter the chance of success to aim for, like 90.');
      return share.ok ? go(plans.safeSpend(share.value)) : share;
    });
  return (
    <div class="explorer" aria-label="Safe spending">
      <h3>Safe spending</h3>
      <div class="form-row">
        <Box name="target" label="Chance of success to aim for (%)" value={target} set={setTarget} />
        <button type="button" disabled={safe.busy} onClick={run}>
          {safe.busy ? 'Searching…' : 'Find the safe spending'}
        </button>
      </div>
      <Result of={safe} quiet>
        {(r) => (
          <p class="safe-spend">
            {r.nothingSafe
              ? `No spending reaches ${percent(r.target)} success.`
              : `${formatDollars(r.spendingCents)} a year ${r.capped ? 'or more ' : ''}keeps the plan at ${percent(r.target)} or better.`}{' '}
            <span class="quiet">You plan to spend {formatDollars(r.currentCents)}.</span>
          </p>
        )}
      </Result>
    </div>
  );
}

function ClaimingAges() {
  const ss = useAsk<SsExplore>();
  return (
    <div class="explorer" aria-label="Claiming ages">
      <h3>Social Security claiming ages</h3>
      <button type="button" disabled={ss.busy} onClick={() => ss.run(() => plans.ssExplore())}>
        {ss.busy ? 'Comparing…' : 'Compare claiming ages'}
      </button>
      <Result of={ss} quiet>
        {(r) => (
          <>
            <ListTable
              class="grid claim-ages"
              heads={[num('Claim at'), num('A year'), num('Over the plan'), num('Legacy after tax'), num('Success'), num('Runs out')]}
              rows={r.rows}
              row={(row) => (
                <tr key={row.claimAge}>
                  <td class="num">{row.claimAge}</td>
                  <td class="num">{row.annualCents.map(formatDollars).join(' + ')}</td>
                  <td class="num">{formatDollars(row.lifetimeCents)}</td>
                  <td class="num">{formatDollars(row.legacyCents)}</td>
                  <td class="num">{percent(row.successRate)}</td>
                  <td class="num">{row.depletedYear ?? '—'}</td>
                </tr>
              )}
            />
            <ul class="break-evens">
              {r.breakEvens.map((b) => (
                <li key={`${b.earlier}-${b.later}`}>
                  Claiming at {b.later} instead of {b.earlier} catches up at {breakEvenText(b)}.
                </li>
              ))}
            </ul>
          </>
        )}
      </Result>
    </div>
  );
}

function Conversions() {
  const [until, setUntil] = useState('75');
  const roth = useAsk<RothRow[]>();
  const search = useAsk<TaxPlanSearch>();
  const age = () => readWhole(until, 'Enter the age to convert until, like 75.');
  return (
    <div class="explorer" aria-label="Roth conversions">
      <h3>Roth conversions and withdrawal order</h3>
      <div class="form-row">
        <Box name="untilAge" label="Convert until age" value={until} set={setUntil} />
        <button
          type="button"
          disabled={roth.busy}
          onClick={() =>
            roth.ask(() => {
              const a = age();
              return a.ok ? go(plans.rothExplore(a.value)) : a;
            })
          }
        >
          {roth.busy ? 'Comparing…' : 'Compare conversions'}
        </button>
        <button
          type="button"
          disabled={search.busy}
          onClick={() =>
            search.ask(() => {
              const a = age();
              return a.ok ? go(plans.taxPlanSearch(a.value)) : a;
            })
          }
        >
          {search.busy ? 'Searching…' : 'Search withdrawal orders'}
        </button>
      </div>
      <Result of={roth} quiet>
        {(rows) => (
          <ListTable
            class="grid roth-options"
            heads={['Option', num('Converted'), num('Lifetime tax'), num('Final balance'), num('Legacy after tax'), num('Success')]}
            rows={rows}
            row={(row) => (
              <tr key={row.label}>
                <td>{row.label}</td>
                <td class="num">{formatDollars(row.convertedCents)}</td>
                <td class="num">{formatDollars(row.lifetimeTaxCents)}</td>
                <td class="num">{formatDollars(row.finalBalanceCents)}</td>
                <td class="num">{formatDollars(row.legacyCents)}</td>
                <td class="num">{percent(row.successRate)}</td>
              </tr>
            )}
          />
        )}
      </Result>
      <Result of={search} quiet>
        {(found) => (
          <>
            <p class="quiet">
              {found.rows.length} of {found.tried} combinations keep the chance of success close to your plan's.
            </p>
            <ListTable
              class="grid tax-plans"
              heads={['Withdrawal order', 'Conversions', num('Lifetime tax'), num('Legacy after tax'), num('Success')]}
              rows={found.rows}
              row={(row) => (
                <tr key={`${row.withdrawalOrder}|${row.conversion}`} class={row.current ? 'current' : undefined} aria-current={row.current ? 'true' : undefined}>
                  <td>
                    {orderName(row.withdrawalOrder)}
                    {row.current ? <span class="tag">your plan</span> : null}
                  </td>
                  <td>{row.conversion}</td>
                  <td class="num">{formatDollars(row.lifetimeTaxCents)}</td>
                  <td class="num">{formatDollars(row.legacyCents)}</td>
                  <td class="num">{percent(row.successRate)}</td>
                </tr>
              )}
            />
          </>
        )}
      </Result>
    </div>
  );
}

function OutcomeRow({ name, o }: { name: string; o: plans.Outcome }) {
  return (
    <tr>
      <td>{name}</td>
      <td class="num">{percent(o.successRate)}</td>
      <td class="num">{formatDollars(o.p50Cents)}</td>
      <td class="num">{formatDollars(o.lifetimeTaxesCents)}</td>
      <td>{o.depletedYear ?? 'Lasts'}</td>
    </tr>
  );
}

function Outcomes({ rows }: { rows: [string, plans.Outcome][] }) {
  return (
    <ListTable
      heads={['Plan', 'Chance', 'Median final', 'Lifetime taxes', 'Runs out']}
      rows={rows}
      row={([name, o]) => <OutcomeRow key={name} name={name} o={o} />}
    />
  );
}

// The earliest retirement age that reaches the target, the glide path and a tax-law change.
function Variations() {
  const [target, setTarget] = useState('85');
  const when = useAsk<plans.RetireWhen>();
  const glide = useAsk<plans.GlideView>();
  const law = useAsk<plans.TaxLawView>();
  const [preset, setPreset] = useState('');
  return (
    <section class="card" aria-label="Variations">
      <h2>Retire when, glide path and tax law</h2>
      <div class="form-row">
        <Box name="retireTarget" label="Target chance (%)" value={target} set={setTarget} />
        <button
          type="button"
          disabled={when.busy}
          onClick={() =>
            when.ask(() => {
              const share = readShare(target, 'Enter the chance you want, like 85.');
              return share.ok ? go(plans.retireWhen(share.value)) : share;
            })
          }
        >
          Find the earliest age
        </button>
      </div>
      <Result of={when} quiet>
        {(retire) => (
          <div class="retire-when">
            <p>
              {retire.age === null
                ? `No age up to 75 reaches ${percent(retire.target)}.`
                : `Retiring at ${retire.age} reaches ${percent(retire.target)} (the plan says ${retire.currentAge}).`}
            </p>
            <ListTable
              heads={['Age', 'Chance']}
              rows={retire.tries}
              row={(t) => (
                <tr key={t.age}>
                  <td>{t.age}</td>
                  <td class="num">{percent(t.successRate)}</td>
                </tr>
              )}
            />
          </div>
        )}
      </Result>
      <div class="form-row">
        <button type="button" disabled={glide.busy} onClick={() => glide.run(() => plans.glidePath(null))}>
          Compare a glide path
        </button>
        {glide.answer ? (
          <button type="button" onClick={() => glide.answer && void plans.saveGlidePath({ ...glide.answer.glide, on: true })}>
            Use this glide path in the plan
          </button>
        ) : null}
      </div>
      <Result of={glide} quiet>
        {(view) => (
          <div class="glide-view">
            <p class="quiet">
              Stocks {view.glide.startStockBp / 100}% at {view.glide.startAge}, falling to{' '}
              {view.glide.endStockBp / 100}% at {view.glide.endAge}
              {view.assumed ? ' (a path Marlow assumed)' : ''}.
            </p>
            <Outcomes
              rows={[
                ['Fixed mix', view.fixed],
                ['Glide path', view.glided],
              ]}
            />
            <ListTable
              heads={['Age', 'Stocks']}
              rows={view.years}
              row={(y) => (
                <tr key={y.age}>
                  <td>{y.age}</td>
                  <td class="num">{percent(y.stockShare)}</td>
                </tr>
              )}
            />
          </div>
        )}
      </Result>
      <div class="form-row">
        <label>
          Tax change
          <select name="taxPreset" value={preset} onChange={(e) => setPreset(e.currentTarget.value)}>
            <option value="">The saved or the higher one</option>
            {(law.answer?.presets ?? []).map((p) => (
              <option key={p.key} value={p.key}>
                {p.label}
              </option>
            ))}
          </select>
        </label>
        <button
          type="button"
          disabled={law.busy}
          onClick={() =>
            law.ask(() => {
              const chosen = law.answer?.presets.find((p) => p.key === preset);
              if (!chosen) return go(plans.taxLaw(null));
              const l = chosen.law as { fromYear: number; rateChange: number; pre2018Rates: boolean; deductionChange: number };
              return go(
                plans.taxLaw({
                  on: true,
                  preset: chosen.key,
                  fromYear: l.fromYear,
                  rateChangeBp: Math.round(l.rateChange * 10000),
                  pre2018Rates: l.pre2018Rates,
                  deductionChangeBp: Math.round(l.deductionChange * 10000),
                }),
              );
            })
          }
        >
          Compare tax laws
        </button>
        {law.answer ? (
          <button type="button" onClick={() => law.answer && void plans.saveTaxLaw({ ...law.answer.taxLaw, on: true })}>
            Use this tax law in the plan
          </button>
        ) : null}
      </div>
      <Result of={law} quiet>
        {(view) => (
          <div class="tax-law-view">
            <Outcomes
              rows={[
                ["Today's law", view.todayLaw],
                ['Changed law', view.changedLaw],
              ]}
            />
            <ListTable
              heads={['Bracket', 'Today', 'Changed']}
              rows={view.todayRates}
              row={(r, i) => (
                <tr key={i}>
                  <td>{i + 1}</td>
                  <td class="num">{percentOne(r)}</td>
                  <td class="num">{percentOne(view.changedRates[i] ?? null)}</td>
                </tr>
              )}
            />
          </div>
        )}
      </Result>
    </section>
  );
}

function History() {
  const [share, setShare] = useState('60');
  const [shares, setShares] = useState('0, 20, 40, 60, 80, 100');
  const [block, setBlock] = useState('5');
  const [runs, setRuns] = useState('500');
  const test = useAsk<BacktestResult>();
  const mixes = useAsk<MixRow[]>();
  const boot = useAsk<BootstrapResult>();
  const stock = () => readShare(share, 'Enter the share in stocks, like 60.');
  const result = test.answer;
  const worst = result ? result.worst.map((year) => result.windows.find((w) => w.startYear === year)).filter((w) => w !== undefined) : [];
  return (
    <section class="card" aria-label="History">
      <h2>History</h2>
      <p class="quiet lead">The plan replayed over every stretch of market history since 1928.</p>
      <div class="form-row">
        <Box name="stockShare" label="Share in stocks (%)" value={share} set={setShare} />
        <button
          type="button"
          disabled={test.busy}
          onClick={() =>
            test.ask(() => {
              const s = stock();
              return s.ok ? go(plans.backtest(s.value)) : s;
            })
          }
        >
          {test.busy ? 'Replaying…' : 'Replay history'}
        </button>
      </div>
      <Result of={test} quiet>
        {(result) => (
          <div class="backtest">
            <p>
              The plan's {result.years} years lasted in <strong class="num backtest-rate">{percent(result.successRate)}</strong> of the{' '}
              {result.windows.length} stretches from {result.firstYear} to {result.lastYear}.
            </p>
            <WindowBars windows={result.windows} />
            <h3>The worst three</h3>
            <ol class="worst-windows">
              {worst.map((w) => (
                <li key={w.startYear}>
                  Starting in {w.startYear}: {w.succeeded ? `lasted, ending with ${formatDollars(w.finalCents)}` : `ran out in ${w.depletedYear ?? 'the plan'}`},{' '}
                  {percentOne(w.annualisedReturn)} a year after inflation.
                </li>
              ))}
            </ol>
          </div>
        )}
      </Result>
      <h3>Stock mixes</h3>
      <div class="form-row">
        <Box name="shares" label="Shares in stocks (%)" list value={shares} set={setShares} />
        <button
          type="button"
          disabled={mixes.busy}
          onClick={() =>
            mixes.ask(() => {
              const list = readShares(shares, 'Enter shares in stocks like 40, 60, 80.');
              return list.ok ? go(plans.backtestCompare(list.value)) : list;
            })
          }
        >
          {mixes.busy ? 'Comparing…' : 'Compare mixes'}
        </button>
      </div>
      <Result of={mixes} quiet>
        {(rows) => (
          <ListTable
            class="grid mixes"
            heads={[num('Stocks'), num('Success'), num('Worst start'), num('Worst final'), num('Median final')]}
            rows={rows}
            row={(row, i) => (
              <tr key={i}>
                <td class="num">{percent(row.stockShare)}</td>
                <td class="num">{percent(row.successRate)}</td>
                <td class="num">{row.worstYear}</td>
                <td class="num">{formatDollars(row.worstFinalCents)}</td>
                <td class="num">{formatDollars(row.medianFinalCents)}</td>
              </tr>
            )}
          />
        )}
      </Result>
      <h3>Block bootstrap</h3>
      <p class="quiet">Futures stitched from blocks of real history, at the share in stocks above.</p>
      <div class="form-row">
        <Box name="blockYears" label="Years in a block" value={block} set={setBlock} />
        <Box name="bootstrapRuns" label="Futures" value={runs} set={setRuns} />
        <button
          type="button"
          disabled={boot.busy}
          onClick={() =>
            boot.ask(() => {
              const s = stock();
              if (!s.ok) return s;
              const b = readWhole(block, 'Enter the years in a block, like 5.');
              if (!b.ok) return b;
              const n = readWhole(runs, 'Enter how many futures to stitch, like 500.');
              if (!n.ok) return n;
              return go(plans.bootstrap(s.value, Math.max(0, b.value), Math.max(0, n.value)));
            })
          }
        >
          {boot.busy ? 'Stitching…' : 'Run the bootstrap'}
        </button>
      </div>
      <Result of={boot} quiet>
        {(b) => (
          <dl class="facts bootstrap">
            <dt>Chance of success</dt>
            <dd class="num">{percent(b.successRate)}</dd>
            <dt>Final balance, 10th percentile</dt>
            <dd class="num">{formatDollars(b.p10Cents)}</dd>
            <dt>Median</dt>
            <dd class="num">{formatDollars(b.p50Cents)}</dd>
            <dt>90th percentile</dt>
            <dd class="num">{formatDollars(b.p90Cents)}</dd>
            <dt>Futures, years in a block</dt>
            <dd class="num">
              {b.runs}, {b.blockYears}
            </dd>
          </dl>
        )}
      </Result>
    </section>
  );
}

export function PlanResultsScreen() {
  const [version, setVersion] = useState(0);
  return (
    <div class="stack">
      <ExampleNotice onPlanned={() => setVersion((v) => v + 1)} />
      <PlanSwitcher onChange={() => setVersion((v) => v + 1)} />
      <PlanResults key={version} />
    </div>
  );
}

function PlanResults() {
  const [runs, setRuns] = useState(String(kPlanRuns));
  const plan = useAsk<QuickPlanResult>();
  const [future, setFuture] = useState<FutureDetail>();
  const run = () =>
    plan.ask(() => {
      const n = readWhole(runs, `Enter how many futures to simulate, like ${kPlanRuns}.`);
      return n.ok ? go(plans.runPlan(Math.max(0, n.value))) : n;
    });
  return (
    <div class="stack">
      <section class="card" aria-label="Your plan">
        <h2>Your plan</h2>
        <div class="form-row">
          <Box name="planRuns" label="Simulated futures" value={runs} set={setRuns} />
          <button type="button" disabled={plan.busy} onClick={run}>
            {plan.busy ? 'Simulating…' : 'Run the plan'}
          </button>
        </div>
        <Refusal text={plan.refusal} quiet />
      </section>
      {plan.answer ? <PlanResult result={plan.answer} future={future?.summary.balances} /> : null}
      <Futures onOpen={setFuture} />
      <Stress />
      <section class="card" aria-label="Explorers">
        <h2>Explorers</h2>
        <SafeSpending />
        <ClaimingAges />
        <Conversions />
      </section>
      <History />
      <Variations />
    </div>
  );
}
