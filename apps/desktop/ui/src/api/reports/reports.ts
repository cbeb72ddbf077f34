// api/reports/reports.ts: the export and report commands. Each writes a new file in the Exports folder of
// the data folder and answers its path; the household workbook goes where the user chooses in the
// window's save dialog (null when cancelled), and into Exports where there is no window.
import { invoke } from '../../lib/ipc';
import type { Side } from '../business/sides';

export type Block =
  | { type: 'heading' | 'paragraph' | 'big' | 'note'; text: string }
  | { type: 'table'; columns: string[]; rows: string[][] };

// The report document the program lays out as a PDF.
export type PdfDoc = { title: string; subtitle: string; blocks: Block[] };

export type ReportKind = 'csv' | 'html' | 'json';

export { businessEnabled } from '../business/business';
export const exportTransactions = (from: string, to: string, side: Side | null) =>
  invoke<string>('export_transactions', { from, to, side });
export const exportTransactionsXlsx = (from: string, to: string, side: Side | null) =>
  invoke<string>('export_transactions_xlsx', { from, to, side });
export const saveReport = (stem: string, kind: ReportKind, content: string) =>
  invoke<string>('save_report', { stem, kind, content });
export const savePdfReport = (stem: string, doc: PdfDoc) => invoke<string>('save_pdf_report', { stem, doc });
export const exportHouseholdWorkbook = (from: string, to: string) =>
  invoke<string | null>('export_household_workbook', { from, to });
