// api/books/merchants.ts: merchant look-alike groups and merging them.
import { invoke } from '../../lib/ipc';

export type MerchantName = { name: string; lines: number };

export type LookalikeGroup = { key: string; names: MerchantName[]; suggested: string };

export const merchantLookalikes = () => invoke<LookalikeGroup[]>('merchant_lookalikes');

export const mergeMerchants = (names: string[], into: string) => invoke<number>('merge_merchants', { names, into });

export const dismissLookalike = (key: string) => invoke<null>('dismiss_lookalike', { key });
