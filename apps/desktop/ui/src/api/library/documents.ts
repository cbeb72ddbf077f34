// api/library/documents.ts: the Documents screen's commands: filing files, the library folder and its
// Inbox, the vault, receipts and the filing log. File contents travel as lists of bytes.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';
import type { ImportReport } from '../import/statement_import';

export type { ImportReport };

export type FiledDoc = {
  original: string;
  name: string;
  kind: string;
  filedAs: string | null;
  documentId: number | null;
  imported: ImportReport | null;
  duplicate: boolean;
  note: string | null;
  pages: string | null;
};

export type InboxReport = { filed: FiledDoc[]; failed: [string, string][]; more: boolean };

export type DocField = { label: string; cents: Cents };
export type DocumentRow = {
  id: number;
  name: string;
  kind: string;
  year: number | null;
  added: string;
  size: number;
  fields: DocField[];
  hasText: boolean;
};

export type FilingEntry = {
  at: string;
  source: string;
  original: string;
  name: string;
  kind: string;
  filedAs: string | null;
  account: string | null;
  added: number;
  already: number;
  duplicate: boolean;
  note: string | null;
  error: string | null;
};

export type TxnRef = { id: number; day: string; payee: string; cents: Cents };
export type ReceiptStatus = 'linked' | 'suggested' | 'duplicate' | 'unmatched';
export type ReceiptItem = {
  documentId: number;
  name: string;
  merchant: string;
  totalCents: Cents | null;
  day: string | null;
  status: ReceiptStatus;
  linked: TxnRef | null;
  candidates: TxnRef[];
};
export type ReceiptReport = { autoLinked: number; items: ReceiptItem[] };

export const fileDocument = (name: string, bytes: number[]) => invoke<FiledDoc[]>('file_document', { name, bytes });
export const libraryFolder = () => invoke<string | null>('library_folder');
// The system's folder dialog: "marlow" for the library folder, else a folder to watch.
export const chooseWatchFolder = (purpose?: 'marlow') => invoke<string | null>('choose_watch_folder', { purpose: purpose ?? null });
export const setLibraryFolder = (path: string) => invoke<string>('set_library_folder', { path });
export const inboxFolder = () => invoke<string | null>('inbox_folder');
export const scanInbox = () => invoke<InboxReport | null>('scan_inbox');
export const openMarlowFolder = (which: 'inbox' | 'library') => invoke<null>('open_marlow_folder', { which });
export const filingLog = () => invoke<FilingEntry[]>('filing_log');
export const clearFilingLog = () => invoke<null>('clear_filing_log');

export const vaultAdd = (name: string, bytes: number[]) => invoke<DocumentRow>('vault_add', { name, bytes });
export const vaultList = (query: string) => invoke<DocumentRow[]>('vault_list', { query });
export const vaultDelete = (id: number) => invoke<null>('vault_delete', { id });
export const vaultExport = (id: number) => invoke<string>('vault_export', { id });
export const vaultReadAgain = () => invoke<number>('vault_read_again');
export const matchReceipts = () => invoke<ReceiptReport>('match_receipts');
export const linkReceipt = (documentId: number, txnId: number) => invoke<null>('link_receipt', { documentId, txnId });
export const unlinkReceipt = (documentId: number) => invoke<null>('unlink_receipt', { documentId });

export type WatchMode = 'copy' | 'move';
export type WatchedFolder = {
  path: string;
  mode: WatchMode;
  onlyFinancial: boolean;
  paused: boolean;
  account: string;
  kind: string;
  lastScan: string | null;
  lastFiled: number;
};
export type WatchScan = { path: string; filed: FiledDoc[]; failed: [string, string][]; more: boolean };
export type ReceiptFolder = { path: string; lastScan: string | null; lastAdded: number; lastMatched: number };
export type ReceiptScan = { added: number; matched: number; skipped: string[]; more: boolean };

export const addWatchedFolder = (path: string, mode: WatchMode, onlyFinancial: boolean) =>
  invoke<WatchedFolder[]>('add_watched_folder', { path, mode, onlyFinancial });
export const watchedFolders = () => invoke<WatchedFolder[]>('watched_folders');
export const updateWatchedFolder = (folder: WatchedFolder) => invoke<WatchedFolder[]>('update_watched_folder', { folder });
export const removeWatchedFolder = (path: string) => invoke<WatchedFolder[]>('remove_watched_folder', { path });
export const scanWatchedFolders = () => invoke<WatchScan[]>('scan_watched_folders');
export const watchFolder = (path: string, account: string, kind: string) => invoke<WatchedFolder>('watch_folder', { path, account, kind });
export const watchedFolder = () => invoke<WatchedFolder | null>('watched_folder');
export const stopWatching = () => invoke<null>('stop_watching');
export const watchReceipts = (path: string) => invoke<ReceiptScan>('watch_receipts', { path });
export const receiptFolder = () => invoke<ReceiptFolder | null>('receipt_folder');
export const stopWatchingReceipts = () => invoke<null>('stop_watching_receipts');

export type PaystubSummary = {
  employer: string;
  payDate: string | null;
  frequency: string;
  periodsPerYear: number;
  grossCents: Cents;
  netCents: Cents;
  federalTaxCents: Cents;
  stateTaxCents: Cents;
  socialSecurityCents: Cents;
  medicareCents: Cents;
  retirementCents: Cents;
  benefitsCents: Cents;
  annualGrossCents: Cents;
  annualRetirementCents: Cents;
  incomeTaxRateBp: number;
};
export type SsaSummary = {
  monthlyAt62Cents: Cents | null;
  monthlyAtFullRetirementCents: Cents | null;
  fullRetirementAge: number | null;
  monthlyAt70Cents: Cents | null;
};
export type Claim = '62' | 'fra' | '70';
export type StreamRow = { id: string; label: string; person: number; annualCents: Cents; contributionCents: Cents };

export const readPaystub = (text: string) => invoke<PaystubSummary>('read_paystub', { text });
export const applyPaystub = (text: string, person: number) => invoke<StreamRow>('apply_paystub', { text, person });
export const readSsaStatement = (text: string) => invoke<SsaSummary>('read_ssa_statement', { text });
export const applySsaStatement = (text: string, person: number, claim: Claim) =>
  invoke<number>('apply_ssa_statement', { text, person, claim });
