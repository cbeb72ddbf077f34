// api/goals/goals.ts: savings goals, the portfolio's yearly returns, the investment holdings and their
// checkup, the debts and their payoff plans, the savings split and the student loans. Amounts are
// integer cents; rates are basis points (650 is 6.5%) except the returns, which are fractions.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type GoalLink = { accountId: number; cents?: Cents };

export type Goal = {
  id?: string;
  name: string;
  targetCents: Cents;
  savedCents: Cents;
  byDate: string;
  links?: GoalLink[];
};

export type GoalStatus = 'done' | 'on_track' | 'behind' | 'unknown' | 'past_due';

export type GoalRow = {
  id: string;
  name: string;
  targetCents: Cents;
  savedCents: Cents;
  byDate: string;
  monthsLeft: number;
  monthlyNeededCents: Cents;
  percent: number;
  status: GoalStatus;
  typicalMonthlyCents: Cents | null;
  links: GoalLink[];
  linkedAccounts: string[];
};

export type PortfolioYear = { year: number; startCents?: Cents; endCents: Cents; addedCents: Cents };

export type YearReturn = {
  year: number;
  startCents: Cents;
  endCents: Cents;
  addedCents: Cents;
  gainCents: Cents;
  returnRate: number | null;
  sp500Rate: number | null;
};

export type ReturnsReport = {
  years: YearReturn[];
  yoursTotal: number | null;
  sp500Total: number | null;
  dataThrough: number;
};

export type DebtRow = {
  name: string;
  balanceCents: Cents;
  aprBp: number;
  minCents: Cents;
  termMonths: number | null;
  hasTerms: boolean;
};

export type Payoff = {
  feasible: boolean;
  months: number;
  totalInterestCents: Cents;
  totalPaidCents: Cents;
  order: { name: string; month: number }[];
};

export type DebtPlan = {
  debts: DebtRow[];
  extraCents: Cents;
  avalanche: Payoff | null;
  snowball: Payoff | null;
  minimumsOnly: Payoff | null;
};

export type NewDebt = {
  name: string;
  kind: string;
  owedCents: Cents;
  aprBp: number;
  paymentCents: Cents;
  termMonths?: number;
};

export const debtKinds = [
  'Mortgage',
  'Auto loan',
  'Student loan',
  'Credit card',
  'Personal loan',
  'HELOC',
  'Medical debt',
  'Family loan',
  'Other debt',
] as const;

export type AllocationStep = { name: string; cents: Cents; why: string };
export type Allocation = { yearlySavingsCents: Cents; steps: AllocationStep[] };

export type AssetClass = 'stock' | 'bond' | 'cash' | 'other';

export type Holding = {
  name: string;
  valueCents: Cents;
  class: AssetClass;
  expenseBp: number;
  singleStock: boolean;
  ticker?: string;
  shares?: number | null;
  priceCents?: Cents;
  priceDay?: string;
};

export type Risk = 'conservative' | 'moderate' | 'aggressive';

export type Checkup = {
  totalCents: Cents;
  mix: { class: AssetClass; share: number | null; target: number | null }[];
  stockGap: number | null;
  weightedFee: number | null;
  yearlyFeeCents: Cents;
  feeCost20yCents: Cents;
  flags: { name: string; share: number | null; reason: string }[];
};

export const assetKinds = ['Vehicle', 'Crypto', 'Private stock', 'Collectible', 'Precious metals', 'Property', 'Other asset'] as const;

export type PlanOption = {
  plan: string;
  firstMonthlyCents: Cents;
  totalPaidCents: Cents;
  paidOffYear: number | null;
  forgivenYear: number | null;
  forgivenBy: string | null;
  forgivenCents: Cents;
  taxableForgivenCents: Cents;
  costCents: Cents;
};

export type LoanSchedule = {
  paidOffYear: number | null;
  forgivenYear: number | null;
  forgivenBy: string | null;
  forgivenCents: Cents;
  taxableForgivenCents: Cents;
  totalPaidCents: Cents;
  totalInterestCents: Cents;
  firstMonthlyCents: Cents;
  [more: string]: unknown;
};

export type LoanView = {
  id: string;
  name: string;
  plan: string;
  schedule: LoanSchedule;
  compare: PlanOption[];
  taxEstimateCents: Cents;
};

export type LoanCandidate = {
  name: string;
  balanceCents: Cents;
  rateBp: number | null;
  paymentCents: Cents | null;
  monthsLeft: number | null;
};

export const goals = () => invoke<GoalRow[]>('goals');
export const setGoal = (goal: Goal) => invoke<null>('set_goal', { goal });
export const removeGoal = (name: string) => invoke<null>('remove_goal', { name });
export const suggestAllocation = (yearlySavingsCents: Cents) =>
  invoke<Allocation>('suggest_allocation', { yearlySavingsCents });

export const yearlyReturns = () => invoke<ReturnsReport>('yearly_returns');
export const setPortfolioYear = (year: PortfolioYear) => invoke<ReturnsReport>('set_portfolio_year', { year });
export const removePortfolioYear = (year: number) => invoke<ReturnsReport>('remove_portfolio_year', { year });

export const debtPlan = (extraCents: Cents) => invoke<DebtPlan>('debt_plan', { extraCents });
export const setDebtTerms = (name: string, aprBp: number, minCents: Cents) =>
  invoke<null>('set_debt_terms', { name, aprBp, minCents });
export const addDebt = (debt: NewDebt) => invoke<number>('add_debt', { debt });

export const holdings = () => invoke<Holding[]>('holdings');
export const saveHoldings = (list: Holding[]) => invoke<null>('save_holdings', { holdings: list });
export const parseHoldings = (text: string) => invoke<Holding[]>('parse_holdings', { text });
export const addHolding = (name: string, kind: string, valueCents: Cents) =>
  invoke<null>('add_holding', { name, kind, valueCents });
export const investmentCheckup = (risk: Risk) => invoke<Checkup>('investment_checkup', { risk });

export const studentLoansView = () => invoke<LoanView[]>('student_loans_view');
export const studentLoanCandidates = () => invoke<LoanCandidate[]>('student_loan_candidates');
