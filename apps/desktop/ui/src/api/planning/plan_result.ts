// api/planning/plan_result.ts: the record a run of the plan answers with, from the quick plan, the
// viewed plan, the household's preview, a comparison's columns and the what-if chat. Amounts are
// integer cents; rates are fractions.
import type { Cents } from '../../lib/money';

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
