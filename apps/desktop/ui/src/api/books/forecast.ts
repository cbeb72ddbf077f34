// api/books/forecast.ts: the cash forecast of the coming months.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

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
