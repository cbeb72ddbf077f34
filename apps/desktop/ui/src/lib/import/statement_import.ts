// statement_import.ts: what the Import screen says of a folder's files and of a balance that
// differs from the statement's.
import type { FolderReport } from '../../api/import/statement_import';

const files = (n: number) => `${n} statement ${n === 1 ? 'file' : 'files'}`;

// "1 statement file found, 0 imported before."
export function folderFound(report: Pick<FolderReport, 'found' | 'alreadyImported'>): string {
  return `${files(report.found)} found, ${report.alreadyImported} imported before.`;
}

// Where the books' balance starts, said when a statement's balance differs from the books': the
// lines are added to the account's opening balance.
export const openingBalanceSaid =
  "The books add the lines to the account's opening balance, the balance before its first line. If that is not what the account held then, set it on the Accounts page.";
