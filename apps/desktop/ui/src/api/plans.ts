// api/plans.ts: the planning engine's commands and their records. Amounts are integer cents
// (large plans can pass the page's safe integers: show them, never compute money from them);
// rates and shares are fractions (0.04 is 4%).
import { invoke } from '../ipc';
import type { Cents } from '../money';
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

export type YearPoint = {
  year: number;
  age: number;
  balanceCents: Cents;
  spendingCents: Cents;
  taxesCents: Cents;
  p10Cents: Cents;
  p50Cents: Cents;
  p90Cents: Cents;
  agiCents: Cents;
  incomeTaxCents: Cents;
  marginalRate: number | null;
  earnedCents: Cents;
  socialSecurityCents: Cents;
  withdrawalsCents: Cents;
  rmdCents: Cents;
  medicareCents: Cents;
};

export type HistogramBin = { fromCents: Cents; toCents: Cents; count: number };

export type Milestone = { key: string; label: string; year: number; age: number };

export type Severity = 'good' | 'info' | 'warn' | 'danger';

export type Alert = { key: string; severity: Severity; message: string };

export type LegacyView = {
  grossCents: Cents;
  exemptionCents: Cents;
  estateTaxCents: Cents;
  inheritedIraPerYearCents: Cents;
  heirIncomeTaxCents: Cents;
  netToHeirsCents: Cents;
};

export type SelfEmployedLimit = {
  label: string;
  netEarningsCents: Cents;
  solo401kCents: Cents;
  sepIraCents: Cents;
  savingCents: Cents;
};

export type QuickPlanResult = {
  successRate: number | null;
  depletedYear: number | null;
  p10Cents: Cents;
  p50Cents: Cents;
  p90Cents: Cents;
  years: YearPoint[];
  histogram: HistogramBin[];
  runs: number;
  seed: number;
  realReturn: number | null;
  volatility: number | null;
  horizonAge: number;
  ssClaimAge: number;
  milestones: Milestone[];
  legacy: LegacyView;
  alerts: Alert[];
  selfEmployedLimits: SelfEmployedLimit[];
};

export const quickPlan = (req: QuickPlanRequest) => invoke<QuickPlanResult>('quick_plan', { req });
