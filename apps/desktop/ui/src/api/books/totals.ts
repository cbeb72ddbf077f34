// api/books/totals.ts: the cash flow over a range by period, and one period's totals per category.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type PeriodRow = { period: string; incomeCents: Cents; spendingCents: Cents; netCents: Cents; count: number };

export type Grain = 'week' | 'month' | 'quarter' | 'year';

// One period's money out (or in, with `income`) per category, the period of `grain` holding `day`.
export const categoryTotals = (day: string, grain: Grain, income: boolean, side = '') =>
  invoke<{ category: string; cents: Cents }[]>('categories', { day, grain, income, side });
// An empty side counts both; the side counts only while the business side is on.
export const cashFlow = (from: string, to: string, grain: Grain, side = '') =>
  invoke<PeriodRow[]>('cash_flow', { from, to, grain, side });
