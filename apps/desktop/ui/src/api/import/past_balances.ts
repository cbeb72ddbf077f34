// api/import/past_balances.ts: month-end net-worth figures pasted from elsewhere.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type PastBalance = { month: string; netWorthCents: Cents };
export type PastImport = { added: number; replaced: number; problems: string[]; entries: PastBalance[] };

export const importPastBalances = (text: string) => invoke<PastImport>('import_past_balances', { text });
export const pastBalances = () => invoke<PastBalance[]>('past_balances');
export const removePastBalance = (month: string) => invoke<PastBalance[]>('remove_past_balance', { month });
