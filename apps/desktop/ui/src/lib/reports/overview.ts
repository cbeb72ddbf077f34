// overview.ts: the Overview's widget layout as the page edits it, and the figures its cards and
// the net worth page draw. The back end stores and checks the layout; this only rearranges it.
import type { DashboardLayout, NetWorthPeriod, WidgetPlace } from '../../api/reports/overview';
import type { Cents } from '../money';

export type WidgetKey = 'pace' | 'recap' | 'net-worth' | 'balance-sheet' | 'budget-pace';

export const widgetTitles: Record<WidgetKey, string> = {
  pace: 'Spending pace',
  recap: 'Weekly recap',
  'net-worth': 'Net worth',
  'balance-sheet': 'Balance sheet',
  'budget-pace': 'Budget pace',
};

export const isKnown = (key: string): key is WidgetKey => Object.prototype.hasOwnProperty.call(widgetTitles, key);

const place = (key: WidgetKey, column: number): WidgetPlace => ({ key, column, hidden: false, settings: {} });

// The layout before the person saves one.
export const defaultLayout: DashboardLayout = {
  version: 1,
  widgets: [place('pace', 0), place('recap', 0), place('budget-pace', 0), place('net-worth', 1), place('balance-sheet', 1)],
};

export function layoutOrDefault(stored: DashboardLayout): DashboardLayout {
  return stored.widgets.length === 0 ? defaultLayout : stored;
}

// The widgets of one column, in order: those this page knows, hidden ones only while editing.
export function column(layout: DashboardLayout, which: number, editing: boolean): WidgetPlace[] {
  return layout.widgets.filter((w) => w.column === which && isKnown(w.key) && (editing || !w.hidden));
}

const changed = (layout: DashboardLayout, widgets: WidgetPlace[]): DashboardLayout => ({ ...layout, widgets });

// Moves a widget before the previous (-1) or after the next (+1) widget of its own column.
export function moveWidget(layout: DashboardLayout, key: string, step: -1 | 1): DashboardLayout {
  const widgets = [...layout.widgets];
  const at = widgets.findIndex((w) => w.key === key);
  if (at < 0) return layout;
  let other = at + step;
  while (other >= 0 && other < widgets.length && widgets[other].column !== widgets[at].column) other += step;
  if (other < 0 || other >= widgets.length) return layout;
  [widgets[at], widgets[other]] = [widgets[other], widgets[at]];
  return changed(layout, widgets);
}

// Moves a widget to the end of the other column.
export function switchColumn(layout: DashboardLayout, key: string): DashboardLayout {
  const moved = layout.widgets.find((w) => w.key === key);
  if (moved === undefined) return layout;
  return changed(layout, [...layout.widgets.filter((w) => w !== moved), { ...moved, column: moved.column === 0 ? 1 : 0 }]);
}

export function toggleHidden(layout: DashboardLayout, key: string): DashboardLayout {
  return changed(
    layout,
    layout.widgets.map((w) => (w.key === key ? { ...w, hidden: !w.hidden } : w)),
  );
}

// Adds the widgets this page knows that the layout lacks, at the end of the first column.
export function withAllWidgets(layout: DashboardLayout): DashboardLayout {
  const missing = (Object.keys(widgetTitles) as WidgetKey[]).filter((key) => !layout.widgets.some((w) => w.key === key));
  return missing.length === 0 ? layout : changed(layout, [...layout.widgets, ...missing.map((key) => place(key, 0))]);
}

// One stacked bar: the asset classes upwards from zero, the debt classes downwards.
export type Segment = { name: string; from: Cents; to: Cents; kind: 'asset' | 'debt'; index: number };

export function stack(period: NetWorthPeriod, assetClasses: string[], debtClasses: string[]): Segment[] {
  const out: Segment[] = [];
  let up = 0;
  period.assets.forEach((cents, index) => {
    if (cents <= 0) return;
    out.push({ name: assetClasses[index] ?? '', from: up, to: up + cents, kind: 'asset', index });
    up += cents;
  });
  let down = 0;
  period.debts.forEach((cents, index) => {
    if (cents <= 0) return;
    out.push({ name: debtClasses[index] ?? '', from: down, to: down - cents, kind: 'debt', index });
    down -= cents;
  });
  return out;
}

// Where a saving move points, as a route of this page.
export function routeOf(page: string): string {
  const routes: Record<string, string> = { Transactions: '#/transactions', Overview: '#/overview', Retirement: '#/retirement' };
  return routes[page] ?? '#/overview';
}
