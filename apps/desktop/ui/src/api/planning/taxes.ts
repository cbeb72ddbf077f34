// api/planning/taxes.ts: the tax commands: the quick estimate on a year's wages and the income of one or
// more years split by federal rate. Amounts are integer cents; rates are fractions (0.22 is 22%).
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type FilingStatus = 'single' | 'married_joint' | 'married_separate' | 'head_of_household';

export type TaxRequest = { wagesCents: Cents; filing: FilingStatus; state: string };

export type TaxEstimate = {
  federalCents: Cents;
  stateCents: Cents;
  ficaCents: Cents;
  totalCents: Cents;
  effectiveRate: number;
  marginalRate: number;
  stateIsEstimate: boolean;
};

export type YearIncome = { year: number; agiCents: Cents };

export type RateSlice = { rate: number; cents: Cents };

export type YearByRate = {
  year: number;
  agiCents: Cents;
  taxableCents: Cents;
  slices: RateSlice[];
  taxCents: Cents;
  effectiveRate: number;
};

export const estimateTax = (req: TaxRequest) => invoke<TaxEstimate>('estimate_tax', { req });
export const taxByRate = (filing: FilingStatus, years: YearIncome[]) =>
  invoke<YearByRate[]>('tax_by_rate', { filing, years });
