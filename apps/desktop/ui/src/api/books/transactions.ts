// api/books/transactions.ts: the transaction lists, lines added by hand, filing, notes and tags, splits,
// hiding, the trash and each line's history.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';
import type { Side } from '../business/sides';

export type SplitPart = { category: string; cents: Cents; side?: string };

export type TxnRow = {
  id: number;
  day: string;
  payee: string;
  memo: string;
  amountCents: Cents;
  category: string | null;
  account: string;
  note: string;
  tags: string[];
  splits: SplitPart[];
  refunded: boolean;
  partialRefund: boolean;
  side: Side;
  sideByHand: boolean;
  owner: string;
  ownerByHand: boolean;
  merchant?: string;
  hidden: boolean;
  byHand: boolean;
  private: boolean;
  // Per split part its own owner ("joint" or a person's id), null where it follows the line.
  splitOwners: (string | null)[];
};

// Handed out by set_category and sent back whole to take the change back.
export type CategoryUndo = {
  id: number;
  previous: string | null;
  also: number[];
  rulesBefore: unknown[] | null;
};

export type Recategorized = { category: string; alsoUpdated: number; undo: CategoryUndo };

export type TrashedTxn = {
  id: number;
  deletedAt: string;
  day: string;
  payee: string;
  cents: Cents;
  account: string;
};

export type HistoryEntry = { id: number; at: string; what: string; who: string; canUndo: boolean };

export const transactions = (from: string, to: string, onlyUncategorized: boolean) =>
  invoke<TxnRow[]>('transactions', { from, to, onlyUncategorized });

export const allTransactions = (from: string, to: string) => invoke<TxnRow[]>('all_transactions', { from, to });

export const addTransaction = (line: {
  accountId: number;
  day: string;
  cents: Cents;
  payee: string;
  category?: string;
  note: string;
}) => invoke<number>('add_transaction', line);

export const setCategory = (id: number, category: string, remember: boolean) =>
  invoke<Recategorized>('set_category', { id, category, remember });

export const undoCategory = (undo: CategoryUndo) => invoke<null>('undo_category', { undo });

export const setNoteTags = (id: number, note: string, tags: string) => invoke<null>('set_note_tags', { id, note, tags });

export const setSplits = (id: number, parts: SplitPart[], remember: boolean) =>
  invoke<number>('set_splits', { id, parts, remember });

export const setHidden = (id: number, hidden: boolean) => invoke<null>('set_hidden', { id, hidden });

export const deleteTransactions = (ids: number[]) => invoke<number>('delete_transactions', { ids });

export const recentlyDeleted = () => invoke<TrashedTxn[]>('recently_deleted');

export const restoreTransaction = (id: number) => invoke<null>('restore_transaction', { id });

export const transactionHistory = (id: number) => invoke<HistoryEntry[]>('transaction_history', { id });

export const undoHistory = (entry: number) => invoke<null>('undo_history', { entry });
