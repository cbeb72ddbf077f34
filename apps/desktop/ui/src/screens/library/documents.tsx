// documents.tsx: the document library: files added by picking or dropping them, the library
// folder and its Inbox, the vault with search, export, delete and reading again, the receipts
// matched to their lines, and the filing log. File names, payees, merchants and messages come
// from outside and are shown as text.
import { useState } from 'preact/hooks';

import * as api from '../../api/library/documents';
import * as householdApi from '../../api/household/household';
import { sizeText } from '../../lib/backups/backups';
import { Amount, attempt, Loading, useLoad, useNewest } from '../../components/common';
import { benefitBars, entryOutcome, fieldsText, filedSummary, inboxSummary, payShares } from '../../lib/library/documents';
import { formatCents } from '../../lib/money';
import { kindText } from '../../lib/books/kinds';
import { ListTable } from '../../components/list_table';

export function DocumentsScreen() {
  const [changed, setChanged] = useState(0);
  const bump = () => setChanged((n) => n + 1);
  return (
    <div class="stack">
      <AddFiles onFiled={bump} />
      <LibraryFolder onFiled={bump} />
      <WatchedFolders onFiled={bump} />
      <Vault changed={changed} onChange={bump} />
      <ReceiptsFolder onAdded={bump} />
      <Receipts changed={changed} />
      <PaperForThePlan />
      <FilingLog changed={changed} />
    </div>
  );
}

async function bytesOf(file: File): Promise<number[]> {
  return Array.from(new Uint8Array(await file.arrayBuffer()));
}

export function FiledList({ docs }: { docs: api.FiledDoc[] }) {
  return (
    <ul class="filed">
      {docs.map((doc, n) => (
        <li key={n} class={doc.duplicate ? 'filed-doc duplicate' : 'filed-doc'} data-original={doc.original}>
          <strong>{doc.name}</strong> <span class="kind">{kindText(doc.kind)}</span>
          <span class="quiet"> {filedSummary(doc)}</span>
          {doc.note !== null ? <p class="note">{doc.note}</p> : null}
        </li>
      ))}
    </ul>
  );
}

function AddFiles({ onFiled }: { onFiled: () => void }) {
  const [filed, setFiled] = useState<api.FiledDoc[]>([]);
  const [failed, setFailed] = useState<[string, string][]>([]);
  const [busy, setBusy] = useState(false);
  const add = async (files: FileList | null) => {
    if (files === null || files.length === 0) return;
    setBusy(true);
    setFiled([]);
    setFailed([]);
    const done: api.FiledDoc[] = [];
    const refused: [string, string][] = [];
    for (const file of Array.from(files)) {
      try {
        done.push(...(await api.fileDocument(file.name, await bytesOf(file))));
      } catch (error) {
        refused.push([file.name, error instanceof Error ? error.message : String(error)]);
      }
    }
    setFiled(done);
    setFailed(refused);
    setBusy(false);
    onFiled();
  };
  return (
    <section
      class="card drop-zone"
      aria-label="Add documents"
      onDragOver={(e) => e.preventDefault()}
      onDrop={(e) => {
        e.preventDefault();
        void add(e.dataTransfer?.files ?? null);
      }}
    >
      <h2>Add documents</h2>
      <p class="quiet">Pick or drop bills, receipts, statements, paystubs and tax forms. Marlow reads each one and files it.</p>
      <input type="file" name="documents" multiple disabled={busy} onChange={(e) => void add(e.currentTarget.files)} />
      {busy ? <p class="quiet">Filing…</p> : null}
      <FiledList docs={filed} />
      {failed.map(([name, message]) => (
        <p key={name} class="refusal">
          {name}: {message}
        </p>
      ))}
    </section>
  );
}

