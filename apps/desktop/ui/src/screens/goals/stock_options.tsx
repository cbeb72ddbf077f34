// stock_options.tsx: the stock-option grants (add, edit, delete), each one's vesting and spread,
// the vesting still to come by year as bars, the AMT hint for incentive grants, and "Add to plan".
// Names are shown as text.
import { useState } from 'preact/hooks';

import * as estateApi from '../../api/goals/estate';
import type { OptionsSummary, StoredGrant } from '../../api/goals/estate';
import { Chart } from '../../components/chart';
import { Amount, attempt, Loading, useLoad } from '../../components/common';
import { emptyGrantForm, grantFormOf, grantOf, type GrantForm } from '../../lib/goals/estate';
import { showError } from '../../lib/errors';
import { ListTable } from '../../components/list_table';

function GrantEditor(props: { editing: number | null; form: GrantForm; setForm: (f: GrantForm) => void; saved: (s: OptionsSummary) => void; cancel: () => void }) {
  const { form, setForm } = props;
  const box = (name: keyof GrantForm, label: string, size = 10) => (
    <label>
      {label}
      <input name={name} size={size} value={form[name]} onInput={(e) => setForm({ ...form, [name]: e.currentTarget.value })} />
    </label>
  );
  const save = async (event: Event) => {
    event.preventDefault();
    const read = grantOf(form);
    if (!read.ok) return showError(read.error);
    const summary = await attempt(estateApi.saveOptionGrant(props.editing, read.value));
    if (summary) props.saved(summary);
  };
  return (
    <form class="card form-row grant-editor" aria-label="Grant" onSubmit={save}>
      <h2>{props.editing === null ? 'Add a grant' : 'Edit the grant'}</h2>
      {box('name', 'Name', 20)}
      <label>
        Kind
        <select name="kind" value={form.kind} onChange={(e) => setForm({ ...form, kind: e.currentTarget.value as 'iso' | 'nso' })}>
          <option value="iso">Incentive (ISO)</option>
          <option value="nso">Non-qualified (NSO)</option>
        </select>
      </label>
      {box('shares', 'Shares')}
      {box('strike', 'Strike per share')}
      {box('grantDate', 'Grant date', 11)}
      {box('cliffMonths', 'Cliff months', 4)}
      {box('vestMonths', 'Vesting months', 4)}
      {box('exercised', 'Exercised shares')}
      {box('price', 'Share worth now')}
      <button type="submit">Save grant</button>
      {props.editing !== null ? (
        <button type="button" onClick={props.cancel}>
          Cancel
        </button>
      ) : null}
    </form>
  );
}

export function StockOptionsScreen() {
  const [loaded, reload] = useLoad(() => Promise.all([estateApi.optionsSummary(), estateApi.optionGrants()]), []);
  const [editing, setEditing] = useState<number | null>(null);
  const [form, setForm] = useState<GrantForm>(emptyGrantForm());
  const [written, setWritten] = useState<number>();
  if (loaded === undefined) return <Loading />;
  const [summary, grants] = loaded;
  const afterChange = async () => {
    setEditing(null);
    setForm(emptyGrantForm());
    await reload();
  };
  const edit = (index: number, grant: StoredGrant) => {
    setEditing(index);
    setForm(grantFormOf(grant));
  };
  const remove = async (index: number) => {
    if (await attempt(estateApi.deleteOptionGrant(index))) await afterChange();
  };
  const addToPlan = async () => {
    const count = await attempt(estateApi.addOptionsToPlan());
    if (count !== undefined) setWritten(count);
  };
  const years = [...new Set(summary.grants.flatMap((g) => g.years.map((y) => y.year)))].sort((a, b) => a - b);
  const spreadOf = (year: number) => summary.grants.reduce((sum, g) => sum + (g.years.find((y) => y.year === year)?.spreadCents ?? 0), 0);
  const sharesOf = (year: number) => summary.grants.reduce((sum, g) => sum + (g.years.find((y) => y.year === year)?.shares ?? 0), 0);
  return (
    <div class="stack">
      <GrantEditor editing={editing} form={form} setForm={setForm} saved={() => void afterChange()} cancel={() => void afterChange()} />
      <section class="card" aria-label="Grants">
        <h2>Grants</h2>
        {summary.grants.length === 0 ? (
          <p class="quiet">No grants yet.</p>
        ) : (
          <ListTable
            class="grants"
            heads={['Grant', 'Kind', 'Vested', 'Unvested', 'Exercisable', 'Spread now', 'Next vesting', '']}
            rows={summary.grants}
            row={(g) => (
              <tr key={g.index} class="grant">
                <td class="name">{g.name}</td>
                <td>{g.kind.toUpperCase()}</td>
                <td>{g.vested.toLocaleString('en-US')}</td>
                <td>{g.unvested.toLocaleString('en-US')}</td>
                <td>{g.exercisable.toLocaleString('en-US')}</td>
                <td>
                  <Amount cents={g.exercisableSpreadCents} />
                </td>
                <td>{g.nextVest === null ? '—' : `${g.nextVest} (${g.nextVestShares.toLocaleString('en-US')} shares)`}</td>
                <td>
                  <button type="button" onClick={() => edit(g.index, grants[g.index])}>
                    Edit
                  </button>
                  <button type="button" onClick={() => void remove(g.index)}>
                    Delete
                  </button>
                </td>
              </tr>
            )}
          />
        )}
      </section>
      {years.length > 0 ? (
        <section class="card" aria-label="Vesting by year">
          <h2>Vesting still to come</h2>
          <Chart title="Spread vesting by year" labels={years.map(String)} bars={[{ name: 'Spread', values: years.map(spreadOf), kind: 'income' }]} />
          <ListTable
            class="vesting-years"
            heads={['Year', 'Shares', 'Spread']}
            rows={years}
            row={(year) => (
              <tr key={year}>
                <td>{year}</td>
                <td>{sharesOf(year).toLocaleString('en-US')}</td>
                <td>
                  <Amount cents={spreadOf(year)} />
                </td>
              </tr>
            )}
          />
        </section>
      ) : null}
      {summary.amt ? (
        <section class="card amt-hint" aria-label="Alternative minimum tax">
          <h2>Alternative minimum tax</h2>
          <p>
            With wages of <Amount cents={summary.amt.wagesCents} /> ({summary.amt.filing}), about <Amount cents={summary.amt.freeSpreadCents} /> of
            incentive-option spread can be exercised this year without AMT. Exercising all <Amount cents={summary.amt.isoSpreadCents} /> would add{' '}
            <Amount cents={summary.amt.amtIfAllCents} /> of AMT.
          </p>
        </section>
      ) : null}
      <section class="card" aria-label="Plan">
        <button type="button" onClick={() => void addToPlan()}>
          Add to plan
        </button>
        {written !== undefined ? <p class="written">{written === 1 ? '1 income stream written.' : `${written} income streams written.`}</p> : null}
      </section>
    </div>
  );
}
