// api/sync/household_sync.ts: sharing the books with a partner's computer through a shared folder:
// starting, inviting, joining and accepting, the status, syncing, conflicts, and what the
// partner sees of each account.
import { invoke } from '../../lib/ipc';

export type LastSync = {
  atMs: number;
  sent: number;
  received: number;
  conflicts: number;
  problems: string[];
  error: string | null;
};

export type HouseholdStatus = {
  paired: boolean;
  folder: string | null; // null: not in a household
  partners: string[];
  partnersGone: string[];
  phrase: string | null;
  last: LastSync | null;
};

export type InviteInfo = { code: string; folder: string };
export type PendingJoin = { device: string; phrase: string };
export type Joined = { phrase: string };

export type SyncReport = {
  applied: number;
  ignored: number;
  conflicts: number;
  too_new: number;
  waiting: number;
  settings_changed: string[];
};
export type FolderReport = { sent: number; files_read: number; merge: SyncReport; problems: string[] };

export type SyncConflict = {
  id: number;
  table: string;
  gid: string;
  field: string;
  kept: unknown; // the partner's value, now in place
  lost: unknown; // this computer's value it replaced
};

export type Visibility = 'shared' | 'balance' | 'private';

export const householdStatus = () => invoke<HouseholdStatus>('household_status');
export const chooseHouseholdFolder = () => invoke<string | null>('choose_household_folder');
export const householdPending = () => invoke<PendingJoin[]>('household_pending');
export const newHouseholdInvite = () => invoke<InviteInfo>('new_household_invite');
export const startHousehold = (folder: string) => invoke<InviteInfo>('start_household', { folder });
export const joinHousehold = (folder: string, code: string) =>
  invoke<Joined>('join_household', { folder, code });
export const acceptHouseholdPartner = (device: string) =>
  invoke<null>('accept_household_partner', { device });
export const householdConflicts = () => invoke<SyncConflict[]>('household_conflicts');
export const settleHouseholdConflict = (id: number, useLost: boolean) =>
  invoke<null>('settle_household_conflict', { id, useLost });
export const removeHouseholdPartner = (device: string) =>
  invoke<null>('remove_household_partner', { device });
export const leaveHousehold = () => invoke<null>('leave_household');
export const setAccountVisibility = (accountId: number, visibility: Visibility) =>
  invoke<null>('set_account_visibility', { accountId, visibility });
export const householdSyncNow = () => invoke<FolderReport | null>('household_sync_now');
