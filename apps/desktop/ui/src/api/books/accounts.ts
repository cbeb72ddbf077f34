// api/books/accounts.ts: the accounts list, opening balances, sign conventions, groups and accounts added
// by hand.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';
import type { Side } from '../business/sides';

export type AccountRow = {
  id: number;
  name: string;
  kind: string;
  balanceCents: Cents;
  openingCents: Cents;
  amountsReversed: boolean | null;
  side: Side;
  owner: string;
  group: string | null;
  visibility: string;
};

// The labels a manual account is added under, in the program's order.
export const manualAccountKinds = [
  'Checking',
  'Savings',
  'Cash',
  'Brokerage',
  'Retirement',
  'HSA',
  '529 college savings',
] as const;

export const accounts = () => invoke<AccountRow[]>('accounts');

export const setOpeningBalance = (accountId: number, cents: Cents) =>
  invoke<null>('set_opening_balance', { accountId, cents });

export const setAccountGroup = (accountId: number, group: string | null) =>
  invoke<null>('set_account_group', { accountId, group });

export const addManualAccount = (name: string, kind: string, balanceCents: Cents) =>
  invoke<number>('add_manual_account', { name, kind, balanceCents });

// True marks an account whose statements give charges as positive amounts; null leaves it to
// each file.
export const setAmountsReversed = (accountId: number, reversed: boolean | null) =>
  invoke<null>('set_amounts_reversed', { accountId, reversed });
