// import.tsx: bringing statements into the books: a file picked here or a folder by its path,
// into a chosen or new account, the column choice for a CSV the reader can't place, the result
// with its balance check, and past net-worth figures pasted by month.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';

import * as accountsApi from '../../api/books/accounts';
import { importPastBalances, pastBalances, removePastBalance, type PastBalance, type PastImport } from '../../api/import/past_balances';
import {
  columnRoles as roles,
  csvPreview,
  importFile,
  importFileMapped,
  importFolder,
  type ColumnPick,
  type ColumnRole as Role,
  type CsvPreview,
  type FolderReport,
  type ImportReport,
  type Target,
} from '../../api/import/statement_import';
import { Amount, attempt, Loading, useLoad } from '../../components/common';
import { showError } from '../../lib/errors';
import { IpcError } from '../../lib/ipc';
import { accountKinds } from '../../lib/books/kinds';
import { folderFound, openingBalanceSaid } from '../../lib/import/statement_import';
import { ListTable, num } from '../../components/list_table';

// The kinds a statement's account is added under, with their labels.
const statementKinds = accountKinds;

// The reader's answers for a CSV whose columns it could not place by their headers.
// The reader's refusals that the column choice can mend.
const needsColumns = new Set(['no_date_column', 'no_amount_column']);

const roleLabels: Record<Role, string> = {
  date: 'Date',
  description: 'Description',
  amount: 'Amount',
  debit: 'Money out',
  credit: 'Money in',
};

// ---- The result ----

function BalanceCheck({ report }: { report: ImportReport }) {
  const now = report.balanceAfterCents;
  const onClosingDay = report.closingDayBalanceCents;
  if (report.statementBalanceCents === null || onClosingDay === null) {
    return now === null ? null : (
      <p class="balance-check">
        Balance now <Amount cents={now} />. The statement gives no balance to check against.
      </p>
    );
  }
  // Lines after the statement's closing day (a later statement imported first) move only today's
  // balance, so the check is on the closing day and today's balance is said apart.
  const later =
    now !== null && now !== onClosingDay ? (
      <>
        {' '}
        Balance now <Amount cents={now} />.
      </>
    ) : null;
  if (report.reconciled) {
    return (
      <p class="balance-check ok">
        Balance matches the statement: <Amount cents={report.statementBalanceCents} />.{later}
      </p>
    );
  }
  return (
    <>
      <p class="balance-check off">
        The statement says <Amount cents={report.statementBalanceCents} />, the books say <Amount cents={onClosingDay} /> on
        its closing day: a difference of <Amount cents={report.differenceCents ?? 0} />.{later}
      </p>
      <p class="quiet opening-said">{openingBalanceSaid}</p>
    </>
  );
}

function ReportCard({ report, title }: { report: ImportReport; title?: string }) {
  return (
    <section class="card import-report" aria-label="Import result">
      <h2>{title ?? report.account}</h2>
      <dl class="totals">
        <dt>Account</dt>
        <dd class="import-account">{report.account}</dd>
        <dt>Lines read</dt>
        <dd>{report.parsed}</dd>
        <dt>Lines added</dt>
        <dd class="import-added">{report.added}</dd>
        <dt>Duplicates skipped</dt>
        <dd class="import-skipped">{report.skippedDuplicates}</dd>
        <dt>Without a category</dt>
        <dd>{report.uncategorized}</dd>
        <dt>Total of the lines</dt>
        <dd>
          <Amount cents={report.totalCents} />
        </dd>
        {report.periodEnd !== null && (
          <>
            <dt>Up to</dt>
            <dd>{report.periodEnd}</dd>
          </>
        )}
        {report.filedAs !== null && (
          <>
            <dt>Filed as</dt>
            <dd>{report.filedAs}</dd>
          </>
        )}
      </dl>
      <BalanceCheck report={report} />
    </section>
  );
}

