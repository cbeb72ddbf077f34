// transactions.tsx: the lines of a date range, with the one-step undo of a category change, the
// line's own panel (category, note and tags, split, hiding, deleting, its history), lines added by
// hand, and Recently deleted.
import { useEffect, useState } from 'preact/hooks';

import * as api from '../api';
import { Amount, attempt, LineTable, Loading, useLoad } from '../components/common';
import { VirtualList } from '../components/virtual_list';
import { addMonths, firstDay, monthOf, today } from '../dates';
import { showError } from '../errors';
import { formatCents, parseAmount } from '../money';
import { draftsOf, partsOf, remainder, type PartDraft } from '../splits';

const rowHeight = 40;

type Range = { from: string; to: string; onlyUncategorized: boolean; every: boolean };

function loadLines(range: Range): Promise<api.TxnRow[]> {
  if (!range.every) return api.transactions(range.from, range.to, range.onlyUncategorized);
  return api
    .allTransactions(range.from, range.to)
    .then((rows) => (range.onlyUncategorized ? rows.filter((row) => row.category === null) : rows));
}

function CategoryChoices({ choices }: { choices: string[] }) {
  return (
    <datalist id="category-choices">
      {choices.map((name) => (
        <option key={name} value={name} />
      ))}
    </datalist>
  );
}

function AddLine({ accounts, added }: { accounts: api.AccountRow[]; added: () => void }) {
  const [accountId, setAccountId] = useState('');
  const [day, setDay] = useState(today());
  const [payee, setPayee] = useState('');
  const [amount, setAmount] = useState('');
  const [direction, setDirection] = useState<'out' | 'in'>('out');
  const [category, setCategory] = useState('');
  const [note, setNote] = useState('');
  const chosen = accountId === '' && accounts.length > 0 ? String(accounts[0].id) : accountId;
  const submit = async (event: Event) => {
    event.preventDefault();
    const size = parseAmount(amount);
    if (!size.ok) return showError(size.error);
    const cents = direction === 'out' ? -Math.abs(size.value) : Math.abs(size.value);
    const line = {
      accountId: Number(chosen),
      day,
      cents,
      payee,
      note,
      ...(category.trim() === '' ? {} : { category }),
    };
    if ((await attempt(api.addTransaction(line))) === undefined) return;
    setPayee('');
    setAmount('');
    setCategory('');
    setNote('');
    added();
  };
  if (accounts.length === 0) return <p class="quiet">Add an account on the Accounts page to enter lines by hand.</p>;
  return (
    <form class="card form-row" onSubmit={submit} aria-label="Add a line">
      <h2>Add a line by hand</h2>
      <label>
        Account
        <select name="account" value={chosen} onChange={(e) => setAccountId(e.currentTarget.value)}>
          {accounts.map((account) => (
            <option key={account.id} value={account.id}>
              {account.name}
            </option>
          ))}
        </select>
      </label>
      <label>
        Day
        <input name="day" type="date" value={day} onInput={(e) => setDay(e.currentTarget.value)} />
      </label>
      <label>
        Paid to or received from
        <input name="payee" value={payee} onInput={(e) => setPayee(e.currentTarget.value)} />
      </label>
      <label>
        Amount
        <input name="amount" class="amount-input" inputMode="decimal" value={amount} onInput={(e) => setAmount(e.currentTarget.value)} />
      </label>
      <label>
        Direction
        <select name="direction" value={direction} onChange={(e) => setDirection(e.currentTarget.value as 'out' | 'in')}>
          <option value="out">Money out</option>
          <option value="in">Money in</option>
        </select>
      </label>
      <label>
        Category
        <input name="category" list="category-choices" value={category} placeholder="Let the rules choose" onInput={(e) => setCategory(e.currentTarget.value)} />
      </label>
      <label>
        Note
        <input name="note" value={note} onInput={(e) => setNote(e.currentTarget.value)} />
      </label>
      <button type="submit">Add line</button>
    </form>
  );
}

