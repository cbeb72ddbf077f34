// categories.tsx: the categories with how many lines use them, their kind, group and hidden mark,
// renaming, merging and adding, and this month's totals per category, of one side while the
// business side is on.
import { useState } from 'preact/hooks';

import * as categoriesApi from '../../api/books/categories';
import * as totalsApi from '../../api/books/totals';
import { attempt, CategoryAmounts, Loading, SideSelect, useLoad } from '../../components/common';
import { SaveReport } from '../../components/save_report';
import { today } from '../../lib/dates';
import { ListTable, num } from '../../components/list_table';
import { Refusal } from '../../components/result';

const kinds: categoriesApi.CategoryKind[] = ['expense', 'income', 'transfer'];
const kindLabel: Record<string, string> = { expense: 'Spending', income: 'Income', transfer: 'Transfer' };

function MonthTotals() {
  const [income, setIncome] = useState(false);
  const [side, setSide] = useState('');
  const [rows, , refusal] = useLoad(() => totalsApi.categoryTotals(today(), 'month', income, side), [income, side], true);
  return (
    <section class="card" aria-label="This month by category">
      <h2>This month by category</h2>
      <form class="form-row" onSubmit={(e) => e.preventDefault()}>
        <label>
          Money
          <select name="direction" value={income ? 'in' : 'out'} onChange={(e) => setIncome(e.currentTarget.value === 'in')}>
            <option value="out">Out</option>
            <option value="in">In</option>
          </select>
        </label>
        <SideSelect value={side} onChange={setSide} />
      </form>
      <Refusal text={refusal} quiet />
      <CategoryAmounts label="Totals by category" rows={rows ?? []} />
    </section>
  );
}

function AddCategory({ added }: { added: () => void }) {
  const [name, setName] = useState('');
  const [kind, setKind] = useState<categoriesApi.CategoryKind>('expense');
  const [group, setGroup] = useState('');
  const submit = async (event: Event) => {
    event.preventDefault();
    if ((await attempt(categoriesApi.addCategory(name, kind, group.trim() === '' ? null : group))) === undefined) return;
    setName('');
    setGroup('');
    added();
  };
  return (
    <form class="card form-row" onSubmit={submit} aria-label="Add a category">
      <h2>Add a category</h2>
      <label>
        Name
        <input name="name" value={name} onInput={(e) => setName(e.currentTarget.value)} />
      </label>
      <label>
        Kind
        <select name="kind" value={kind} onChange={(e) => setKind(e.currentTarget.value as categoriesApi.CategoryKind)}>
          {kinds.map((k) => (
            <option key={k} value={k}>
              {kindLabel[k]}
            </option>
          ))}
        </select>
      </label>
      <label>
        Group
        <input name="group" list="category-groups" value={group} placeholder="No group" onInput={(e) => setGroup(e.currentTarget.value)} />
      </label>
      <button type="submit">Add category</button>
    </form>
  );
}

