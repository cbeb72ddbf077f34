// transactions.tsx: the lines of a date range, searched, with saved views and watch lists, the
// one-step undo of a category change, the line's own panel (category, note and tags, split,
// hiding, deleting, its history), lines added by hand, and Recently deleted.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';

import * as accountsApi from '../../api/books/accounts';
import * as categoriesApi from '../../api/books/categories';
import * as transactionsApi from '../../api/books/transactions';
import * as viewsApi from '../../api/books/views';
import * as sidesApi from '../../api/business/sides';
import * as business from '../../api/business/business';
import { followedText } from '../../lib/business/business';
import * as household from '../../api/household/household';
import { OwnerPicker } from '../../components/owner_picker';
import { CompanyLogo, useCompanyLogos } from '../../components/company_logo';
import { ownerLabel } from '../../lib/household/household';
import { Amount, attempt, DayFilter, DayText, LineTable, Loading, useLoad } from '../../components/common';
import { VirtualList } from '../../components/virtual_list';
import { addMonths, firstDay, monthOf, today } from '../../lib/dates';
import { showError } from '../../lib/errors';
import { parseAmount } from '../../lib/money';
import { matches, searchWords, viewOf, viewRange, type Filter } from '../../lib/books/search';
import { SuggestCategories } from '../../components/ask_aids';
import { balancedParts, draftsOf, shareText, type PartDraft } from '../../lib/books/splits';
import { refundMark, refundSaid } from '../../lib/books/refunds';

// A line takes one row of the list; below `compactWidth` pixels of list the row takes two lines,
// so that every column keeps room beside the line's panel.
const rowHeight = 40;
const compactRowHeight = 50;
const compactWidth = 800;

// Every line of the range is read when asked for, or when searching (the search looks at all of
// them, not at the newest 500).
function loadLines(filter: Filter, every: boolean): Promise<transactionsApi.TxnRow[]> {
  if (!every) return transactionsApi.transactions(filter.from, filter.to, filter.onlyUncategorized);
  return transactionsApi
    .allTransactions(filter.from, filter.to)
    .then((rows) => (filter.onlyUncategorized ? rows.filter((row) => row.category === null) : rows));
}

// The filter the screen opens with: the last three months; "#/transactions?uncategorized=1" asks
// for only the lines without a category.
function startFilter(): Filter {
  const asked = new URLSearchParams(location.hash.split('?')[1] ?? '');
  return {
    from: firstDay(addMonths(monthOf(today()), -2)),
    to: today(),
    onlyUncategorized: asked.get('uncategorized') === '1',
    query: '',
    side: '',
  };
}

// Whether the element is narrower than `width`, followed as it resizes.
function useNarrow(width: number) {
  const box = useRef<HTMLElement>(null);
  const [narrow, setNarrow] = useState(false);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const watch = new ResizeObserver(() => setNarrow(element.clientWidth < width));
    watch.observe(element);
    return () => watch.disconnect();
  }, [width]);
  return [box, narrow] as const;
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