function CategoryEditor({ line, done }: { line: api.TxnRow; done: (change: api.Recategorized) => void }) {
  const [category, setCategory] = useState(line.category ?? '');
  const [remember, setRemember] = useState(false);
  const save = async (event: Event) => {
    event.preventDefault();
    const change = await attempt(api.setCategory(line.id, category, remember));
    if (change !== undefined) done(change);
  };
  return (
    <form class="inline" onSubmit={save}>
      <input aria-label="Category" name="category" list="category-choices" value={category} onInput={(e) => setCategory(e.currentTarget.value)} />
      <label class="check">
        <input type="checkbox" name="remember" checked={remember} onChange={(e) => setRemember(e.currentTarget.checked)} />
        Also file other lines from this payee
      </label>
      <button type="submit">Set category</button>
    </form>
  );
}

function NoteTagsEditor({ line, changed }: { line: api.TxnRow; changed: () => void }) {
  const [note, setNote] = useState(line.note);
  const [tags, setTags] = useState(line.tags.join(', '));
  const save = async (event: Event) => {
    event.preventDefault();
    if ((await attempt(api.setNoteTags(line.id, note, tags))) !== undefined) changed();
  };
  return (
    <form class="form-row" onSubmit={save} aria-label="Note and tags">
      <label>
        Note
        <input name="note" value={note} onInput={(e) => setNote(e.currentTarget.value)} />
      </label>
      <label>
        Tags, separated by commas
        <input name="tags" value={tags} onInput={(e) => setTags(e.currentTarget.value)} />
      </label>
      <button type="submit">Save note and tags</button>
    </form>
  );
}

function SplitEditor({ line, changed }: { line: api.TxnRow; changed: () => void }) {
  const start = (): PartDraft[] =>
    line.splits.length > 0
      ? draftsOf(line.splits)
      : [
          { category: line.category ?? '', amount: '' },
          { category: '', amount: '' },
        ];
  const [drafts, setDrafts] = useState<PartDraft[]>(start);
  const [remember, setRemember] = useState(false);
  const left = remainder(drafts, line.amountCents);
  const edit = (index: number, change: Partial<PartDraft>) =>
    setDrafts(drafts.map((draft, at) => (at === index ? { ...draft, ...change } : draft)));
  const send = async (parts: api.SplitPart[]) => {
    const split = await attempt(api.setSplits(line.id, parts, remember));
    if (split !== undefined) changed();
  };
  const save = (event: Event) => {
    event.preventDefault();
    const parts = partsOf(drafts, line.amountCents);
    if (!parts.ok) return showError(parts.error);
    void send(parts.value);
  };
  return (
    <form class="split" onSubmit={save} aria-label="Split">
      {drafts.map((draft, index) => (
        <div class="form-row part" key={index}>
          <input
            aria-label={`Part ${index + 1} category`}
            list="category-choices"
            value={draft.category}
            onInput={(e) => edit(index, { category: e.currentTarget.value })}
          />
          <input
            aria-label={`Part ${index + 1} amount`}
            class="amount-input"
            inputMode="decimal"
            value={draft.amount}
            onInput={(e) => edit(index, { amount: e.currentTarget.value })}
          />
          <button type="button" onClick={() => setDrafts(drafts.filter((_, at) => at !== index))} aria-label={`Remove part ${index + 1}`}>
            ×
          </button>
        </div>
      ))}
      <p class="quiet split-left">{left === null ? 'Enter each part as an amount like 12.34.' : `Left to share: ${formatCents(left)}`}</p>
      <div class="form-row">
        <button type="button" onClick={() => setDrafts([...drafts, { category: '', amount: '' }])}>
          Add a part
        </button>
        <label class="check">
          <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.currentTarget.checked)} />
          Split this payee's lines this way from now on
        </label>
        <button type="submit">Save split</button>
        {line.splits.length > 0 ? (
          <button type="button" onClick={() => void send([])}>
            Remove split
          </button>
        ) : null}
      </div>
    </form>
  );
}

function History({ line, version, changed }: { line: api.TxnRow; version: number; changed: () => void }) {
  const [entries, reload] = useLoad(() => api.transactionHistory(line.id), [line.id, version]);
  const undo = async (entry: api.HistoryEntry) => {
    if ((await attempt(api.undoHistory(entry.id))) === undefined) return;
    await reload();
    changed();
  };
  if (entries === undefined) return <Loading />;
  if (entries.length === 0) return <p class="quiet">No changes recorded.</p>;
  return (
    <ol class="history" aria-label="History">
      {entries.map((entry) => (
        <li key={entry.id}>
          <span class="what">{entry.what}</span>
          <span class="quiet">
            {entry.who} · {entry.at}
          </span>
          {entry.canUndo ? (
            <button type="button" onClick={() => void undo(entry)}>
              Undo
            </button>
          ) : null}
        </li>
      ))}
    </ol>
  );
}

