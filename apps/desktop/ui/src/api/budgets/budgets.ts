// api/budgets/budgets.ts: the budget, plan, fill, group and needs commands, and those of the bills and
// subscriptions pages. Amounts are integer cents; spending is positive.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';
import type { Grain } from '../books/totals';

export type { Grain };

export type BudgetRow = {
  category: string;
  budgetCents: Cents;
  spentCents: Cents;
  remainingCents: Cents;
  rolloverCents: Cents;
  rolls: boolean;
};

export type BudgetFillRow = {
  category: string;
  averageCents: Cents;
  lastMonthCents: Cents;
  monthsWithSpending: number;
  currentCents: Cents | null;
};
export type BudgetFill = {
  months: number;
  fromMonth: string | null;
  toMonth: string | null;
  rows: BudgetFillRow[];
  totalAverageCents: Cents;
};
export type BudgetPick = { category: string; monthlyCents: Cents };

export type BudgetKind = 'fixed' | 'flexible' | 'nonMonthly';
export type GroupRow = {
  category: string;
  kind: BudgetKind;
  guessed: boolean;
  budgetCents: Cents;
  spentCents: Cents;
  remainingCents: Cents;
  yearBudgetCents: Cents;
  yearSpentCents: Cents;
};
export type BudgetGroup = {
  kind: BudgetKind;
  label: string;
  budgetCents: Cents;
  spentCents: Cents;
  remainingCents: Cents;
  rows: GroupRow[];
};

export type GridSource = 'set' | 'budget' | 'recurring' | 'mixed' | '';
export type GridCell = { actualCents: Cents; plannedCents: Cents; source: GridSource };
export type GridRow = { category: string; group: string; dueDay: number | null; budgeted: boolean; cells: GridCell[] };
export type BudgetGrid = { grain: 'month' | 'year'; periods: string[]; current: number; rows: GridRow[] };

export type NeedRow = { category: string; annualCents: Cents; need: boolean; guessed: boolean };
export type NeedsWants = { months: number; needsCents: Cents; wantsCents: Cents; rows: NeedRow[] };

export type TxnRef = { id: number; day: string; payee: string; cents: Cents };
export type ScannedBill = {
  documentId: number;
  name: string;
  kind: string;
  biller: string;
  service: string;
  statementDate: string | null;
  dueDate: string | null;
  amountDueCents: Cents | null;
  minimumDueCents: Cents | null;
  last4: string | null;
  status: 'paid' | 'suggested' | 'overdue' | 'due';
  paid: TxnRef | null;
  candidates: TxnRef[];
};
export type BillReport = { autoLinked: number; bills: ScannedBill[] };

export type Recurring = {
  payee: string;
  cadence: string;
  typicalCents: Cents;
  timesSeen: number;
  lastSeen: string;
  nextExpected: string;
  yearlyCents: Cents;
  side: string;
  category?: string;
};

// An absent side counts both sides; it matters only while the business side is on.
type SideArg = string | null;

export const budgetStatus = (day: string, grain: Grain, side: SideArg = null) =>
  invoke<BudgetRow[]>('budget_status', { day, grain, side });
export const setBudget = (category: string, monthlyCents: Cents, side: SideArg = null) =>
  invoke<null>('set_budget', { category, monthlyCents, side });
export const setBudgetRollover = (category: string, on: boolean, side: SideArg = null) =>
  invoke<null>('set_budget_rollover', { category, on, side });
export const budgetFill = (day: string, months: number, side: SideArg = null) =>
  invoke<BudgetFill>('budget_fill', { day, months, side });
export const applyBudgetFill = (picks: BudgetPick[], total: boolean, side: SideArg = null) =>
  invoke<null>('apply_budget_fill', { picks, total, side });
export const budgetGroups = (day: string, side: SideArg = null) =>
  invoke<BudgetGroup[]>('budget_groups', { day, side });
export const setBudgetKind = (category: string, kind: string) =>
  invoke<null>('set_budget_kind', { category, kind });
export const budgetGrid = (from: string, grain: 'month' | 'year', count: number, side: SideArg = null) =>
  invoke<BudgetGrid>('budget_grid', { from, grain, count, side });
export const setBudgetMonths = (category: string, months: string[], cents: Cents | null, side: SideArg = null) =>
  invoke<null>('set_budget_months', { category, months, cents, side });
export const setPlannedIncome = (category: string, monthlyCents: Cents, side: SideArg = null) =>
  invoke<null>('set_planned_income', { category, monthlyCents, side });
export const needsWants = (day: string) => invoke<NeedsWants>('needs_wants', { day });
export const setCategoryNeed = (category: string, need: boolean | null) =>
  invoke<null>('set_category_need', { category, need });

export const matchBills = () => invoke<BillReport>('match_bills', {});
export const renameBiller = (documentId: number, name: string) =>
  invoke<number>('rename_biller', { documentId, name });
export const linkBill = (documentId: number, txnId: number) => invoke<null>('link_bill', { documentId, txnId });
export const unlinkBill = (documentId: number) => invoke<null>('unlink_bill', { documentId });
export const cancelMarks = () => invoke<string[]>('cancel_marks', {});
export const setCancelMark = (payee: string, on: boolean) => invoke<string[]>('set_cancel_mark', { payee, on });
export const recurring = (from: string, to: string) => invoke<Recurring[]>('recurring', { from, to });
