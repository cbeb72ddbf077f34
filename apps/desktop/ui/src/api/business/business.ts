// api/business/business.ts: the business books' commands: the switch, moving a line between the sides,
// Schedule C, the estimated payments, the quarterly estimate and the withholding check. Amounts
// are integer cents.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type CategoryTotal = { category: string; cents: Cents };

export type LineChoice = { line: string; label: string };

export type ScheduleCLine = {
  line: string;
  label: string;
  cents: Cents;
  deductibleCents: Cents;
  categories: CategoryTotal[];
};

export type ScheduleC = {
  year: number;
  grossReceiptsCents: Cents;
  income: CategoryTotal[];
  lines: ScheduleCLine[];
  expensesCents: Cents;
  netProfitCents: Cents;
};

export type PaymentKind = 'federal' | 'state';

export type EstPayment = {
  id: number;
  year: number;
  day: string;
  cents: Cents;
  kind: string;
  txnId: number | null;
};

export type FoundPayment = { txnId: number; day: string; payee: string; cents: Cents; kind: PaymentKind };

export const businessEnabled = () => invoke<boolean>('business_enabled');
export const setBusinessEnabled = (on: boolean) => invoke<null>('set_business_enabled', { on });

export const scheduleC = (year: number) => invoke<ScheduleC>('schedule_c', { year });
export const scheduleCLines = () => invoke<LineChoice[]>('schedule_c_lines');
export const setScheduleCLine = (category: string, line: string | null) =>
  invoke<null>('set_schedule_c_line', { category, line });

export const estimatedPayments = (year: number) => invoke<EstPayment[]>('estimated_payments', { year });
export const addEstimatedPayment = (payment: { year: number; day: string; cents: Cents; kind: string; txnId: number | null }) =>
  invoke<EstPayment>('add_estimated_payment', payment);
export const removeEstimatedPayment = (id: number) => invoke<null>('remove_estimated_payment', { id });
export const foundEstimatedPayments = (year: number) => invoke<FoundPayment[]>('found_estimated_payments', { year });

// The tax on one yearly business profit and what is due on it.
export type TaxOnProfit = {
  profitCents: Cents;
  seTaxCents: Cents;
  federalCents: Cents;
  stateCents: Cents;
  totalCents: Cents;
  perQuarterCents: Cents;
  nextFederalCents: Cents;
  nextStateCents: Cents;
  leftCents: Cents;
  householdFederalCents: Cents;
  requiredFederalCents: Cents;
  safeHarborUsed: boolean;
  under1000: boolean;
};

export type PriorYearTax = { totalTaxCents: Cents; agiCents: Cents };

export type QuarterlyEstimate = {
  year: number;
  daysCounted: number;
  profitSoFarCents: Cents;
  fromTransactions: TaxOnProfit;
  fromPlan: TaxOnProfit | null;
  wagesCents: Cents;
  nextDue: string;
  nextPayment: number;
  paidFederalCents: Cents;
  paidStateCents: Cents;
  withheldFederalCents: Cents | null;
  priorYear: PriorYearTax | null;
  safeHarborRate: number | null;
  stateIsEstimate: boolean;
};

export type Gap = { estimatedCents: Cents; withheldCents: Cents; differenceCents: Cents };

export type WithholdingCheck = {
  taxableWagesCents: Cents;
  federal: Gap;
  state: Gap;
  missing: string[];
  stateIsEstimate: boolean;
};

export const quarterlyEstimate = () => invoke<QuarterlyEstimate>('quarterly_estimate');
export const withholdingCheck = () => invoke<WithholdingCheck>('withholding_check');