function AddLine({ accounts, added }: { accounts: accountsApi.AccountRow[]; added: () => void }) {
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
    if ((await attempt(transactionsApi.addTransaction(line))) === undefined) return;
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
        <DayText name="day" value={day} onInput={(e) => setDay(e.currentTarget.value)} />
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

function CategoryEditor({ line, done }: { line: transactionsApi.TxnRow; done: (change: transactionsApi.Recategorized) => void }) {
  const [category, setCategory] = useState(line.category ?? '');
  const [remember, setRemember] = useState(false);
  const save = async (event: Event) => {
    event.preventDefault();
    const change = await attempt(transactionsApi.setCategory(line.id, category, remember));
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

function NoteTagsEditor({ line, changed }: { line: transactionsApi.TxnRow; changed: () => void }) {
  const [note, setNote] = useState(line.note);
  const [tags, setTags] = useState(line.tags.join(', '));
  const save = async (event: Event) => {
    event.preventDefault();
    if ((await attempt(transactionsApi.setNoteTags(line.id, note, tags))) !== undefined) changed();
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

function SplitEditor({ line, changed }: { line: transactionsApi.TxnRow; changed: () => void }) {
  const start = (): PartDraft[] =>
    line.splits.length > 0
      ? draftsOf(line.splits)
      : [
          { category: line.category ?? '', amount: '' },
          { category: '', amount: '' },
        ];
  const [drafts, setDrafts] = useState<PartDraft[]>(start);
  const [remember, setRemember] = useState(false);
  const edit = (index: number, change: Partial<PartDraft>) =>
    setDrafts(drafts.map((draft, at) => (at === index ? { ...draft, ...change } : draft)));
  const send = async (parts: transactionsApi.SplitPart[]) => {
    const split = await attempt(transactionsApi.setSplits(line.id, parts, remember));
    if (split !== undefined) changed();
  };
  const save = (event: Event) => {
    event.preventDefault();
    const parts = balancedParts(drafts, line.amountCents);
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
      <p class="quiet split-left">{shareText(drafts, line.amountCents)}</p>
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

// Moves the line to the business or personal side, or back to its account's, and with
// "remember" puts the merchant's other lines there too.
function SideEditor({ line, changed }: { line: transactionsApi.TxnRow; changed: () => void }) {
  const [remember, setRemember] = useState(false);
  const [followed, setFollowed] = useState<string | undefined>(undefined);
  const move = async (side: string) => {
    const moved = await attempt(sidesApi.setTxnSide(line.id, side, remember));
    if (moved === undefined) return;
    setFollowed(remember ? followedText(moved) : undefined);
    changed();
  };
  return (
    <div class="stack side-editor">
      <p class="quiet">
        On the {line.side} side{line.sideByHand ? ', placed by hand' : ''}.
      </p>
      <div class="form-row">
        <button type="button" onClick={() => void move('business')}>
          Move to business
        </button>
        <button type="button" onClick={() => void move('personal')}>
          Move to personal
        </button>
        <button type="button" onClick={() => void move('')}>
          Follow the account
        </button>
        <label class="check">
          <input type="checkbox" name="remember-side" checked={remember} onChange={(e) => setRemember(e.currentTarget.checked)} />
          Remember for this merchant
        </label>
      </div>
      {followed !== undefined ? <p class="quiet side-followed">{followed}</p> : null}
    </div>
  );
}

function History({ line, version, changed }: { line: transactionsApi.TxnRow; version: number; changed: () => void }) {
  const [entries, reload] = useLoad(() => transactionsApi.transactionHistory(line.id), [line.id, version]);
  const undo = async (entry: transactionsApi.HistoryEntry) => {
    if ((await attempt(transactionsApi.undoHistory(entry.id))) === undefined) return;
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

// Who owns the line, each of its split parts, and whether it is private.
function Ownership({ line, changed }: { line: transactionsApi.TxnRow; changed: () => void }) {
  const [owners] = useLoad(household.ownerChoices, []);
  const [parts, setParts] = useState<(string | null)[]>(() => line.splits.map((_, i) => line.splitOwners[i] ?? null));
  if (!owners) return null;
  const setLine = async (owner: string | null) => {
    await attempt(household.setTxnOwner(line.id, owner));
    changed();
  };
  const saveParts = async (event: Event) => {
    event.preventDefault();
    if ((await attempt(household.setSplitOwners(line.id, parts))) !== undefined) changed();
  };
  return (
    <div class="ownership">
      <label>
        Owner
        <OwnerPicker
          label="Owner of this line"
          choices={owners}
          value={line.ownerByHand ? line.owner : null}
          follows={`Follows the account (${ownerLabel(owners, line.owner)})`}
          pick={(owner) => void setLine(owner)}
        />
      </label>
      {line.splits.length > 0 ? (
        <form class="form-row part-owners" onSubmit={saveParts} aria-label="Owners of the parts">
          {line.splits.map((part, i) => (
            <label key={i}>
              {part.category}
              <OwnerPicker
                label={`Owner of part ${i + 1}`}
                choices={owners}
                value={parts[i] ?? null}
                follows="Follows the line"
                pick={(owner) => setParts(parts.map((p, j) => (j === i ? owner : p)))}
              />
            </label>
          ))}
          <button type="submit">Set the parts' owners</button>
        </form>
      ) : null}
      <label class="check">
        <input
          type="checkbox"
          name="private"
          checked={line.private}
          onChange={(e) => void attempt(household.setTxnPrivate(line.id, e.currentTarget.checked)).then(changed)}
        />
        Private: only its owner sees it
      </label>
    </div>
  );
}

function LinePanel(props: {
  line: transactionsApi.TxnRow;
  version: number;
  categorised: (change: transactionsApi.Recategorized, line: transactionsApi.TxnRow) => void;
  changed: () => void;
  deleted: () => void;
}) {
  const { line, version, changed } = props;
  const [sided] = useLoad(business.businessEnabled, []);
  const hide = async (hidden: boolean) => {
    await attempt(transactionsApi.setHidden(line.id, hidden));
    changed();
  };
  const remove = async () => {
    if ((await attempt(transactionsApi.deleteTransactions([line.id]))) !== undefined) props.deleted();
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
      {sided ? (
        <>
          <h3>Side</h3>
          <SideEditor key={line.id} line={line} changed={changed} />
        </>
      ) : null}
      <h3>Note and tags</h3>
      <NoteTagsEditor key={fresh} line={line} changed={changed} />
      <h3>Split</h3>
      <SplitEditor key={fresh} line={line} changed={changed} />
      <h3>Owner</h3>
      <Ownership key={fresh} line={line} changed={changed} />
      <h3>Totals</h3>
      {refundSaid(line) === null ? null : <p class="refund-said">{refundSaid(line)}</p>}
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

function RecentlyDeleted({ restored }: { restored: (id: number) => void }) {
  const [entries, reload] = useLoad(transactionsApi.recentlyDeleted, []);
  const restore = async (id: number) => {
    if ((await attempt(transactionsApi.restoreTransaction(id))) === undefined) return;
    await reload();
    restored(id);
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

// The saved views: picking one sets the whole filter; the filter in use is saved under a name,
// with its dates or as the same number of days up to today.
function SavedViews({ filter, apply }: { filter: Filter; apply: (view: viewsApi.SavedView) => void }) {
  const [views, setViews] = useState<viewsApi.SavedView[] | undefined>(undefined);
  const [loaded] = useLoad(viewsApi.savedViews, []);
  const [chosen, setChosen] = useState('');
  const [saving, setSaving] = useState(false);
  const [name, setName] = useState('');
  const [recent, setRecent] = useState(false);
  const list = views ?? loaded ?? [];
  const pick = (picked: string) => {
    setChosen(picked);
    const view = list.find((entry) => entry.name === picked);
    if (view !== undefined) apply(view);
  };
  const save = async (event: Event) => {
    event.preventDefault();
    const answer = await attempt(viewsApi.saveView(viewOf(name, filter, recent)));
    if (answer === undefined) return;
    setViews(answer);
    setChosen(answer.find((entry) => entry.name.toLowerCase() === name.trim().toLowerCase())?.name ?? '');
    setSaving(false);
    setName('');
  };
  const remove = async () => {
    const answer = await attempt(viewsApi.deleteView(chosen));
    if (answer === undefined) return;
    setViews(answer);
    setChosen('');
  };
  return (
    <div class="views">
      <div class="form-row">
        <label>
          Saved view
          <select name="view" value={chosen} onChange={(e) => pick(e.currentTarget.value)}>
            <option value="">{list.length === 0 ? 'No saved views yet' : 'Choose a view'}</option>
            {list.map((view) => (
              <option key={view.name} value={view.name}>
                {view.name}
              </option>
            ))}
          </select>
        </label>
        <button type="button" onClick={() => setSaving(!saving)} aria-expanded={saving}>
          Save this view
        </button>
        {chosen === '' ? null : (
          <button type="button" onClick={() => void remove()}>
            Delete view
          </button>
        )}
      </div>
      {saving ? (
        <form class="form-row save-view" aria-label="Save view" onSubmit={save}>
          <label>
            Name
            <input name="viewName" value={name} onInput={(e) => setName(e.currentTarget.value)} />
          </label>
          <label>
            Days
            <select name="viewDays" value={recent ? 'recent' : 'fixed'} onChange={(e) => setRecent(e.currentTarget.value === 'recent')}>
              <option value="fixed">
                These dates, {filter.from} to {filter.to}
              </option>
              <option value="recent">The same number of days, up to the day it is opened</option>
            </select>
          </label>
          <button type="submit">Save view</button>
        </form>
      ) : null}
    </div>
  );
}

// The watch lists: named searches, picked to search the lines; changed and saved all at once.
function WatchLists({ search }: { search: (query: string) => void }) {
  const [lists, setLists] = useState<viewsApi.WatchList[] | undefined>(undefined);
  const [loaded] = useLoad(viewsApi.watchLists, []);
  const [drafts, setDrafts] = useState<viewsApi.WatchList[] | null>(null);
  const shown = lists ?? loaded;
  if (shown === undefined) return <Loading />;
  const edit = (index: number, change: Partial<viewsApi.WatchList>) =>
    setDrafts((drafts ?? []).map((draft, at) => (at === index ? { ...draft, ...change } : draft)));
  const save = async (event: Event) => {
    event.preventDefault();
    const answer = await attempt(viewsApi.saveWatchLists(drafts ?? []));
    if (answer === undefined) return;
    setLists(answer);
    setDrafts(null);
  };
  return (
    <section class="card watch-lists" aria-label="Watch lists">
      <h2>Watch lists</h2>
      {drafts === null ? (
        <>
          {shown.length === 0 ? (
            <p class="quiet">No watch lists yet. A watch list keeps a search under a name, to look again later.</p>
          ) : (
            <ul class="watch">
              {shown.map((list) => (
                <li key={list.name} data-watch={list.name}>
                  <button type="button" class="watch-name" onClick={() => search(list.query)}>
                    {list.name}
                  </button>
                  <span class="quiet query">{list.query}</span>
                </li>
              ))}
            </ul>
          )}
          <button type="button" onClick={() => setDrafts(shown.map((list) => ({ ...list })))}>
            Change watch lists
          </button>
        </>
      ) : (
        <form class="watch-editor" aria-label="Change watch lists" onSubmit={save}>
          {drafts.map((draft, index) => (
            <div class="form-row" key={index}>
              <input aria-label={`Watch list ${index + 1} name`} value={draft.name} placeholder="Name" onInput={(e) => edit(index, { name: e.currentTarget.value })} />
              <input aria-label={`Watch list ${index + 1} search`} value={draft.query} placeholder="What to look for" onInput={(e) => edit(index, { query: e.currentTarget.value })} />
              <button type="button" aria-label={`Remove watch list ${index + 1}`} onClick={() => setDrafts(drafts.filter((_, at) => at !== index))}>
                ×
              </button>
            </div>
          ))}
          <div class="form-row">
            <button type="button" onClick={() => setDrafts([...drafts, { name: '', query: '' }])}>
              Add a watch list
            </button>
            <button type="submit">Save watch lists</button>
            <button type="button" onClick={() => setDrafts(null)}>
              Cancel
            </button>
          </div>
        </form>
      )}
    </section>
  );
}

function LineHead({ compact }: { compact: boolean }) {
  return (
    <div class={compact ? 'line-head compact' : 'line-head'} aria-hidden="true">
      <span class="day">Day</span>
      <span class="payee">Payee</span>
      <span class="account">Account</span>
      <span class="category">Category</span>
      <span class="num">Amount</span>
    </div>
  );
}

type Undoable = { undo: transactionsApi.CategoryUndo; text: string };

export function Transactions() {
  const [filter, setFilter] = useState<Filter>(startFilter);
  const [every, setEvery] = useState(false);
  const searching = filter.query.trim() !== '';
  const reading = { from: filter.from, to: filter.to, onlyUncategorized: filter.onlyUncategorized };
  const [lines, reloadLines, , linesPending] = useLoad(() => loadLines(filter, every || searching), [
    reading.from,
    reading.to,
    reading.onlyUncategorized,
    every || searching,
  ]);
  const [accountRows] = useLoad(accountsApi.accounts, []);
  const [choices, reloadChoices] = useLoad(categoriesApi.categoryChoices, []);
  const [selected, setSelected] = useState<number | null>(null);
  // Each line's editors start afresh when that line changes, and only then: an answer about one
  // line never resets what is being typed for another.
  const [versions, setVersions] = useState<Record<number, number>>({});
  const [undoable, setUndoable] = useState<Undoable | null>(null);
  const [showDeleted, setShowDeleted] = useState(false);
  const [showWatch, setShowWatch] = useState(false);
  const [deletedVersion, setDeletedVersion] = useState(0);
  const [box, compact] = useNarrow(compactWidth);
  const pictures = useCompanyLogos(lines?.map((row) => row.merchant ?? row.payee) ?? []);

  const refresh = async (changed?: number) => {
    await reloadLines();
    if (changed !== undefined) setVersions((v) => ({ ...v, [changed]: (v[changed] ?? 0) + 1 }));
  };
  useEffect(() => {
    if (selected !== null && lines !== undefined && !lines.some((line) => line.id === selected)) setSelected(null);
  }, [lines, selected]);

  const shown = useMemo(() => {
    if (lines === undefined) return undefined;
    const words = searchWords(filter.query);
    const side = filter.side.trim().toLowerCase();
    const bySide = side === 'personal' || side === 'business';
    return lines.filter((row) => matches(row, words) && (!bySide || row.side === side));
  }, [lines, filter.query, filter.side]);

  const categorised = (change: transactionsApi.Recategorized, line: transactionsApi.TxnRow) => {
    const others = change.alsoUpdated === 0 ? '' : ` and ${change.alsoUpdated} other line${change.alsoUpdated === 1 ? '' : 's'}`;
    setUndoable({ undo: change.undo, text: `Filed ${line.payee}${others} under ${change.category}.` });
    void refresh(line.id);
    void reloadChoices();
  };
  const undo = async () => {
    if (undoable === null) return;
    const taken = undoable;
    setUndoable(null);
    if ((await attempt(transactionsApi.undoCategory(taken.undo))) === undefined) setUndoable(taken);
    await refresh(taken.undo.id);
  };
  const applyView = (view: viewsApi.SavedView) => {
    setFilter({ ...viewRange(view, today()), onlyUncategorized: view.onlyUncategorized, query: view.query, side: view.side });
  };

  const line = shown?.find((row) => row.id === selected);
  const limited = !(every || searching) && lines !== undefined && lines.length >= 500;
  const version = (id: number) => versions[id] ?? 0;
  const sideShown = filter.side.trim().toLowerCase();
  return (
    <div class="stack">
      <SuggestCategories
        filed={() => {
          void refresh();
          void reloadChoices();
        }}
      />
      <form class="form-row filters" aria-label="Range" onSubmit={(e) => e.preventDefault()}>
        <DayFilter name="from" label="From" value={filter.from} set={(from) => setFilter({ ...filter, from })} />
        <DayFilter name="to" label="To" value={filter.to} set={(to) => setFilter({ ...filter, to })} />
        <label class="search">
          Search
          <input
            name="search"
            type="search"
            value={filter.query}
            placeholder="Payee, category, note, tag or amount"
            onInput={(e) => setFilter({ ...filter, query: e.currentTarget.value })}
          />
        </label>
        <label class="check">
          <input
            type="checkbox"
            name="onlyUncategorized"
            checked={filter.onlyUncategorized}
            onChange={(e) => setFilter({ ...filter, onlyUncategorized: e.currentTarget.checked })}
          />
          Only lines without a category
        </label>
        <label class="check">
          <input type="checkbox" name="every" checked={every} onChange={(e) => setEvery(e.currentTarget.checked)} />
          Every line of the range
        </label>
      </form>
      <div class="form-row view-bar">
        <SavedViews filter={filter} apply={applyView} />
        <div class="form-row toggles">
          <button type="button" onClick={() => setShowWatch(!showWatch)} aria-pressed={showWatch}>
            Watch lists
          </button>
          <button type="button" onClick={() => setShowDeleted(!showDeleted)} aria-pressed={showDeleted}>
            Recently deleted
          </button>
        </div>
      </div>
      {sideShown === 'personal' || sideShown === 'business' ? (
        <p class="quiet side-note">
          Only the {sideShown} side.{' '}
          <button type="button" onClick={() => setFilter({ ...filter, side: '' })}>
            Show both sides
          </button>
        </p>
      ) : null}
      {undoable === null ? null : (
        <div class="undo-bar" role="status">
          <span>{undoable.text}</span>
          <button type="button" onClick={() => void undo()}>
            Undo
          </button>
        </div>
      )}
      {showWatch ? <WatchLists search={(query) => setFilter({ ...filter, query })} /> : null}
      {showDeleted ? <RecentlyDeleted key={deletedVersion} restored={(id) => void refresh(id)} /> : null}
      <CategoryChoices choices={choices ?? []} />
      <div class="with-panel">
        <section ref={box} class={compact ? 'lines compact' : 'lines'} aria-label="Lines">
          {shown === undefined || lines === undefined ? (
            <Loading />
          ) : lines.length === 0 ? (
            <p class="quiet">No lines in this range.</p>
          ) : (
            <>
              {searching && linesPending ? (
                // The lines held are the newest 500 until every line of the range is read: no count
                // of them would answer the search.
                <p class="quiet count searching" role="status">
                  <span class="spinner" aria-hidden="true" /> Searching every line of the range…
                </p>
              ) : (
                <p class="quiet count">
                  {searching || shown.length !== lines.length
                    ? `${shown.length} of ${lines.length} line${lines.length === 1 ? '' : 's'} match.`
                    : `${lines.length} line${lines.length === 1 ? '' : 's'}`}
                  {limited ? ': the newest 500. Narrow the range or show every line to see more.' : ''}
                </p>
              )}
              {shown.length === 0 || (searching && linesPending) ? null : (
                <>
                  <LineHead compact={compact} />
                  <VirtualList
                    items={shown}
                    rowHeight={compact ? compactRowHeight : rowHeight}
                    height={520}
                    label="Lines"
                    keyOf={(row) => row.id}
                    rowClass={(row) => (row.id === selected ? 'line selected' : row.hidden ? 'line hidden' : 'line')}
                    row={(row) => (
                      <button type="button" class="line-button" data-id={row.id} onClick={() => setSelected(row.id)}>
                        <span class="day">{row.day}</span>
                        <span class="payee">
                          <CompanyLogo text={row.merchant ?? row.payee} pictures={pictures} />
                          {row.merchant ?? row.payee}
                        </span>
                        <span class="account">{row.account}</span>
                        <span class={row.category === null && row.splits.length === 0 ? 'category none' : 'category'}>
                          {row.splits.length > 0 ? 'Split' : (row.category ?? 'Uncategorized')}
                        </span>
                        <span class="num">
                          <Amount cents={row.amountCents} />
                          {refundMark(row) === null ? null : <span class="refund-mark">{refundMark(row)}</span>}
                        </span>
                      </button>
                    )}
                  />
                </>
              )}
            </>
          )}
        </section>
        {line === undefined ? null : (
          <LinePanel
            key={line.id}
            line={line}
            version={version(line.id)}
            categorised={categorised}
            changed={() => void refresh(line.id)}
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
