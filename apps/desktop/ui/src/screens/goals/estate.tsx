// estate.tsx: the estate settings (heirs from the children or typed, charity, the heirs' tax
// rate, estate costs, keep-home) and the report of the estate settled in a chosen year between
// the projection's first and last, with what reaches each heir. Names and notes are text.
import { useEffect, useState } from 'preact/hooks';

import * as estateApi from '../../api/goals/estate';
import type { EstateRow, EstateView, HeirRow } from '../../api/goals/estate';
import { Amount, attempt, Loading, useLoad } from '../../components/common';
import { optionalPercent, percentBox } from '../../lib/goals/estate';
import { showError } from '../../lib/errors';
import { formatPercent, parsePercent, type Read } from '../../lib/money';
import { ListTable } from '../../components/list_table';

type HeirForm = { childId?: string; name: string; share: string; relation: string };
type Form = { heirs: HeirForm[]; charity: string; heirRate: string; admin: string; keepHome: boolean };

function formOf(view: EstateView): Form {
  const s = view.settings;
  return {
    heirs: s.heirs.map((h) => ({ childId: h.childId, name: h.name, share: formatPercent(h.shareBp), relation: h.relation })),
    charity: formatPercent(s.charityBp),
    heirRate: percentBox(s.heirRateBp),
    admin: percentBox(s.adminBp),
    keepHome: s.keepHome,
  };
}

function settingsOf(f: Form): Read<EstateRow> {
  const heirs: HeirRow[] = [];
  for (const h of f.heirs) {
    const share = parsePercent(h.share);
    if (!share.ok) return share;
    heirs.push({ ...(h.childId === undefined ? {} : { childId: h.childId }), name: h.name, shareBp: share.value, relation: h.relation });
  }
  const charity = parsePercent(f.charity);
  if (!charity.ok) return charity;
  const heirRate = optionalPercent(f.heirRate);
  if (!heirRate.ok) return heirRate;
  const admin = optionalPercent(f.admin);
  if (!admin.ok) return admin;
  const row: EstateRow = { heirs, charityBp: charity.value, keepHome: f.keepHome };
  if (heirRate.value !== undefined) row.heirRateBp = heirRate.value;
  if (admin.value !== undefined) row.adminBp = admin.value;
  return { ok: true, value: row };
}

function Settings({ view, saved }: { view: EstateView; saved: () => void }) {
  const [form, setForm] = useState<Form>(() => formOf(view));
  useEffect(() => setForm(formOf(view)), [view]);
  const setHeir = (i: number, change: Partial<HeirForm>) => setForm({ ...form, heirs: form.heirs.map((h, j) => (j === i ? { ...h, ...change } : h)) });
  const save = async (event: Event) => {
    event.preventDefault();
    const read = settingsOf(form);
    if (!read.ok) return showError(read.error);
    if ((await attempt(estateApi.saveEstate(read.value))) !== undefined) saved();
  };
  return (
    <form class="card estate-settings" aria-label="Estate settings" onSubmit={save}>
      <h2>Settings</h2>
      {view.heirsFromFamily ? <p class="quiet">The heirs are the children, in even shares, until you name them.</p> : null}
      {form.heirs.map((h, i) => (
        <div class="form-row heir" key={i}>
          <label>
            Heir
            <input name={`heir-${i}-name`} value={h.name} disabled={h.childId !== undefined} onInput={(e) => setHeir(i, { name: e.currentTarget.value })} />
          </label>
          <label>
            Share %
            <input name={`heir-${i}-share`} size={6} value={h.share} onInput={(e) => setHeir(i, { share: e.currentTarget.value })} />
          </label>
          <label>
            Relation
            <select name={`heir-${i}-relation`} value={h.relation} onChange={(e) => setHeir(i, { relation: e.currentTarget.value })}>
              <option value="child">Child</option>
              <option value="grandchild">Grandchild</option>
              <option value="other">Someone else</option>
            </select>
          </label>
          <button type="button" onClick={() => setForm({ ...form, heirs: form.heirs.filter((_, j) => j !== i) })}>
            Remove
          </button>
        </div>
      ))}
      <div class="form-row">
        {view.children
          .filter((c) => !form.heirs.some((h) => h.childId === c.id))
          .map((c) => (
            <button
              key={c.id}
              type="button"
              onClick={() => setForm({ ...form, heirs: [...form.heirs, { childId: c.id, name: c.name, share: '0', relation: c.relation }] })}
            >
              Add {c.name}
            </button>
          ))}
        <button type="button" onClick={() => setForm({ ...form, heirs: [...form.heirs, { name: '', share: '0', relation: 'other' }] })}>
          Add an heir
        </button>
      </div>
      <div class="form-row">
        <label>
          To charity %
          <input name="charity" size={6} value={form.charity} onInput={(e) => setForm({ ...form, charity: e.currentTarget.value })} />
        </label>
        <label>
          Heirs' tax rate %
          <input name="heirRate" size={6} placeholder="24" value={form.heirRate} onInput={(e) => setForm({ ...form, heirRate: e.currentTarget.value })} />
        </label>
        <label>
          Estate costs %
          <input name="admin" size={6} placeholder="2" value={form.admin} onInput={(e) => setForm({ ...form, admin: e.currentTarget.value })} />
        </label>
        <label>
          <input type="checkbox" name="keepHome" checked={form.keepHome} onChange={(e) => setForm({ ...form, keepHome: e.currentTarget.checked })} />
          The heirs keep the home
        </label>
        <button type="submit">Save settings</button>
      </div>
    </form>
  );
}

