// api/forecast.ts: the cash forecast of the coming months.
import { invoke } from '../ipc';
import type { Cents } from '../money';

export type ForecastMonth = {
  month: string;
  incomeCents: Cents;
  spendingCents: Cents;
  netCents: Cents;
  balanceCents: Cents;
};

export type Forecast = {
  startBalanceCents: Cents;
  historyMonths: number;
  seasonalIncome: boolean;
  months: ForecastMonth[];
};

export const forecast = (months: number) => invoke<Forecast>('forecast', { months });
