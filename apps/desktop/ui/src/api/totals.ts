// api/totals.ts: the cash flow over a range by period.
import { invoke } from '../ipc';
import type { Cents } from '../money';

export type PeriodRow = { period: string; incomeCents: Cents; spendingCents: Cents; netCents: Cents; count: number };

export type Grain = 'week' | 'month' | 'quarter' | 'year';

export const cashFlow = (from: string, to: string, grain: Grain) => invoke<PeriodRow[]>('cash_flow', { from, to, grain });