function LinePanel(props: {
  line: api.TxnRow;
  version: number;
  categorised: (change: api.Recategorized, line: api.TxnRow) => void;
  changed: () => void;
  deleted: () => void;
}) {
  const { line, version, changed } = props;
  const hide = async (hidden: boolean) => {
    await attempt(api.setHidden(line.id, hidden));
    changed();
  };
  const remove = async () => {
    if ((await attempt(api.deleteTransactions([line.id]))) !== undefined) props.deleted();
  };
  // Editors start from the line as it now is, so each change lays them out afresh.
  const fresh = `${line.id}:${version}`;
  return (
    <aside class="card panel" aria-label="Line">
      <h2>
        <span class="payee">{line.merchant ?? line.payee}</span> <Amount cents={line.amountCents} />
      </h2>
      <p class="quiet">
        {line.day} · {line.account || 'No account'}
        {line.merchant !== undefined ? ` · ${line.payee}` : ''}
        {line.memo ? ` · ${line.memo}` : ''}
      </p>
      <h3>Category</h3>
      {line.splits.length > 0 ? <p class="quiet">Split: each part has its own category.</p> : null}
      <CategoryEditor key={fresh} line={line} done={(change) => props.categorised(change, line)} />
      <h3>Note and tags</h3>
      <NoteTagsEditor key={fresh} line={line} changed={changed} />
      <h3>Split</h3>
      <SplitEditor key={fresh} line={line} changed={changed} />
      <h3>Totals</h3>
      <label class="check">
        <input type="checkbox" name="hidden" checked={line.hidden} onChange={(e) => void hide(e.currentTarget.checked)} />
        Hide from spending, income and budgets
      </label>
      <h3>History</h3>
      <History line={line} version={version} changed={changed} />
      <div class="form-row danger-zone">
        <button type="button" class="danger" onClick={() => void remove()}>
          Delete line
        </button>
      </div>
    </aside>
  );
}

function RecentlyDeleted({ restored }: { restored: () => void }) {
  const [entries, reload] = useLoad(api.recentlyDeleted, []);
  const restore = async (id: number) => {
    if ((await attempt(api.restoreTransaction(id))) === undefined) return;
    await reload();
    restored();
  };
  if (entries === undefined) return <Loading />;
  return (
    <section class="card" aria-label="Recently deleted">
      <h2>Recently deleted</h2>
      {entries.length === 0 ? (
        <p class="quiet">Nothing was deleted in the last 30 days.</p>
      ) : (
        <LineTable
          rows={entries}
          facts={(entry) => entry}
          heads={['Deleted', '']}
          cells={(entry) => (
            <>
              <td>{entry.deletedAt}</td>
              <td>
                <button type="button" onClick={() => void restore(entry.id)}>
                  Restore
                </button>
              </td>
            </>
          )}
        />
      )}
    </section>
  );
}

type Undoable = { undo: api.CategoryUndo; text: string };

