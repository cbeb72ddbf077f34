import { describe, expect, it } from 'vitest';

import type { DashboardLayout, NetWorthPeriod } from '../../api/reports/overview';
import { column, defaultLayout, layoutOrDefault, moveWidget, stack, switchColumn, toggleHidden, withAllWidgets } from './overview';

const keys = (layout: DashboardLayout, which: number, editing = false) => column(layout, which, editing).map((w) => w.key);

describe('widget layout', () => {
  it('starts from the default until one is saved, and skips keys it does not know', () => {
    expect(layoutOrDefault({ version: 0, widgets: [] })).toBe(defaultLayout);
    const stored: DashboardLayout = {
      version: 1,
      widgets: [
        { key: 'pace', column: 0, hidden: false, settings: {} },
        { key: 'future-widget', column: 0, hidden: false, settings: {} },
      ],
    };
    expect(keys(layoutOrDefault(stored), 0)).toEqual(['pace']);
  });

  it('moves within a column, switches columns and hides', () => {
    let layout = defaultLayout;
    layout = moveWidget(layout, 'budget-pace', -1);
    expect(keys(layout, 0)).toEqual(['pace', 'budget-pace', 'recap']);
    expect(moveWidget(layout, 'pace', -1)).toEqual(layout); // first of its column: stays
    layout = moveWidget(layout, 'net-worth', 1); // the next widget of its column is the balance sheet
    expect(keys(layout, 1)).toEqual(['balance-sheet', 'net-worth']);
    layout = switchColumn(layout, 'recap');
    expect(keys(layout, 0)).toEqual(['pace', 'budget-pace']);
    expect(keys(layout, 1)).toEqual(['balance-sheet', 'net-worth', 'recap']);
    layout = toggleHidden(layout, 'pace');
    expect(keys(layout, 0)).toEqual(['budget-pace']);
    expect(keys(layout, 0, true)).toEqual(['pace', 'budget-pace']);
  });

  it('adds the widgets a saved layout lacks', () => {
    const only: DashboardLayout = { version: 1, widgets: [{ key: 'recap', column: 1, hidden: true, settings: {} }] };
    expect(withAllWidgets(only).widgets.map((w) => w.key)).toEqual(['recap', 'pace', 'net-worth', 'balance-sheet', 'budget-pace']);
  });
});

describe('net worth bars', () => {
  it('stacks assets above zero and debts below, skipping empty classes', () => {
    const period = { assets: [100, 0, 50, 0, 0, 0], debts: [30, 0, 20] } as NetWorthPeriod;
    expect(stack(period, ['Cash', 'T', 'Tax-deferred', 'F', 'H', 'O'], ['Credit cards', 'M', 'Loans'])).toEqual([
      { name: 'Cash', from: 0, to: 100, kind: 'asset', index: 0 },
      { name: 'Tax-deferred', from: 100, to: 150, kind: 'asset', index: 2 },
      { name: 'Credit cards', from: 0, to: -30, kind: 'debt', index: 0 },
      { name: 'Loans', from: -30, to: -50, kind: 'debt', index: 2 },
    ]);
  });
});
