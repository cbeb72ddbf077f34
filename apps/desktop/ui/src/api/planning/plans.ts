// api/planning/plans.ts: the planning engine's commands and their records. Amounts are integer cents
// (large plans can pass the page's safe integers: show them, never compute money from them);
// rates and shares are fractions (0.04 is 4%).
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';
import type { Household } from '../household/household';
import type { QuickPlanResult } from './plan_result';
import type { FilingStatus } from './taxes';

// The one-person plan of the quick-plan form.
export type QuickPlanRequest = {
  currentYear: number;
  age: number;
  retireAge: number;
  filing: FilingStatus;
  state: string;
  salaryCents: Cents;
  contributionCents: Cents;
  spendingCents: Cents;
  cashCents: Cents;
  taxableCents: Cents;
  traditionalCents: Cents;
  rothCents: Cents;
  ssAnnualCents: Cents;
  picks?: Record<string, string>;
  runs?: number;
};

export const quickPlan = (req: QuickPlanRequest) => invoke<QuickPlanResult>('quick_plan', { req });

// ---- The viewed plan's simulations: each copies the plan and runs the engine on the worker ----

// A double of the engine; null where it could not be formed (not finite).
export type Fraction = number | null;

export const runPlan = (runs: number) => invoke<QuickPlanResult>('run_plan', { runs });

export type FutureSummary = {
  trial: number;
  percentile: Fraction;
  finalCents: Cents;
  depletedYear: number | null;
  depletedAge: number | null;
  balances: Cents[];
  averageReturn: Fraction;
  earlyReturn: Fraction;
  worstReturn: Fraction;
  worstYear: number;
};

export type FutureGroup = { label: string; ranOut: boolean; fromCents: Cents; toCents: Cents; members: number[] };

export type AgeCount = { age: number; count: number };

export type SimulatedFutures = {
  example: boolean;
  defaultRuns: number;
  defaultSeed: number;
  runs: number;
  seed: number;
  successRate: Fraction;
  realReturn: Fraction;
  volatility: Fraction;
  horizonAge: number;
  startYear: number;
  startAge: number;
  groups: FutureGroup[];
  futures: FutureSummary[];
  best: number;
  median: number;
  worst: number;
  depletionAges: AgeCount[];
  medianDepletionAge: number | null;
  typicalEarlyReturn: Fraction;
};

export type FutureYear = {
  year: number;
  age: number;
  marketReturn: Fraction;
  startCents: Cents;
  incomeCents: Cents;
  spendingCents: Cents;
  taxesCents: Cents;
  withdrawalsCents: Cents;
  endCents: Cents;
  short: boolean;
};

export type FutureDetail = { summary: FutureSummary; rows: FutureYear[]; story: string[] };

// Without runs and seed the program's defaults (500 futures, seed 20260101) are used, so future k
// of the list is future k of the detail.
export type FuturesChoice = { runs?: number; seed?: number };

export const simulatedFutures = (choice: FuturesChoice = {}) =>
  invoke<SimulatedFutures>('simulated_futures', { runs: choice.runs ?? null, seed: choice.seed ?? null });

export const simulatedFuture = (trial: number, choice: FuturesChoice = {}) =>
  invoke<FutureDetail>('simulated_future', { runs: choice.runs ?? null, seed: choice.seed ?? null, trial });

export type StressRow = {
  key: string;
  name: string;
  what: string;
  succeeded: boolean;
  depletedYear: number | null;
  finalCents: Cents;
};

export type StressResult = { retireYear: number; baseReturn: Fraction; rows: StressRow[] };

export const stressTest = () => invoke<StressResult>('stress_test', {});

export type SafeSpendResult = {
  target: Fraction;
  spendingCents: Cents;
  currentCents: Cents;
  nothingSafe: boolean;
  capped: boolean;
};

export const safeSpend = (target: number) => invoke<SafeSpendResult>('safe_spend', { target });

export type SsRow = {
  claimAge: number;
  annualCents: Cents[];
  lifetimeCents: Cents;
  legacyCents: Cents;
  successRate: Fraction;
  depletedYear: number | null;
};

export type BreakEven = { earlier: number; later: number; age: number | null };

export type SsExplore = { rows: SsRow[]; breakEvens: BreakEven[] };

export const ssExplore = () => invoke<SsExplore>('ss_explore', {});

export type RothRow = {
  label: string;
  convertedCents: Cents;
  lifetimeTaxCents: Cents;
  finalBalanceCents: Cents;
  legacyCents: Cents;
  successRate: Fraction;
  depletedYear: number | null;
};

