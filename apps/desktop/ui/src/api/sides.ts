// api/sides.ts: the personal and business sides of the books: an account moved to a side.
import { invoke } from '../ipc';

export type Side = 'personal' | 'business';

export const setAccountSide = (accountId: number, side: Side) => invoke<null>('set_account_side', { accountId, side });
