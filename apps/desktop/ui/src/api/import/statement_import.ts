// api/import/statement_import.ts: statement files, CSV files with the columns picked by hand, whole
// folders, and the preview of a CSV's columns.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type ImportReport = {
  account: string;
  parsed: number;
  added: number;
  skippedDuplicates: number;
  uncategorized: number;
  totalCents: Cents;
  periodEnd: string | null;
  filedAs: string | null;
  statementBalanceCents: Cents | null;
  balanceAfterCents: Cents | null;
  // Whether, and by how much, the statement's balance differs from the books on its closing day.
  reconciled: boolean | null;
  differenceCents: Cents | null;
  closingDayBalanceCents: Cents | null;
};

export type FolderReport = {
  found: number;
  alreadyImported: number;
  imported: ImportReport[];
  failed: { name: string; error: string }[];
};

// The columns a CSV's pick names, in the order the page shows them.
export const columnRoles = ['date', 'description', 'amount', 'debit', 'credit'] as const;
export type ColumnRole = (typeof columnRoles)[number];
export type ColumnPick = Record<ColumnRole, number | null>;
export type CsvPreview = { headers: string[]; rows: string[][]; guess: ColumnPick };

// The account a statement goes into, found by name or added with the kind.
export type Target = { account: string; kind: string };

export const importFile = (name: string, bytes: number[], to: Target) =>
  invoke<ImportReport>('import_file', { name, bytes, ...to });
export const importFileMapped = (name: string, bytes: number[], to: Target, pick: ColumnPick) =>
  invoke<ImportReport>('import_file_mapped', { name, bytes, ...to, pick });
export const importFolder = (path: string, to: Target) => invoke<FolderReport>('import_folder', { path, ...to });
export const csvPreview = (bytes: number[]) => invoke<CsvPreview>('csv_preview', { bytes });
