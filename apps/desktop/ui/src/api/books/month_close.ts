// api/books/month_close.ts: checking, closing and reopening a month.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type CloseCheck = { kind: 'uncategorized' | 'quiet_account' | 'unusual_amount'; text: string };

export type CloseReport = {
  month: string;
  closed: boolean;
  finished: boolean;
  incomeCents: Cents;
  spendingCents: Cents;
  netCents: Cents;
  count: number;
  issues: CloseCheck[];
  summary: string;
};

export const monthCloseCheck = (month: string) => invoke<CloseReport>('month_close_check', { month });

export const closeMonth = (month: string) => invoke<CloseReport>('close_month', { month });

export const reopenMonth = (month: string) => invoke<CloseReport>('reopen_month', { month });