export const rothExplore = (untilAge: number) => invoke<RothRow[]>('roth_explore', { untilAge });

export type WithdrawalOrder = 'standard' | 'traditional_first' | 'roth_first' | 'blended';

export type TaxPlanRow = {
  withdrawalOrder: WithdrawalOrder;
  conversion: string;
  lifetimeTaxCents: Cents;
  legacyCents: Cents;
  successRate: Fraction;
  current: boolean;
};

export type TaxPlanSearch = { rows: TaxPlanRow[]; tried: number };

export const taxPlanSearch = (untilAge: number) => invoke<TaxPlanSearch>('tax_plan_search', { untilAge });

export type BacktestWindow = {
  startYear: number;
  succeeded: boolean;
  finalCents: Cents;
  depletedYear: number | null;
  annualisedReturn: Fraction;
};

export type BacktestResult = {
  stockShare: Fraction;
  years: number;
  successRate: Fraction;
  firstYear: number;
  lastYear: number;
  windows: BacktestWindow[];
  worst: number[];
};

export const backtest = (stockShare: number) => invoke<BacktestResult>('backtest', { stockShare });

export type MixRow = {
  stockShare: Fraction;
  successRate: Fraction;
  worstYear: number;
  worstFinalCents: Cents;
  medianFinalCents: Cents;
};

export const backtestCompare = (shares: number[]) => invoke<MixRow[]>('backtest_compare', { shares });

export type BootstrapResult = {
  successRate: Fraction;
  p10Cents: Cents;
  p50Cents: Cents;
  p90Cents: Cents;
  runs: number;
  blockYears: number;
  stockShare: Fraction;
};

export const bootstrap = (stockShare: number, blockYears: number, runs: number) =>
  invoke<BootstrapResult>('bootstrap', { stockShare, blockYears, runs });

// ---- The viewed plan beside one variation, and the earliest retirement that works ----

export type GlideRow = { on: boolean; startStockBp: number; endStockBp: number; startAge: number; endAge: number };
export type TaxLawRow = {
  on: boolean;
  preset: string;
  fromYear: number;
  rateChangeBp: number;
  pre2018Rates: boolean;
  deductionChangeBp: number;
};
export type Outcome = {
  successRate: number | null;
  p50Cents: Cents;
  finalCents: Cents;
  lifetimeTaxesCents: Cents;
  depletedYear: number | null;
};
export type GlideYear = { year: number; age: number; stockShare: number; expectedReturn: number; volatility: number };
export type GlideView = {
  glide: GlideRow;
  assumed: boolean;
  classes: Record<string, number>;
  planReturn: number | null;
  planVolatility: number | null;
  years: GlideYear[];
  fixed: Outcome;
  glided: Outcome;
  example: boolean;
};
export type TaxLawPreset = { key: string; label: string; detail: string; law: Record<string, unknown> };
export type TaxLawView = {
  taxLaw: TaxLawRow;
  assumed: boolean;
  presets: TaxLawPreset[];
  todayRates: number[];
  changedRates: number[];
  todayLaw: Outcome;
  changedLaw: Outcome;
  years: { year: number; todayLawCents: Cents; changedLawCents: Cents }[];
  example: boolean;
};
export type RetireWhen = {
  target: number;
  age: number | null;
  currentAge: number;
  tries: { age: number; successRate: number | null }[];
};
export type OffsetEffect = {
  monthsWithout: number;
  monthsWith: number;
  interestWithoutCents: Cents;
  interestWithCents: Cents;
  interestSavedCents: Cents;
};
export type PriorYearTax = { totalTaxCents: Cents; agiCents: Cents };

export const glidePath = (glide: GlideRow | null) => invoke<GlideView>('glide_path', { glide });
export const taxLaw = (law: TaxLawRow | null) => invoke<TaxLawView>('tax_law', { law });
export const saveGlidePath = (glide: GlideRow | null) => invoke<null>('save_glide_path', { glide });
export const saveTaxLaw = (law: TaxLawRow | null) => invoke<null>('save_tax_law', { law });
export const retireWhen = (target: number) => invoke<RetireWhen>('retire_when', { target });
export const mortgageOffset = (balanceCents: Cents, rateBp: number, yearsLeft: number, offsetCents: Cents) =>
  invoke<OffsetEffect>('mortgage_offset', { balanceCents, rateBp, yearsLeft, offsetCents });
export const priorYearTax = () => invoke<PriorYearTax | null>('prior_year_tax');
export const setPriorYearTax = (prior: PriorYearTax | null) => invoke<null>('set_prior_year_tax', { prior });
export const suggestedAdded = (year: number) => invoke<Cents>('suggested_added', { year });

