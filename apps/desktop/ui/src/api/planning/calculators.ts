// api/planning/calculators.ts: the stand-alone calculators. Amounts are integer cents; the stock-pay rates
// and the ESPP discount are fractions (0.22 is 22%); the rent-or-buy rates and the SEPP rate are
// basis points (100 is 1%).
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';
import type { FilingStatus } from './taxes';

export type VestResult = {
  valueCents: Cents;
  withheldCents: Cents;
  sharesSold: number;
  sharesKept: number;
  cashBackCents: Cents;
};

export type EsppResult = {
  purchasePriceCents: Cents;
  shares: number;
  leftoverCents: Cents;
  discountGainCents: Cents;
};

export type SeppMethod = 'required_minimum' | 'fixed_amortization';

export type Sepp = { method: SeppMethod; yearlyCents: Cents; level: boolean; earliestStopAge: number };

export type Bunching = {
  years: number;
  taxEachYearCents: Cents;
  taxBunchedCents: Cents;
  savedCents: Cents;
  itemizesAnyway: boolean;
};

export type HarvestPlan = {
  zeroRateRoomCents: Cents;
  taxSavedCents: Cents;
  acaCliffCents: Cents;
  acaRoomCents: Cents;
  gainCrossesAcaCliff: boolean;
};

export type AcaEstimate = {
  benchmarkCents: Cents;
  fplPercent: number;
  expectedCents: Cents;
  creditCents: Cents;
  netCents: Cents;
  netPerPersonCents: Cents;
  cliffCents: Cents;
  medicaidLikely: boolean;
};

export type RentBuyRequest = {
  priceCents: Cents;
  downPaymentCents: Cents;
  mortgageRateBp: number;
  mortgageYears: number;
  carryingBp: number;
  upkeepBp: number;
  appreciationBp: number;
  sellingCostBp: number;
  monthlyRentCents: Cents;
  rentGrowthBp: number;
  investReturnBp: number;
  years: number;
};

export type RentBuyOutcome = {
  years: number;
  buyNetWorthCents: Cents;
  rentNetWorthCents: Cents;
  buyAdvantageCents: Cents;
  monthlyPaymentCents: Cents;
  breakEvenYear: number | null;
};

export type CareKind = 'nursing_home_private' | 'nursing_home_semi_private' | 'assisted_living' | 'adult_day' | 'caregiver';

export type CareCost = { annualCents: Cents; national: boolean };

export const rsuVest = (shares: number, priceCents: Cents, federalRate: number, otherRate: number) =>
  invoke<VestResult>('rsu_vest', { shares, priceCents, federalRate, otherRate });
export const esppPurchase = (contributionsCents: Cents, offeringCents: Cents, purchaseCents: Cents, discount: number, lookback: boolean) =>
  invoke<EsppResult>('espp_purchase', { contributionsCents, offeringCents, purchaseCents, discount, lookback });
export const sepp = (balanceCents: Cents, age: number, rateBp: number) => invoke<Sepp[]>('sepp', { balanceCents, age, rateBp });
export const dafBunching = (filing: FilingStatus, incomeCents: Cents, otherItemizedCents: Cents, givingCents: Cents, years: number) =>
  invoke<Bunching>('daf_bunching', { filing, incomeCents, otherItemizedCents, givingCents, years });
export const harvestPlan = (filing: FilingStatus, incomeCents: Cents, gainsCents: Cents, householdSize: number) =>
  invoke<HarvestPlan>('harvest_plan', { filing, incomeCents, gainsCents, householdSize });
export const acaEstimate = (ages: number[], householdSize: number, incomeCents: Cents) =>
  invoke<AcaEstimate>('aca_estimate', { ages, householdSize, incomeCents });
export const rentVsBuy = (req: RentBuyRequest) => invoke<RentBuyOutcome>('rent_vs_buy', { req });
export const careCost = (state: string, kind: CareKind) => invoke<CareCost>('care_cost', { state, kind });