function FolderCard({ report }: { report: FolderReport }) {
  return (
    <section class="card" aria-label="Folder result">
      <h2>Folder</h2>
      <p class="folder-found">{folderFound(report)}</p>
      {report.imported.map((one, index) => (
        <ReportCard key={index} report={one} />
      ))}
      {report.failed.length > 0 && (
        <ul class="issues" aria-label="Files not imported">
          {report.failed.map((failure, index) => (
            <li key={index} class="issue">
              <span class="file-name">{failure.name}</span>: {failure.error}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

// ---- The column choice ----

function ColumnChoice(props: {
  preview: CsvPreview;
  onImport: (pick: ColumnPick) => void;
  onCancel: () => void;
  busy: boolean;
}) {
  const [pick, setPick] = useState<ColumnPick>(props.preview.guess);
  const { headers, rows } = props.preview;
  return (
    <section class="card column-choice" aria-label="Columns">
      <h2>Which column is which?</h2>
      <p class="quiet">This file's headers don't say where the date and amounts are. Choose them below.</p>
      <div class="form-row">
        {roles.map((role) => (
          <label key={role}>
            {roleLabels[role]}
            <select
              name={role}
              value={pick[role] === null ? '' : String(pick[role])}
              onChange={(e) => {
                const chosen = e.currentTarget.value;
                setPick({ ...pick, [role]: chosen === '' ? null : Number(chosen) });
              }}
            >
              <option value="">None</option>
              {headers.map((header, index) => (
                <option key={index} value={String(index)}>
                  {header === '' ? `Column ${index + 1}` : header}
                </option>
              ))}
            </select>
          </label>
        ))}
      </div>
      <ListTable
        class="grid"
        label="First rows"
        heads={headers}
        rows={rows}
        row={(row, r) => (
          <tr key={r}>
            {row.map((cell, c) => (
              <td key={c}>{cell}</td>
            ))}
          </tr>
        )}
      />
      <div class="form-row">
        <button type="button" disabled={props.busy} onClick={() => props.onImport(pick)}>
          Import with these columns
        </button>
        <button type="button" disabled={props.busy} onClick={props.onCancel}>
          Cancel
        </button>
      </div>
    </section>
  );
}

// ---- The account ----

const newAccount = '';

function AccountChoice(props: {
  accounts: accountsApi.AccountRow[];
  chosen: string;
  onChosen: (name: string) => void;
  name: string;
  onName: (name: string) => void;
  kind: string;
  onKind: (kind: string) => void;
}) {
  return (
    <div class="form-row">
      <label>
        Account
        <select name="account" value={props.chosen} onChange={(e) => props.onChosen(e.currentTarget.value)}>
          <option value={newAccount}>New account…</option>
          {props.accounts.map((account) => (
            <option key={account.id} value={account.name}>
              {account.name}
            </option>
          ))}
        </select>
      </label>
      {props.chosen === newAccount && (
        <>
          <label>
            Name
            <input name="accountName" value={props.name} onInput={(e) => props.onName(e.currentTarget.value)} />
          </label>
          <label>
            Kind
            <select name="kind" value={props.kind} onChange={(e) => props.onKind(e.currentTarget.value)}>
              {statementKinds.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </label>
        </>
      )}
    </div>
  );
}

// A form of one field and its button; the page never reloads on submit.
function SubmitForm(props: {
  label: string;
  action: string;
  disabled: boolean;
  onSubmit: () => Promise<void>;
  children: ComponentChildren;
}) {
  return (
    <form
      class="form-row"
      aria-label={props.label}
      onSubmit={(e) => {
        e.preventDefault();
        void props.onSubmit();
      }}
    >
      {props.children}
      <button type="submit" disabled={props.disabled}>
        {props.action}
      </button>
    </form>
  );
}

// The picked file's content as the commands take it: its bytes as numbers.
async function bytesOf(file: File): Promise<number[]> {
  return Array.from(new Uint8Array(await file.arrayBuffer()));
}

type Outcome = { file: ImportReport; name: string } | { folder: FolderReport };
type Pending = { name: string; bytes: number[]; to: Target; preview: CsvPreview };

function StatementImport() {
  const [accounts, reloadAccounts] = useLoad(accountsApi.accounts, []);
  const [chosen, setChosen] = useState(newAccount);
  const [name, setName] = useState('');
  const [kind, setKind] = useState('checking');
  const [file, setFile] = useState<File | null>(null);
  const [folder, setFolder] = useState('');
  const [busy, setBusy] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);

  const target = (): Target => {
    if (chosen === newAccount) return { account: name, kind };
    const row = accounts?.find((account) => account.name === chosen);
    return { account: chosen, kind: row ? row.kind.toLowerCase() : kind };
  };

  // Runs one import with the progress line shown; the accounts list is read again after it.
  const running = async <T,>(what: string, work: () => Promise<T>): Promise<T | undefined> => {
    setBusy(what);
    setOutcome(null);
    try {
      return await work();
    } catch (error) {
      showError(error instanceof IpcError ? error.message : String(error));
      return undefined;
    } finally {
      setBusy(null);
      void reloadAccounts();
    }
  };

  const importPicked = async () => {
    if (file === null) return showError('Choose a statement file first.');
    const to = target();
    await running(`Importing ${file.name}…`, async () => {
      const bytes = await bytesOf(file);
      try {
        setOutcome({ file: await importFile(file.name, bytes, to), name: file.name });
      } catch (error) {
        if (!(error instanceof IpcError) || !needsColumns.has(error.kind ?? '')) {
          return showError(error instanceof IpcError ? error.message : String(error));
        }
        const preview = await attempt(csvPreview(bytes));
        if (preview !== undefined) setPending({ name: file.name, bytes, to, preview });
      }
    });
  };

  const importMapped = async (pick: ColumnPick) => {
    if (pending === null) return;
    await running(`Importing ${pending.name}…`, async () => {
      const report = await attempt(importFileMapped(pending.name, pending.bytes, pending.to, pick));
      if (report !== undefined) {
        setPending(null);
        setOutcome({ file: report, name: pending.name });
      }
    });
  };

  const importTyped = async () => {
    const to = target();
    await running('Importing the folder…', async () => {
      const report = await attempt(importFolder(folder, to));
      if (report !== undefined) setOutcome({ folder: report });
    });
  };

  if (accounts === undefined) return <Loading />;
  return (
    <section class="stack" aria-label="Statements">
      <h2>Statements</h2>
      <AccountChoice
        accounts={accounts}
        chosen={chosen}
        onChosen={setChosen}
        name={name}
        onName={setName}
        kind={kind}
        onKind={setKind}
      />
      <SubmitForm label="Statement file" action="Import file" disabled={busy !== null || file === null} onSubmit={importPicked}>
        <label>
          Statement file (PDF, OFX, QFX or CSV)
          <input
            name="file"
            type="file"
            accept=".pdf,.ofx,.qfx,.csv"
            onChange={(e) => setFile(e.currentTarget.files?.[0] ?? null)}
          />
        </label>
      </SubmitForm>
      <SubmitForm
        label="Statement folder"
        action="Import folder"
        disabled={busy !== null || folder.trim() === ''}
        onSubmit={importTyped}
      >
        <label>
          Or a folder of statements
          <input name="folder" value={folder} placeholder="/home/me/Statements" onInput={(e) => setFolder(e.currentTarget.value)} />
        </label>
      </SubmitForm>
      {busy !== null && (
        <p class="import-progress" role="status">
          <progress /> {busy}
        </p>
      )}
      {pending !== null && (
        <ColumnChoice
          preview={pending.preview}
          busy={busy !== null}
          onImport={(pick) => void importMapped(pick)}
          onCancel={() => setPending(null)}
        />
      )}
      {outcome !== null && 'file' in outcome && <ReportCard report={outcome.file} title={outcome.name} />}
      {outcome !== null && 'folder' in outcome && <FolderCard report={outcome.folder} />}
    </section>
  );
}

// ---- Past balances ----

function PastBalances() {
  const [list, , refusal] = useLoad(pastBalances, [], true);
  const [shown, setShown] = useState<PastBalance[] | null>(null);
  const [text, setText] = useState('');
  const [result, setResult] = useState<PastImport | null>(null);
  const entries = shown ?? list;

  const paste = async () => {
    const answer = await attempt(importPastBalances(text));
    if (answer === undefined) return;
    setResult(answer);
    setShown(answer.entries);
    if (answer.problems.length === 0) setText('');
  };
  const remove = async (month: string) => {
    const answer = await attempt(removePastBalance(month));
    if (answer !== undefined) setShown(answer);
  };

  return (
    <section class="stack" aria-label="Past balances">
      <h2>Past balances</h2>
      <p class="quiet">Paste one month and its net worth a line, like "2024-03 12,345.67".</p>
      <SubmitForm label="Paste past balances" action="Add balances" disabled={text.trim() === ''} onSubmit={paste}>
        <textarea name="pasted" rows={6} cols={40} value={text} onInput={(e) => setText(e.currentTarget.value)} />
      </SubmitForm>
      {result !== null && (
        <div class="card" aria-label="Pasted">
          <p>
            {result.added} added, {result.replaced} replaced.
          </p>
          {result.problems.length > 0 && (
            <ul class="issues">
              {result.problems.map((problem, index) => (
                <li key={index} class="issue">
                  {problem}
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
      {refusal !== undefined && <p class="error-text">{refusal}</p>}
      {entries === undefined ? (
        refusal === undefined && <Loading />
      ) : entries.length === 0 ? (
        <p class="quiet">No past balances yet.</p>
      ) : (
        <ListTable
          class="grid"
          label="Past balance list"
          heads={['Month', num('Net worth'), '']}
          rows={entries}
          row={(entry) => (
            <tr key={entry.month}>
              <td>{entry.month}</td>
              <td class="num">
                <Amount cents={entry.netWorthCents} />
              </td>
              <td>
                <button type="button" onClick={() => void remove(entry.month)}>
                  Remove
                </button>
              </td>
            </tr>
          )}
        />
      )}
    </section>
  );
}

export function ImportScreen() {
  return (
    <div class="stack">
      <StatementImport />
      <PastBalances />
    </div>
  );
}
