// household_sync.ts: the texts of the Household page's sync part.
import type { FolderReport, LastSync, SyncConflict } from '../../api/sync/household_sync';

// A conflict's value as the person reads it: text as it is, nothing as a dash, anything else as
// compact JSON.
export function valueText(value: unknown): string {
  if (value === null || value === undefined || value === '') return '—';
  if (typeof value === 'string') return value;
  return JSON.stringify(value);
}

const tables: Record<string, string> = {
  account: 'Account',
  txn: 'Transaction',
  document: 'Document',
  setting: 'Setting',
};

// "Transaction payee", "Setting budgets".
export function conflictTitle(conflict: SyncConflict): string {
  const table = tables[conflict.table] ?? conflict.table;
  const field = conflict.table === 'setting' ? conflict.gid : conflict.field;
  return `${table} ${field.split('\u001f')[0]}`;
}

function plural(count: number, one: string, many: string): string {
  return `${count} ${count === 1 ? one : many}`;
}

// "Sent 3 changes, received 2, 1 conflict."
export function reportText(report: { sent: number; received: number; conflicts: number }): string {
  return `Sent ${plural(report.sent, 'change', 'changes')}, received ${report.received}, ${plural(
    report.conflicts,
    'conflict',
    'conflicts',
  )}.`;
}

export function folderReportText(report: FolderReport): string {
  return reportText({
    sent: report.sent,
    received: report.merge.applied + report.merge.ignored + report.merge.too_new,
    conflicts: report.merge.conflicts,
  });
}

// The moment of the last sync in the computer's local time.
export function lastSyncWhen(last: LastSync): string {
  return new Date(last.atMs).toLocaleString();
}
