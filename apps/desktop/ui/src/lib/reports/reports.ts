// reports.ts: what a report screen shows, as the document of its PDF and as the text of its CSV.
// Every report screen composes its file through `reportDoc` and `reportCsv`.
import type { Side } from '../../api/business/sides';
import type { Block, PdfDoc } from '../../api/reports/reports';
import { formatCents, type Cents } from '../money';

// A cell of a shown table: text, or an amount.
export type Cell = string | { cents: Cents };

export type ShownReport = {
  title: string;
  range: string; // "2026-01-01 to 2026-01-31", "The 12 months from 2026-03"
  side: Side | null; // the side shown; null for both
  business: boolean; // whether the business side of the books is on
  headline: string; // the one figure, already in words: "Kept $1,234.56"
  columns: string[];
  rows: Cell[][];
  madeOn: string; // the day the file is made, "2026-03-15"
};

export const rangeText = (from: string, to: string) => `${from} to ${to}`;

// The range, then the side while the business side is on.
export function subtitleOf(report: Pick<ShownReport, 'range' | 'side' | 'business'>): string {
  if (!report.business) return report.range;
  const side = report.side === null ? 'both sides' : `the ${report.side} side only`;
  return `${report.range}, ${side}`;
}

// Amounts in the program's one money form.
export const cellText = (cell: Cell) => (typeof cell === 'string' ? cell : formatCents(cell.cents));

export function reportDoc(report: ShownReport): PdfDoc {
  const blocks: Block[] = [
    { type: 'big', text: report.headline },
    { type: 'table', columns: report.columns, rows: report.rows.map((row) => row.map(cellText)) },
    { type: 'note', text: `Made on ${report.madeOn}.` },
  ];
  return { title: report.title, subtitle: subtitleOf(report), blocks };
}

// A text a spreadsheet would read as a number: it needs no guard.
const numberLike = /^[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|inf|infinity|nan)$/i;

// One CSV field: an apostrophe before a text a spreadsheet would run as a formula, then quotes
// around one holding a comma, a quote or a line break.
export function csvField(text: string): string {
  let out = text;
  if (out !== '' && '\t\r+-=@'.includes(out[0]) && !numberLike.test(out)) out = `'${out}`;
  return /[",\n\r]/.test(out) ? `"${out.replaceAll('"', '""')}"` : out;
}

// Cents as a plain number a spreadsheet reads: -12.34, 0.07.
export function plainAmount(cents: Cents): string {
  const value = BigInt(cents);
  const magnitude = value < 0n ? -value : value;
  return `${value < 0n ? '-' : ''}${magnitude / 100n}.${(magnitude % 100n).toString().padStart(2, '0')}`;
}

// The shown table: a header line and a line per row, each ended by CR LF.
export function reportCsv(report: Pick<ShownReport, 'columns' | 'rows'>): string {
  const line = (cells: string[]) => `${cells.join(',')}\r\n`;
  return (
    line(report.columns.map(csvField)) +
    report.rows.map((row) => line(row.map((cell) => (typeof cell === 'string' ? csvField(cell) : plainAmount(cell.cents))))).join('')
  );
}