function Report({ view }: { view: EstateView }) {
  const r = view.report;
  const lines: [string, number][] = [
    ['Estate before costs', r.grossCents],
    ['Debts', r.debtsCents],
    ['Selling costs', r.sellingCents],
    ['Final income-tax return', r.finalReturnCents],
    ['Estate costs', r.adminCents],
    ['To charity', r.charityCents],
    ['Federal estate tax', r.federalTaxCents],
    ['State estate tax', r.stateTaxCents],
    ['Inheritance tax', r.inheritanceTaxCents],
    ["Heirs' income tax", r.heirIncomeTaxCents],
    ['Reaches the heirs', r.netLegacyCents],
  ];
  return (
    <section class="card estate-report" aria-label="Estate report">
      <h2>
        Settled in {view.year} (age {view.age})
      </h2>
      {view.firstDeath ? (
        <p class="quiet">
          In this plan {view.firstDeath.who} dies in {view.firstDeath.year}; {view.firstDeath.survivor} survives.
        </p>
      ) : null}
      <ListTable
        class="facts"
        rows={lines}
        row={([label, cents]) => (
          <tr key={label}>
            <th>{label}</th>
            <td>
              <Amount cents={cents} />
            </td>
          </tr>
        )}
      />
      <ListTable
        class="heirs"
        heads={['Heir', 'Share', 'Inherited', 'Taxes', 'Net']}
        rows={r.heirs}
        row={(h, i) => (
          <tr key={i} class="heir-result">
            <td class="name">{h.name}</td>
            <td>{formatPercent(h.shareBp)}%</td>
            <td>
              <Amount cents={h.inheritedCents} />
            </td>
            <td>
              <Amount cents={h.inheritanceTaxCents + h.incomeTaxCents} />
            </td>
            <td>
              <Amount cents={h.netCents} />
            </td>
          </tr>
        )}
      />
      {r.notes.length > 0 ? (
        <ul class="notes">
          {r.notes.map((n, i) => (
            <li key={i}>{n}</li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}

export function EstateScreen() {
  const [year, setYear] = useState<number | null>(null);
  const [view, reload] = useLoad(() => estateApi.estateReport(year), [year]);
  if (view === undefined) return <Loading />;
  return (
    <div class="stack">
      <Settings view={view} saved={() => void reload()} />
      <div class="card form-row">
        <label>
          Year
          <input
            name="year"
            type="number"
            min={view.firstYear}
            max={view.lastYear}
            value={view.year}
            onChange={(e) => setYear(Math.trunc(Number(e.currentTarget.value)) || null)}
          />
        </label>
        <span class="quiet">
          {view.firstYear} to {view.lastYear}
        </span>
      </div>
      <Report view={view} />
    </div>
  );
}
