// api/business/sides.ts: the personal and business sides of the books: an account or a line moved to a
// side.
import { invoke } from '../../lib/ipc';

export type Side = 'personal' | 'business';

export const setAccountSide = (accountId: number, side: Side) => invoke<null>('set_account_side', { accountId, side });
// An empty side puts the line back on its account's; with `remember` the merchant's other lines
// follow. The number of other lines that followed the learned rule.
export const setTxnSide = (id: number, side: string, remember: boolean) =>
  invoke<number>('set_txn_side', { id, side, remember });
