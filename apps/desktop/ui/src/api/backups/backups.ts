// api/backups/backups.ts: the snapshot commands of the Backups page. Moments are local wall-clock texts
// "2026-03-22T02:00:00" (a fraction may follow); sizes are bytes.
import { invoke } from '../../lib/ipc';

export type Frequency = 'off' | 'daily' | 'weekly' | 'monthly';

export type BackupSettings = {
  frequency: Frequency;
  weekday: number; // 0 Sunday … 6 Saturday
  dayOfMonth: number; // 1 to 28
  hour: number;
  minute: number;
  folder: string | null; // null: the default folder
  keep: number;
};

export type BackupStatus = {
  since: string | null;
  lastAttempt: string | null;
  lastSuccess: string | null;
  lastFile: string | null;
  lastBytes: number | null;
  lastError: string | null;
};

export type BackupFile = { path: string; name: string; taken: string; bytes: number };

export type BackupOverview = {
  settings: BackupSettings;
  status: BackupStatus;
  folder: string;
  defaultFolder: string;
  nextRun: string | null;
  cloudService: string | null;
  backups: BackupFile[]; // newest first
};

export const backupOverview = () => invoke<BackupOverview>('backup_overview');
export const setBackupSettings = (settings: BackupSettings) =>
  invoke<BackupOverview>('set_backup_settings', { settings });
export const backUpNow = () => invoke<BackupOverview>('back_up_now');
export const openBackupFolder = () => invoke<null>('open_backup_folder');
// null when the window offers no folder chooser, or the choice was cancelled.
export const chooseBackupFolder = () => invoke<string | null>('choose_backup_folder');

// ---- The portable backup ----

export type RestoreReport = {
  accounts: number;
  added: number;
  skippedDuplicates: number;
  skippedClosed: number;
  settingsRestored: string[];
  documentsRestored: number;
  unmatchedPeople: string[];
  // One sentence for each kind of text the restore cut to the length the books keep.
  shortened: string[];
};

// The written file's full path.
export const exportBackup = () => invoke<string>('export_backup');
// The file's bytes travel raw.
export const restoreBackup = (bytes: Uint8Array) => invoke<RestoreReport>('restore_backup', { bytes });