export function Transactions() {
  const [range, setRange] = useState<Range>(() => ({
    from: firstDay(addMonths(monthOf(today()), -2)),
    to: today(),
    onlyUncategorized: false,
    every: false,
  }));
  const [lines, reloadLines] = useLoad(() => loadLines(range), [range]);
  const [accountRows] = useLoad(api.accounts, []);
  const [choices, reloadChoices] = useLoad(api.categoryChoices, []);
  const [selected, setSelected] = useState<number | null>(null);
  const [version, setVersion] = useState(0);
  const [undoable, setUndoable] = useState<Undoable | null>(null);
  const [showDeleted, setShowDeleted] = useState(false);
  const [deletedVersion, setDeletedVersion] = useState(0);

  const refresh = async () => {
    await reloadLines();
    setVersion((v) => v + 1);
  };
  useEffect(() => {
    if (selected !== null && lines !== undefined && !lines.some((line) => line.id === selected)) setSelected(null);
  }, [lines, selected]);

  const categorised = (change: api.Recategorized, line: api.TxnRow) => {
    const others = change.alsoUpdated === 0 ? '' : ` and ${change.alsoUpdated} other line${change.alsoUpdated === 1 ? '' : 's'}`;
    setUndoable({ undo: change.undo, text: `Filed ${line.payee}${others} under ${change.category}.` });
    void refresh();
    void reloadChoices();
  };
  const undo = async () => {
    if (undoable === null) return;
    const taken = undoable;
    setUndoable(null);
    if ((await attempt(api.undoCategory(taken.undo))) === undefined) setUndoable(taken);
    await refresh();
  };

  const line = lines?.find((row) => row.id === selected);
  const limited = !range.every && lines !== undefined && lines.length >= 500;
  return (
    <div class="stack">
      <form class="form-row filters" aria-label="Range" onSubmit={(e) => e.preventDefault()}>
        <label>
          From
          <input name="from" type="date" value={range.from} onChange={(e) => setRange({ ...range, from: e.currentTarget.value })} />
        </label>
        <label>
          To
          <input name="to" type="date" value={range.to} onChange={(e) => setRange({ ...range, to: e.currentTarget.value })} />
        </label>
        <label class="check">
          <input
            type="checkbox"
            name="onlyUncategorized"
            checked={range.onlyUncategorized}
            onChange={(e) => setRange({ ...range, onlyUncategorized: e.currentTarget.checked })}
          />
          Only lines without a category
        </label>
        <label class="check">
          <input type="checkbox" name="every" checked={range.every} onChange={(e) => setRange({ ...range, every: e.currentTarget.checked })} />
          Every line of the range
        </label>
        <button type="button" onClick={() => setShowDeleted(!showDeleted)} aria-pressed={showDeleted}>
          Recently deleted
        </button>
      </form>
      {undoable === null ? null : (
        <div class="undo-bar" role="status">
          <span>{undoable.text}</span>
          <button type="button" onClick={() => void undo()}>
            Undo
          </button>
        </div>
      )}
      {showDeleted ? <RecentlyDeleted key={deletedVersion} restored={() => void refresh()} /> : null}
      <CategoryChoices choices={choices ?? []} />
      <div class="with-panel">
        <section class="lines" aria-label="Lines">
          {lines === undefined ? (
            <Loading />
          ) : lines.length === 0 ? (
            <p class="quiet">No lines in this range.</p>
          ) : (
            <>
              <p class="quiet count">
                {lines.length} line{lines.length === 1 ? '' : 's'}
                {limited ? ': the newest 500. Narrow the range or show every line to see more.' : ''}
              </p>
              <div class="line-head" aria-hidden="true">
                <span>Day</span>
                <span>Payee</span>
                <span>Account</span>
                <span>Category</span>
                <span class="num">Amount</span>
              </div>
              <VirtualList
                items={lines}
                rowHeight={rowHeight}
                height={520}
                label="Lines"
                keyOf={(row) => row.id}
                rowClass={(row) => (row.id === selected ? 'line selected' : row.hidden ? 'line hidden' : 'line')}
                row={(row) => (
                  <button type="button" class="line-button" data-id={row.id} onClick={() => setSelected(row.id)}>
                    <span class="day">{row.day}</span>
                    <span class="payee">{row.merchant ?? row.payee}</span>
                    <span class="account">{row.account}</span>
                    <span class={row.category === null && row.splits.length === 0 ? 'category none' : 'category'}>
                      {row.splits.length > 0 ? 'Split' : (row.category ?? 'Uncategorized')}
                    </span>
                    <span class="num">
                      <Amount cents={row.amountCents} />
                    </span>
                  </button>
                )}
              />
            </>
          )}
        </section>
        {line === undefined ? null : (
          <LinePanel
            key={line.id}
            line={line}
            version={version}
            categorised={categorised}
            changed={() => void refresh()}
            deleted={() => {
              setSelected(null);
              setDeletedVersion((v) => v + 1);
              void refresh();
            }}
          />
        )}
      </div>
      <AddLine accounts={accountRows ?? []} added={() => void refresh()} />
    </div>
  );
}
