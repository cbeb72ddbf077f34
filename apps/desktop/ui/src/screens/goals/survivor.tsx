// survivor.tsx: the survivor settings, with the defaults marked as assumed (a blank box keeps the
// default), and the three cases side by side: both partners living and each partner dying, with
// the chance, the year the money runs out, what is left, the survivor's year after the death and
// the insurance needed; each case's median balance drawn as a line. Names are shown as text.
import type { ComponentChild } from 'preact';
import { useEffect, useState } from 'preact/hooks';

import * as estateApi from '../../api/goals/estate';
import type { SurvivorOutlook, SurvivorRow } from '../../api/goals/estate';
import { attempt, Amount, Loading, useLoad } from '../../components/common';
import { LinesChart } from '../../components/lines_chart';
import { optionalPercent, percentBox } from '../../lib/goals/estate';
import { showError } from '../../lib/errors';
import { centsForInput, parseAmount, type Read } from '../../lib/money';
import { percent } from '../../lib/planning/plan';
import { ListTable } from '../../components/list_table';

type Form = { on: boolean; person: number; deathAge: string; spending: string; pension: string; final: string; insurance: string };

function formOf(o: SurvivorOutlook): Form {
  const assumed = (key: string) => o.assumed.includes(key);
  const s = o.settings;
  return {
    on: s.on === true,
    person: s.person,
    deathAge: assumed('deathAge') ? '' : String(s.deathAge ?? ''),
    spending: assumed('spendingBp') ? '' : percentBox(s.spendingBp),
    pension: assumed('pensionBp') ? '' : percentBox(s.pensionBp),
    final: assumed('finalCents') || s.finalCents === undefined ? '' : centsForInput(s.finalCents),
    insurance: s.insuranceCents ? centsForInput(s.insuranceCents) : '',
  };
}

function rowOf(f: Form): Read<SurvivorRow> {
  const row: SurvivorRow = { on: f.on, person: f.person };
  if (f.deathAge.trim() !== '') {
    if (!/^\d+$/.test(f.deathAge.trim())) return { ok: false, error: 'Enter an age at death between 18 and 120.' };
    row.deathAge = Number(f.deathAge.trim());
  }
  const spending = optionalPercent(f.spending);
  if (!spending.ok) return spending;
  row.spendingBp = spending.value;
  const pension = optionalPercent(f.pension);
  if (!pension.ok) return pension;
  row.pensionBp = pension.value;
  if (f.final.trim() !== '') {
    const final = parseAmount(f.final);
    if (!final.ok) return final;
    row.finalCents = final.value;
  }
  if (f.insurance.trim() !== '') {
    const insurance = parseAmount(f.insurance);
    if (!insurance.ok) return insurance;
    row.insuranceCents = insurance.value;
  }
  return { ok: true, value: row };
}

const defaults: Record<string, string> = { deathAge: '85', spendingBp: '70%', pensionBp: '50%', finalCents: '$15,000.00' };

export function SurvivorScreen() {
  const [loaded] = useLoad(() => estateApi.survivorOutlook(), []);
  const [outlook, setOutlook] = useState<SurvivorOutlook>();
  const [form, setForm] = useState<Form>();
  useEffect(() => {
    if (loaded) {
      setOutlook(loaded);
      setForm(formOf(loaded));
    }
  }, [loaded]);
  if (outlook === undefined || form === undefined) return <Loading />;
  const shown = (next: SurvivorOutlook | undefined) => {
    if (!next) return;
    setOutlook(next);
    setForm(formOf(next));
  };
  const save = async (event: Event) => {
    event.preventDefault();
    const row = rowOf(form);
    if (!row.ok) return showError(row.error);
    shown(await attempt(estateApi.saveSurvivor(row.value)));
  };
  const box = (key: keyof Form, setting: string, label: string) => (
    <label>
      {label}
      {outlook.assumed.includes(setting) ? <span class="assumed"> (assumed)</span> : null}
      <input
        name={key}
        size={10}
        placeholder={defaults[setting]}
        value={form[key] as string}
        onInput={(e) => setForm({ ...form, [key]: e.currentTarget.value })}
      />
    </label>
  );
  const cases = outlook.cases;
  const rows: [string, (c: (typeof cases)[number]) => ComponentChild][] = [
    ['Chance the money lasts', (c) => percent(c.successRate)],
    ['Money runs out', (c) => (c.depletedYear === null ? 'Never' : String(c.depletedYear))],
    ['Left at the end (median)', (c) => <Amount cents={c.finalCents} />],
    ['Social Security the year after', (c) => <Amount cents={c.socialSecurityAfterCents} />],
    ['Spending the year after', (c) => <Amount cents={c.spendingAfterCents} />],
    ['Taxes the year after', (c) => <Amount cents={c.taxesAfterCents} />],
    ['Filing status after', (c) => c.filingAfter],
    ['Life insurance needed', (c) => <Amount cents={c.insuranceNeededCents} />],
  ];
  const years = cases[0]?.years.map((y) => String(y.year)) ?? [];
  return (
    <div class="stack">
      <form class="card form-row survivor-settings" aria-label="Survivor settings" onSubmit={save}>
        <h2>Settings</h2>
        {outlook.assumedPartner ? <p class="quiet">A partner is assumed for the outlook.</p> : null}
        <label>
          Who dies
          <select name="person" value={form.person} onChange={(e) => setForm({ ...form, person: Number(e.currentTarget.value) })}>
            {outlook.partners.map((name, i) => (
              <option key={i} value={i}>
                {name}
              </option>
            ))}
          </select>
        </label>
        {box('deathAge', 'deathAge', 'Age at death')}
        {box('spending', 'spendingBp', "Survivor's spending share")}
        {box('pension', 'pensionBp', 'Pension that continues')}
        {box('final', 'finalCents', 'Final expenses')}
        <label>
          Life insurance
          <input name="insurance" size={10} value={form.insurance} onInput={(e) => setForm({ ...form, insurance: e.currentTarget.value })} />
        </label>
        <label>
          <input type="checkbox" name="on" checked={form.on} onChange={(e) => setForm({ ...form, on: e.currentTarget.checked })} />
          Include the death in the plan
        </label>
        <button type="submit">Save</button>
        <button type="button" onClick={async () => shown(await attempt(estateApi.saveSurvivor(null)))}>
          Clear settings
        </button>
      </form>
      <section class="card" aria-label="Survivor cases">
        <ListTable
          class="survivor-cases"
          heads={[
            '',
            ...cases.map((c) => (
              <th key={c.key} class="survivor-case" data-case={c.key}>
                {c.label}
              </th>
            )),
          ]}
          rows={rows}
          row={([label, cell]) => (
            <tr key={label}>
              <th>{label}</th>
              {cases.map((c) => (
                <td key={c.key}>{cell(c)}</td>
              ))}
            </tr>
          )}
        />
        <LinesChart
          title="Median balance by year"
          labels={years}
          lines={cases.map((c, i) => ({ name: c.label, values: c.years.map((y) => y.balanceCents), kind: `survivor-${i}` }))}
        />
      </section>
    </div>
  );
}