function CategoryPanel({ row, names, changed }: { row: categoriesApi.CategoryRow; names: string[]; changed: (name: string | null, status?: string) => void }) {
  const [newName, setNewName] = useState(row.name);
  const [into, setInto] = useState('');
  const [rewriteRules, setRewriteRules] = useState(true);
  const [group, setGroup] = useState(row.group ?? '');
  const rename = async (event: Event) => {
    event.preventDefault();
    if ((await attempt(categoriesApi.renameCategory(row.name, newName))) !== undefined) changed(newName.trim());
  };
  const merge = async (event: Event) => {
    event.preventDefault();
    const result = await attempt(categoriesApi.mergeCategory(row.name, into, rewriteRules));
    if (result === undefined) return;
    const lines = `${result.moved} line${result.moved === 1 ? '' : 's'}`;
    const rules = `${result.rulesRewritten} rule${result.rulesRewritten === 1 ? '' : 's'}`;
    changed(into.trim(), `Merged ${row.name} into ${into.trim()}: moved ${lines}, rewrote ${rules}.`);
  };
  const regroup = async (event: Event) => {
    event.preventDefault();
    if ((await attempt(categoriesApi.setCategoryGroup(row.name, group.trim() === '' ? null : group))) !== undefined) changed(row.name);
  };
  return (
    <aside class="card panel" aria-label="Category">
      <h2 class="name">{row.name}</h2>
      <form class="form-row" onSubmit={rename} aria-label="Rename">
        <label>
          New name
          <input name="newName" value={newName} onInput={(e) => setNewName(e.currentTarget.value)} />
        </label>
        <button type="submit">Rename</button>
      </form>
      <form class="form-row" onSubmit={merge} aria-label="Merge">
        <label>
          Merge into
          <select name="into" value={into} onChange={(e) => setInto(e.currentTarget.value)}>
            <option value="">Choose a category</option>
            {names
              .filter((name) => name !== row.name)
              .map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
          </select>
        </label>
        <label class="check">
          <input type="checkbox" checked={rewriteRules} onChange={(e) => setRewriteRules(e.currentTarget.checked)} />
          Rewrite my rules too
        </label>
        <button type="submit">Merge</button>
      </form>
      <form class="form-row" onSubmit={regroup} aria-label="Group">
        <label>
          Group
          <input name="group" list="category-groups" value={group} placeholder="No group" onInput={(e) => setGroup(e.currentTarget.value)} />
        </label>
        <button type="submit">Set group</button>
      </form>
    </aside>
  );
}

export function Categories() {
  const [rows, reload] = useLoad(categoriesApi.categoryList, []);
  const [selected, setSelected] = useState<string | null>(null);
  const [version, setVersion] = useState(0);
  const [status, setStatus] = useState('');
  if (rows === undefined) return <Loading />;
  const groups = [...new Set(rows.flatMap((row) => (row.group === null ? [] : [row.group])))].sort();
  const names = rows.map((row) => row.name);
  const row = rows.find((entry) => entry.name === selected);
  const changed = async (name: string | null, note = '') => {
    await reload();
    setStatus(note);
    setSelected(name);
    setVersion((v) => v + 1);
  };
  const hide = async (entry: categoriesApi.CategoryRow, hidden: boolean) => {
    await attempt(categoriesApi.setCategoryHidden(entry.name, hidden));
    await reload();
  };
  return (
    <div class="stack">
      <datalist id="category-groups">
        {groups.map((group) => (
          <option key={group} value={group} />
        ))}
      </datalist>
      {status === '' ? null : <p role="status">{status}</p>}
      <div class="with-panel">
        <ListTable
          class="grid categories"
          label="Categories"
          heads={['Category', 'Kind', num('Lines'), 'Group', 'Hidden', '']}
          rows={rows}
          row={(entry) => (
            <tr key={entry.name} data-category={entry.name} class={entry.name === selected ? 'selected' : ''}>
              <td class="name">{entry.name}</td>
              <td class="kind">{kindLabel[entry.kind] ?? entry.kind}</td>
              <td class="num uses">{entry.lines}</td>
              <td>{entry.group ?? ''}</td>
              <td>
                <input
                  type="checkbox"
                  aria-label={`Hide ${entry.name}`}
                  checked={entry.hidden}
                  disabled={entry.locked}
                  onChange={(e) => void hide(entry, e.currentTarget.checked)}
                />
              </td>
              <td>
                {entry.locked ? (
                  <span class="quiet">Marlow's own</span>
                ) : (
                  <button type="button" onClick={() => setSelected(entry.name)}>
                    Change
                  </button>
                )}
              </td>
            </tr>
          )}
        />
        {row === undefined ? null : <CategoryPanel key={`${row.name}:${version}`} row={row} names={names} changed={(name, note) => void changed(name, note)} />}
      </div>
      <SaveReport
        report={() => ({
          title: 'Categories',
          range: 'Every line of the books',
          side: null,
          headline: `${rows.length} categor${rows.length === 1 ? 'y' : 'ies'}`,
          columns: ['Category', 'Kind', 'Lines', 'Group', 'Hidden'],
          rows: rows.map((entry) => [entry.name, kindLabel[entry.kind] ?? entry.kind, String(entry.lines), entry.group ?? '', entry.hidden ? 'Hidden' : '']),
        })}
      />
      <AddCategory added={() => void reload()} />
      <MonthTotals />
    </div>
  );
}
