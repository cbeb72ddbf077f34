// api/reports/overview.ts: the Overview's widget layout and spending pace, the weekly recap with its
// Monday e-mail, net worth over time and the balance sheet. Amounts are integer cents.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type WidgetPlace = { key: string; column: number; hidden: boolean; settings: Record<string, unknown> };
export type DashboardLayout = { version: number; widgets: WidgetPlace[] };

export type SpendingPace = {
  thisMonth: string;
  lastMonth: string;
  thisDays: Cents[];
  lastDays: Cents[];
  thisTotal: Cents;
  lastSameDay: Cents;
  lastTotal: Cents;
};

export type Bill = { payee: string; cents: Cents; day: string };
export type BudgetPace = { spentCents: Cents; budgetCents: Cents; monthGonePct: number };
export type SavingMove = { kind: string; text: string; yearlyCents: Cents; page: string };
export type WeeklyRecap = {
  weekOf: string;
  spentCents: Cents;
  priorWeekCents: Cents;
  bills: Bill[];
  budget: BudgetPace | null;
  moves: SavingMove[];
  seen: boolean;
};

export type RecapNotice = { on: boolean; email: string; lastSent: string | null; confirmed: boolean };

export type NetWorthPoint = { month: string; netWorthCents: Cents; recorded: boolean };

export type NetWorthPeriod = {
  period: string;
  end: string;
  assets: Cents[];
  debts: Cents[];
  assetsCents: Cents;
  debtsCents: Cents;
  netWorthCents: Cents;
  changeCents: Cents;
  incomeCents: Cents;
  spendingCents: Cents;
};
export type AccountSeries = { id: number; name: string; kind: string; owed: boolean; class: number; values: Cents[] };
export type OwnerChoice = { id: string; label: string };
export type NetWorthSeries = {
  grain: string;
  assetClasses: string[];
  debtClasses: string[];
  periods: NetWorthPeriod[];
  accounts: AccountSeries[];
  firstDay: string | null;
  owners: OwnerChoice[];
  business: boolean;
};

export type SheetLine = { name: string; kind: string; cents: Cents; group: string | null };
export type GroupTotal = { name: string; assetsCents: Cents; debtsCents: Cents; netCents: Cents; accounts: string[] };
export type BalanceSheet = {
  assets: SheetLine[];
  debts: SheetLine[];
  assetsCents: Cents;
  debtsCents: Cents;
  netWorthCents: Cents;
  groups: GroupTotal[];
};

export const dashboardLayout = () => invoke<DashboardLayout>('dashboard_layout');
export const saveDashboardLayout = (layout: DashboardLayout) =>
  invoke<DashboardLayout>('save_dashboard_layout', { layout });
export const spendingPace = (today: string) => invoke<SpendingPace>('spending_pace', { today });
export const weeklyRecap = () => invoke<WeeklyRecap>('weekly_recap');
export const markRecapSeen = (weekOf: string) => invoke<null>('mark_recap_seen', { weekOf });
export const recapNotice = () => invoke<RecapNotice>('recap_notice');
export const setRecapNotice = (on: boolean, email: string) => invoke<RecapNotice>('set_recap_notice', { on, email });
export const netWorthHistory = (months: number) => invoke<NetWorthPoint[]>('net_worth_history', { months });
export const netWorthSeries = (grain: string, periods: number, owner: string | null, side: string | null) =>
  invoke<NetWorthSeries>('net_worth_series', { grain, periods, owner, side });
export const balanceSheet = () => invoke<BalanceSheet>('balance_sheet');