function LibraryFolder({ onFiled }: { onFiled: () => void }) {
  const [folder, reload] = useLoad(api.libraryFolder, []);
  const [path, setPath] = useState('');
  const [report, setReport] = useState<api.InboxReport | null | undefined>(undefined);
  if (folder === undefined) return <Loading />;
  const change = async (to: string) => {
    if ((await attempt(api.setLibraryFolder(to))) === undefined) return;
    setPath('');
    await reload();
  };
  const fileInbox = async () => {
    const answer = await attempt(api.scanInbox());
    if (answer === undefined) return;
    setReport(answer);
    onFiled();
  };
  return (
    <section class="card" aria-label="Library folder">
      <h2>Marlow folder</h2>
      <p class="library-path">{folder ?? 'No Marlow folder is set.'}</p>
      <form
        class="form-row"
        onSubmit={(e) => {
          e.preventDefault();
          void change(path);
        }}
      >
        <label>
          Move it to
          <input name="libraryPath" size={48} value={path} onInput={(e) => setPath(e.currentTarget.value)} />
          <button
            type="button"
            onClick={async () => {
              const chosen = await attempt(api.chooseWatchFolder('marlow'));
              if (chosen) setPath(chosen);
            }}
          >
            Choose…
          </button>
        </label>
        <button type="submit">Change</button>
        <button type="button" onClick={() => void change('')}>
          Back to the default
        </button>
      </form>
      <div class="form-row">
        <button type="button" disabled={folder === null} onClick={() => void attempt(api.openMarlowFolder('library'))}>
          Open the folder
        </button>
        <button type="button" disabled={folder === null} onClick={() => void attempt(api.openMarlowFolder('inbox'))}>
          Open the Inbox
        </button>
        <button type="button" disabled={folder === null} onClick={() => void fileInbox()}>
          File the Inbox now
        </button>
      </div>
      {report === null ? <p class="quiet">There's no Inbox without a Marlow folder.</p> : null}
      {report ? (
        <div class="inbox-report">
          {inboxSummary(report).map((line, i) => (
            <p key={i} class="quiet">
              {line}
            </p>
          ))}
          <FiledList docs={report.filed} />
          {report.failed.map(([name, message]) => (
            <p key={name} class="refusal">
              {name}: {message}
            </p>
          ))}
        </div>
      ) : null}
    </section>
  );
}

function Vault({ changed, onChange }: { changed: number; onChange: () => void }) {
  const [query, setQuery] = useState('');
  const [rows, reload] = useLoad(() => api.vaultList(query), [query, changed]);
  const [status, setStatus] = useState('');
  const exportOne = async (row: api.DocumentRow) => {
    const path = await attempt(api.vaultExport(row.id));
    if (path !== undefined) setStatus(`Saved as ${path}`);
  };
  const remove = async (row: api.DocumentRow) => {
    if ((await attempt(api.vaultDelete(row.id))) === undefined) return;
    setStatus(`Deleted ${row.name}.`);
    onChange();
  };
  const readAgain = async () => {
    const count = await attempt(api.vaultReadAgain());
    if (count === undefined) return;
    setStatus(`${count} ${count === 1 ? 'document' : 'documents'} read again.`);
    await reload();
  };
  return (
    <section class="card" aria-label="Vault">
      <h2>Vault</h2>
      <div class="form-row">
        <label>
          Search
          <input name="vaultSearch" type="search" value={query} onInput={(e) => setQuery(e.currentTarget.value)} />
        </label>
        <button type="button" onClick={() => void readAgain()}>
          Read again
        </button>
      </div>
      {status !== '' ? <p class="status">{status}</p> : null}
      {rows === undefined ? (
        <Loading />
      ) : rows.length === 0 ? (
        <p class="quiet">No documents.</p>
      ) : (
        <ListTable
          class="grid vault"
          heads={['Name', 'Kind', 'Year', 'Amounts', 'Text', 'Added', 'Size', '']}
          rows={rows}
          row={(row) => (
            <tr key={row.id} data-id={row.id}>
              <td class="name">{row.name}</td>
              <td class="kind">{kindText(row.kind)}</td>
              <td>{row.year ?? ''}</td>
              <td class="fields">{fieldsText(row)}</td>
              <td>{row.hasText ? 'Yes' : 'No'}</td>
              <td>{row.added}</td>
              <td>{sizeText(row.size)}</td>
              <td>
                <button type="button" onClick={() => void exportOne(row)}>
                  Export
                </button>
                <button type="button" onClick={() => void remove(row)}>
                  Delete
                </button>
              </td>
            </tr>
          )}
        />
      )}
    </section>
  );
}

function Ref({ line }: { line: api.TxnRef }) {
  return (
    <span>
      {line.day} {line.payee} <Amount cents={line.cents} />
    </span>
  );
}

function Receipts({ changed }: { changed: number }) {
  const [report, reload] = useLoad(api.matchReceipts, [changed]);
  const then = async (work: Promise<unknown>) => {
    if ((await attempt(work)) !== undefined) await reload();
  };
  if (report === undefined) return <Loading />;
  return (
    <section class="card" aria-label="Receipts">
      <h2>Receipts</h2>
      {report.items.length === 0 ? <p class="quiet">No receipts in the vault.</p> : null}
      <ul class="receipts">
        {report.items.map((item) => (
          <li key={item.documentId} class={`receipt ${item.status}`} data-status={item.status}>
            <strong>{item.merchant || item.name}</strong> {item.totalCents !== null ? <Amount cents={item.totalCents} /> : null} {item.day ?? ''}{' '}
            <span class="status">{item.status}</span>
            {item.linked !== null ? (
              <span>
                {' '}
                <Ref line={item.linked} />{' '}
                <button type="button" onClick={() => void then(api.unlinkReceipt(item.documentId))}>
                  Unlink
                </button>
              </span>
            ) : null}
            {item.candidates.length > 0 ? (
              <ul>
                {item.candidates.map((c) => (
                  <li key={c.id}>
                    <Ref line={c} />{' '}
                    <button type="button" onClick={() => void then(api.linkReceipt(item.documentId, c.id))}>
                      Link
                    </button>
                  </li>
                ))}
              </ul>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}

function FilingLog({ changed }: { changed: number }) {
  const [entries, reload] = useLoad(api.filingLog, [changed]);
  if (entries === undefined) return <Loading />;
  return (
    <section class="card" aria-label="Filing log">
      <h2>Filing log</h2>
      <button type="button" disabled={entries.length === 0} onClick={() => void attempt(api.clearFilingLog()).then(reload)}>
        Clear the log
      </button>
      {entries.length === 0 ? (
        <p class="quiet">Nothing filed yet.</p>
      ) : (
        <ListTable
          class="grid filing-log"
          heads={['When', 'From', 'File', 'Kind', 'What happened']}
          rows={entries}
          row={(entry, n) => (
            <tr key={n} class={entry.error !== null ? 'failed' : ''}>
              <td>{entry.at}</td>
              <td class="source">{entry.source}</td>
              <td>{entry.original}</td>
              <td>{kindText(entry.kind)}</td>
              <td class="outcome">
                {entryOutcome(entry)}
                {entry.note !== null ? <span class="quiet"> {entry.note}</span> : null}
              </td>
            </tr>
          )}
        />
      )}
    </section>
  );
}

function WatchedFolders({ onFiled }: { onFiled: () => void }) {
  const [folders, setFolders] = useState<api.WatchedFolder[] | undefined>(undefined);
  const [loaded] = useLoad(api.watchedFolders, []);
  const [path, setPath] = useState('');
  const [mode, setMode] = useState<api.WatchMode>('copy');
  const [onlyFinancial, setOnlyFinancial] = useState(true);
  const [scans, setScans] = useState<api.WatchScan[] | undefined>(undefined);
  // Changes answer with the list and a re-read may follow one: only the newest list is shown.
  const shown = useNewest();
  const list = folders ?? loaded;
  if (list === undefined) return <Loading />;
  const show = (sent: Promise<api.WatchedFolder[] | undefined>) =>
    shown.answer(sent, (answer) => answer !== undefined && setFolders(answer), () => undefined);
  const changed = async (work: Promise<api.WatchedFolder[]>) => {
    const sent = attempt(work);
    void show(sent);
    if ((await sent) === undefined) return false;
    onFiled();
    return true;
  };
  const add = async () => {
    if (await changed(api.addWatchedFolder(path, mode, onlyFinancial))) setPath('');
  };
  const scanNow = async () => {
    const answer = await attempt(api.scanWatchedFolders());
    if (answer === undefined) return;
    setScans(answer);
    await show(attempt(api.watchedFolders()));
    onFiled();
  };
  const stopAll = async () => {
    if ((await attempt(api.stopWatching())) === undefined) return;
    const first = await attempt(shown.ask(api.watchedFolder()));
    if (first === null) setFolders([]);
  };
  return (
    <section class="card" aria-label="Watched folders">
      <h2>Watched folders</h2>
      <p class="quiet">Marlow files new documents from these folders, such as your Downloads or a scanner's folder.</p>
      <form
        class="form-row"
        onSubmit={(e) => {
          e.preventDefault();
          void add();
        }}
      >
        <label>
          Folder
          <input name="watchPath" size={40} value={path} onInput={(e) => setPath(e.currentTarget.value)} />
          <button
            type="button"
            onClick={async () => {
              const chosen = await attempt(api.chooseWatchFolder());
              if (chosen) setPath(chosen);
            }}
          >
            Choose…
          </button>
        </label>
        <label>
          Then
          <select name="watchMode" value={mode} onChange={(e) => setMode(e.currentTarget.value as api.WatchMode)}>
            <option value="copy">Leave the file there</option>
            <option value="move">Take the file out</option>
          </select>
        </label>
        <label>
          <input type="checkbox" name="onlyFinancial" checked={onlyFinancial} onChange={(e) => setOnlyFinancial(e.currentTarget.checked)} /> Financial documents only
        </label>
        <button type="submit">Watch</button>
      </form>
      {list.length === 0 ? (
        <p class="quiet">No folders are watched.</p>
      ) : (
        <ListTable
          class="grid watched"
          heads={['Folder', 'Then', 'Account for CSV files', 'Last scan', 'Filed', '']}
          rows={list}
          row={(folder) => <WatchedRow key={folder.path} folder={folder} onChange={(work) => void changed(work)} />}
        />
      )}
      <div class="form-row">
        <button type="button" disabled={list.length === 0} onClick={() => void scanNow()}>
          Scan now
        </button>
        <button type="button" disabled={list.length === 0} onClick={() => void stopAll()}>
          Stop watching all
        </button>
      </div>
      {scans?.map((scan) => (
        <div key={scan.path} class="watch-scan">
          <p class="quiet">
            {scan.path}: {scan.filed.length} filed, {scan.failed.length} couldn't be filed{scan.more ? '; more wait' : ''}.
          </p>
          <FiledList docs={scan.filed} />
          {scan.failed.map(([name, message]) => (
            <p key={name} class="refusal">
              {name}: {message}
            </p>
          ))}
        </div>
      ))}
    </section>
  );
}

function WatchedRow({ folder, onChange }: { folder: api.WatchedFolder; onChange: (work: Promise<api.WatchedFolder[]>) => void }) {
  const [account, setAccount] = useState(folder.account);
  const [kind, setKind] = useState(folder.kind || 'checking');
  const update = (change: Partial<api.WatchedFolder>) => onChange(api.updateWatchedFolder({ ...folder, ...change }));
  return (
    <tr data-path={folder.path}>
      <td class="path">
        {folder.path}
        {folder.paused ? <span class="quiet"> (paused)</span> : null}
      </td>
      <td>{folder.mode === 'move' ? 'Taken out' : 'Left there'}{folder.onlyFinancial ? ', financial only' : ''}</td>
      <td>
        <input name="csvAccount" size={16} value={account} onInput={(e) => setAccount(e.currentTarget.value)} />
        <select name="csvKind" value={kind} onChange={(e) => setKind(e.currentTarget.value)}>
          <option value="checking">Checking</option>
          <option value="savings">Savings</option>
          <option value="credit">Credit card</option>
        </select>
        <button type="button" onClick={() => onChange(api.watchFolder(folder.path, account, kind).then(() => api.watchedFolders()))}>
          Save
        </button>
      </td>
      <td>{folder.lastScan ?? 'Not yet'}</td>
      <td class="last-filed">{folder.lastFiled}</td>
      <td>
        <button type="button" onClick={() => update({ paused: !folder.paused })}>
          {folder.paused ? 'Resume' : 'Pause'}
        </button>
        <button type="button" onClick={() => onChange(api.removeWatchedFolder(folder.path))}>
          Remove
        </button>
      </td>
    </tr>
  );
}

function ReceiptsFolder({ onAdded }: { onAdded: () => void }) {
  const [folder, reload] = useLoad(api.receiptFolder, []);
  const [path, setPath] = useState('');
  const [scan, setScan] = useState<api.ReceiptScan | undefined>(undefined);
  if (folder === undefined) return <Loading />;
  const watch = async () => {
    const answer = await attempt(api.watchReceipts(path));
    if (answer === undefined) return;
    setScan(answer);
    setPath('');
    await reload();
    onAdded();
  };
  const stop = async () => {
    if ((await attempt(api.stopWatchingReceipts())) !== undefined) await reload();
  };
  return (
    <section class="card" aria-label="Receipts folder">
      <h2>Receipts folder</h2>
      {folder === null ? (
        <p class="quiet">No receipts folder is watched.</p>
      ) : (
        <p class="receipt-folder">
          {folder.path}{' '}
          <span class="quiet">
            {folder.lastScan === null ? 'Not scanned yet.' : `Last scan ${folder.lastScan}: ${folder.lastAdded} added, ${folder.lastMatched} matched.`}
          </span>{' '}
          <button type="button" onClick={() => void stop()}>
            Stop watching
          </button>
        </p>
      )}
      <form
        class="form-row"
        onSubmit={(e) => {
          e.preventDefault();
          void watch();
        }}
      >
        <label>
          Folder
          <input name="receiptPath" size={40} value={path} onInput={(e) => setPath(e.currentTarget.value)} />
        </label>
        <button type="submit">Watch for receipts</button>
      </form>
      {scan ? (
        <p class="quiet">
          {scan.added} added, {scan.matched} matched{scan.more ? '; more wait' : ''}.{scan.skipped.length > 0 ? ` Skipped: ${scan.skipped.join(', ')}.` : ''}
        </p>
      ) : null}
    </section>
  );
}

function Bar({ share, kind }: { share: { label: string; cents: number; part: number }; kind: string }) {
  return (
    <div class={`bar ${kind}`} style={{ flexGrow: share.part, width: kind === 'benefit' ? `${Math.round(share.part * 100)}%` : undefined }} title={share.label}>
      <span class="bar-label">
        {share.label} {formatCents(share.cents)}
      </span>
    </div>
  );
}

function PaperForThePlan() {
  const [home] = useLoad(householdApi.household, []);
  const [text, setText] = useState('');
  const [person, setPerson] = useState(0);
  const [claim, setClaim] = useState<api.Claim>('fra');
  const [stub, setStub] = useState<api.PaystubSummary | undefined>(undefined);
  const [ssa, setSsa] = useState<api.SsaSummary | undefined>(undefined);
  const [status, setStatus] = useState('');
  const readText = async (files: FileList | null) => {
    const file = files?.[0];
    if (file) setText(await file.text());
  };
  // A paystub or a statement, as the newest press read it.
  const { ask } = useNewest();
  const readStub = async () => {
    setSsa(undefined);
    setStub(await attempt(ask(api.readPaystub(text))));
  };
  const readSsa = async () => {
    setStub(undefined);
    setSsa(await attempt(ask(api.readSsaStatement(text))));
  };
  const applyStub = async () => {
    const row = await attempt(api.applyPaystub(text, person));
    if (row) setStatus(`Saved ${row.label}: ${formatCents(row.annualCents)} a year.`);
  };
  const applySsa = async () => {
    const yearly = await attempt(api.applySsaStatement(text, person, claim));
    if (yearly !== undefined) setStatus(`Saved a benefit of ${formatCents(yearly)} a year.`);
  };
  const people = home?.people ?? [];
  return (
    <section class="card" aria-label="Paystubs and Social Security">
      <h2>Paystubs and Social Security</h2>
      <p class="quiet">Paste a paystub's or a Social Security statement's text, or pick a text file.</p>
      <textarea name="paperText" rows={6} cols={60} value={text} onInput={(e) => setText(e.currentTarget.value)} />
      <div class="form-row">
        <input type="file" name="paperFile" accept=".txt,text/plain" onChange={(e) => void readText(e.currentTarget.files)} />
        <button type="button" onClick={() => void readStub()}>
          Read as a paystub
        </button>
        <button type="button" onClick={() => void readSsa()}>
          Read as a Social Security statement
        </button>
      </div>
      {stub ? (
        <div class="paystub">
          <p>
            {stub.employer || 'No employer named'}, {stub.frequency || 'pay period unknown'}: gross {formatCents(stub.grossCents)}, net {formatCents(stub.netCents)};{' '}
            {formatCents(stub.annualGrossCents)} a year, income tax {(stub.incomeTaxRateBp / 100).toFixed(2)}%.
          </p>
          <div class="split-bar" aria-label="Where the gross pay goes">
            {payShares(stub).map((share) => (
              <Bar key={share.label} share={share} kind="pay" />
            ))}
          </div>
        </div>
      ) : null}
      {ssa ? (
        <div class="ssa bars" aria-label="Monthly benefit">
          {benefitBars(ssa).map((bar) => (
            <Bar key={bar.label} share={bar} kind="benefit" />
          ))}
        </div>
      ) : null}
      {stub || ssa ? (
        <div class="form-row">
          <label>
            For
            <select name="person" value={person} onChange={(e) => setPerson(Number(e.currentTarget.value))}>
              {people.map((p, n) => (
                <option key={p.id || n} value={n}>
                  {p.name || `Person ${n + 1}`}
                </option>
              ))}
            </select>
          </label>
          {ssa ? (
            <label>
              Claiming at
              <select name="claim" value={claim} onChange={(e) => setClaim(e.currentTarget.value as api.Claim)}>
                <option value="62">62</option>
                <option value="fra">Full retirement age</option>
                <option value="70">70</option>
              </select>
            </label>
          ) : null}
          <button type="button" onClick={() => void (stub ? applyStub() : applySsa())}>
            Put it in the plan
          </button>
        </div>
      ) : null}
      {status !== '' ? <p class="status">{status}</p> : null}
    </section>
  );
}
