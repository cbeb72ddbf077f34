// overview.tsx: the Overview: the person's widgets in two columns (spending pace, the weekly
// recap, net worth, the balance sheet and budget pace), rearranged, hidden and saved in an edit
// mode. The layout's refusals are shown unchanged.
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';

import * as api from '../../api/reports/overview';
import type { DashboardLayout } from '../../api/reports/overview';
import { Amount, attempt, Loading, useLoad } from '../../components/common';
import { LinesChart } from '../../components/lines_chart';
import { SheetTotals } from './net_worth';
import { today } from '../../lib/dates';
import { column, isKnown, layoutOrDefault, moveWidget, routeOf, switchColumn, toggleHidden, widgetTitles, withAllWidgets } from '../../lib/reports/overview';

function PaceCard() {
  const [pace] = useLoad(() => api.spendingPace(today()), []);
  if (pace === undefined) return <Loading />;
  return (
    <div class="pace">
      <LinesChart
        title="Spending this month against last month"
        lines={[
          { name: 'This month', values: pace.thisDays, kind: 'spending' },
          { name: 'Last month', values: pace.lastDays, kind: 'previous' },
        ]}
      />
      <dl class="figures">
        <dt>So far</dt>
        <dd data-figure="so-far">
          <Amount cents={pace.thisTotal} />
        </dd>
        <dt>Same day last month</dt>
        <dd data-figure="same-day">
          <Amount cents={pace.lastSameDay} />
        </dd>
        <dt>Last month</dt>
        <dd data-figure="last-month">
          <Amount cents={pace.lastTotal} />
        </dd>
      </dl>
    </div>
  );
}

function RecapCard() {
  const [recap] = useLoad(api.weeklyRecap, []);
  if (recap === undefined) return <Loading />;
  return (
    <div class="recap-card">
      <p>
        Week of {recap.weekOf}: spent <Amount cents={recap.spentCents} /> (the week before:{' '}
        <Amount cents={recap.priorWeekCents} />)
      </p>
      <ul class="moves">
        {recap.moves.map((move) => (
          <li key={move.kind + move.text}>
            {move.text} <a href={routeOf(move.page)}>{move.page}</a>
          </li>
        ))}
      </ul>
      <a href="#/recap">{recap.seen ? 'See the recap' : 'See the new recap'}</a>
    </div>
  );
}

function NetWorthCard() {
  const [points] = useLoad(() => api.netWorthHistory(12), []);
  if (points === undefined) return <Loading />;
  const last = points[points.length - 1];
  return (
    <div>
      <p>
        Now: <Amount cents={last?.netWorthCents ?? 0} />
      </p>
      <LinesChart
        title="Net worth, the last 12 months"
        labels={points.map((p) => p.month)}
        lines={[{ name: 'Net worth', values: points.map((p) => p.netWorthCents), kind: 'net', marked: points.map((p) => p.recorded) }]}
      />
      <a href="#/net-worth">Net worth</a>
    </div>
  );
}

function BalanceCard() {
  const [sheet] = useLoad(api.balanceSheet, []);
  if (sheet === undefined) return <Loading />;
  return <SheetTotals sheet={sheet} figure="balance-net" />;
}

function BudgetPaceCard() {
  const [recap] = useLoad(api.weeklyRecap, []);
  if (recap === undefined) return <Loading />;
  if (recap.budget === null)
    return (
      <p class="quiet">
        No overall monthly budget. <a href="#/budgets">Budgets</a>
      </p>
    );
  const { spentCents, budgetCents, monthGonePct } = recap.budget;
  const spentPct = budgetCents > 0 ? Math.round((spentCents * 100) / budgetCents) : 0;
  return (
    <div>
      <p>
        Spent <Amount cents={spentCents} /> of <Amount cents={budgetCents} /> ({spentPct}%), with {monthGonePct}% of the
        month gone.
      </p>
      <meter min={0} max={100} value={Math.min(100, spentPct)} aria-label="Budget spent" />
    </div>
  );
}

const views: Record<string, ComponentType> = {
  pace: PaceCard,
  recap: RecapCard,
  'net-worth': NetWorthCard,
  'balance-sheet': BalanceCard,
  'budget-pace': BudgetPaceCard,
};

export function OverviewScreen() {
  const [stored, reload] = useLoad(api.dashboardLayout, []);
  const [editing, setEditing] = useState<DashboardLayout | null>(null);
  useEffect(() => setEditing(null), [stored]);
  if (stored === undefined) return <Loading />;
  const layout = editing ?? layoutOrDefault(stored);
  const save = async () => {
    if (editing === null) return;
    if ((await attempt(api.saveDashboardLayout(editing))) !== undefined) await reload();
  };
  return (
    <div class="stack overview">
      <div class="toolbar">
        {editing === null ? (
          <button type="button" onClick={() => setEditing(withAllWidgets(layoutOrDefault(stored)))}>
            Edit layout
          </button>
        ) : (
          <>
            <button type="button" onClick={() => void save()}>
              Save layout
            </button>
            <button type="button" onClick={() => setEditing(null)}>
              Cancel
            </button>
          </>
        )}
      </div>
      <div class="columns two">
        {[0, 1].map((which) => (
          <div class="column" key={which} data-column={which}>
            {column(layout, which, editing !== null).map((w) => {
              if (!isKnown(w.key)) return null;
              const View = views[w.key];
              return (
                <section class={w.hidden ? 'card widget hidden' : 'card widget'} key={w.key} data-widget={w.key}>
                  <h2>{widgetTitles[w.key]}</h2>
                  {editing !== null ? (
                    <div class="widget-edit">
                      <button type="button" onClick={() => setEditing(moveWidget(layout, w.key, -1))}>
                        Up
                      </button>
                      <button type="button" onClick={() => setEditing(moveWidget(layout, w.key, 1))}>
                        Down
                      </button>
                      <button type="button" onClick={() => setEditing(switchColumn(layout, w.key))}>
                        Other column
                      </button>
                      <button type="button" onClick={() => setEditing(toggleHidden(layout, w.key))}>
                        {w.hidden ? 'Show' : 'Hide'}
                      </button>
                    </div>
                  ) : null}
                  {w.hidden ? null : <View />}
                </section>
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}