// The plan check: what to fix, each with the page and field where it is fixed.
export type PlanGap = {
  key: string;
  title: string;
  detail: string;
  page: 'Retirement' | 'Documents';
  field?: string;
  weight: 'high' | 'normal';
};
export type PlanCheck = { complete: boolean; gaps: PlanGap[]; looksGood: string[]; summary: string };

// The refine page: every value the viewed plan rests on.
export type RefineItem = {
  key: string;
  area: string;
  label: string;
  value: string;
  why: string;
  status: 'yours' | 'assumed' | 'kept';
  pickKey?: string;
};
export type Refine = { example: boolean; items: RefineItem[]; toReview: number };

export type OptionRow = { label: string; value: number; likelihood: number; probability: number; source: string };
export type AssumptionRow = { key: string; options: OptionRow[]; active: string; picked: boolean };

// The books' figures beside the base plan's.
export type PlanFromBooks = {
  from: string;
  to: string;
  monthsWithData: number;
  spendingCents: Cents | null;
  planSpendingCents: Cents;
  businessProfitCents: Cents | null;
  planBusinessCents: Cents | null;
  business: boolean;
};
export type PrefillAccount = { name: string; bucket: 'cash' | 'taxable' | 'traditional' | 'roth'; cents: Cents };
export type Prefill = {
  cashCents: Cents;
  taxableCents: Cents;
  traditionalCents: Cents;
  rothCents: Cents;
  accounts: PrefillAccount[];
  spendingCents: Cents | null;
  spendingMonths: number;
  debtsCents: Cents;
};

export const planCheck = () => invoke<PlanCheck>('plan_check');
export const refinePlan = () => invoke<Refine>('refine_plan');
export const keepAssumption = (key: string) => invoke<Refine>('keep_assumption', { key });
export const keepAllAssumptions = () => invoke<Refine>('keep_all_assumptions');
export const assumptions = () => invoke<AssumptionRow[]>('assumptions');
export const setPick = (key: string, label: string) => invoke<Household>('set_pick', { key, label });
export const interviewPrefill = () => invoke<Prefill>('interview_prefill');
export const planFromBooks = () => invoke<PlanFromBooks>('plan_from_books');
export const useBooksSpending = () => invoke<Cents>('use_books_spending');
export const useBooksBusiness = () => invoke<Cents>('use_books_business');

// Plan versus actual: the plan's savings path with its band, the books' month ends and the
// journal's check-ins.
export type PlanVsActualSettings = { start: string | null; inflation: number | null };
export type MonthPoint = {
  month: string;
  end: string;
  actualCents: Cents;
  netWorthCents: Cents;
  planCents: Cents;
  lowCents: Cents;
  highCents: Cents;
};
export type PathPoint = { date: string; age: number; planCents: Cents; lowCents: Cents; highCents: Cents };
export type CheckIn = { date: string; note: string; savingsCents: Cents; planCents: Cents };
export type PlanVsActual = {
  example: boolean;
  start: string;
  defaultStart: string;
  startSource: 'chosen' | 'tracking' | 'statements' | 'today';
  inflation: number;
  defaultInflation: number;
  startSavingsCents: Cents;
  months: MonthPoint[];
  aheadPath: PathPoint[];
  aheadCents: Cents;
  aheadShare: number;
  status: 'ahead' | 'on track' | 'behind' | 'no data';
  withinRange: boolean;
  checkIns: CheckIn[];
};

// Progress since tracking started, with the journal's readings.
export type ProgressPoint = { month: string; actualChangeCents: Cents; projectedChangeCents: Cents };
export type JournalPoint = { date: string; note: string; savingsCents: Cents; projectedCents: Cents; aheadCents: Cents };
export type ProgressReport = { started: string; points: ProgressPoint[]; aheadCents: Cents; journal: JournalPoint[] };

export const planVsActual = () => invoke<PlanVsActual>('plan_vs_actual');
export const savePlanVsActual = (settings: PlanVsActualSettings) => invoke<null>('save_plan_vs_actual', { settings });
export const startProgress = () => invoke<null>('start_progress');
export const stopProgress = () => invoke<null>('stop_progress');
export const progress = () => invoke<ProgressReport | null>('progress');
export const addJournalEntry = (date: string, savingsCents: Cents, note: string) =>
  invoke<null>('add_journal_entry', { date, savingsCents, note });
export const removeJournalEntry = (date: string) => invoke<null>('remove_journal_entry', { date });
