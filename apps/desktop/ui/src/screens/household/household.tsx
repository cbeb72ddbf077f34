// household.tsx: the household editor of the Retirement page: the people, their income, the four
// savings balances, spending, children, the home and its mortgage, and healthcare. Until a
// household is saved the example stands in, under a banner. The program's check answers with one
// sentence, shown as it comes; while editing, the chance of success comes from a preview run.
import { useEffect, useState } from 'preact/hooks';

import * as api from '../../api/household/household';
import * as plansApi from '../../api/planning/plans';
import type { Household } from '../../api/household/household';
import { Loading, useNewest } from '../../components/common';
import {
  childForm,
  formOf,
  homeForm,
  householdOf,
  personForm,
  streamForm,
  streamKinds,
  wageKind,
  type HouseholdForm,
} from '../../lib/household/household';
import { IpcError } from '../../lib/ipc';
import { centsForInput } from '../../lib/money';
import { kPlanRuns, percent } from '../../lib/planning/plan';
import type { FilingStatus } from '../../api/planning/taxes';
import { FilingSelect, StateSelect } from '../../components/forms';
import { ItemPlans, useItemMarks } from '../../components/item_plans';

function message(error: unknown): string {
  return error instanceof IpcError ? error.message : String(error);
}

// `hint`: a line under the box's name telling what to enter; it describes the box without
// becoming part of its name.
function Box(props: {
  label: string;
  name: string;
  value: string;
  set: (v: string) => void;
  money?: boolean;
  size?: number;
  hint?: string;
  // A name the person gives, which needs more room than a number.
  wide?: boolean;
}) {
  const hint = props.hint === undefined ? undefined : `${props.name}-hint`;
  return (
    <label>
      {props.label}
      {hint === undefined ? null : (
        <small class="quiet field-hint" id={hint}>
          {props.hint}
        </small>
      )}
      <input
        name={props.name}
        class={props.money ? 'amount-input' : props.wide ? 'name-input' : undefined}
        inputMode={props.money ? 'decimal' : undefined}
        size={props.size}
        value={props.value}
        aria-label={hint === undefined ? undefined : props.label}
        aria-describedby={hint}
        onInput={(e) => props.set(e.currentTarget.value)}
      />
    </label>
  );
}

function Editor(props: { stored: Household; saved: boolean; notice?: string; storedAgain: () => void; version: number }) {
  const { stored, saved } = props;
  const marks = useItemMarks(props.version);
  const [form, setForm] = useState<HouseholdForm>(() => formOf(stored));
  const [refusal, setRefusal] = useState<string>();
  const [chance, setChance] = useState<string>();
  const preview = useNewest();
  const update = (change: (f: HouseholdForm) => void) => {
    const next = structuredClone(form);
    change(next);
    setForm(next);
  };

  // The chance of success of the household as edited, a moment after the last keystroke.
  useEffect(() => {
    preview.drop();
    const timer = setTimeout(() => {
      const read = householdOf(stored, form);
      if (!read.ok) return setChance(undefined);
      preview.ask(api.previewHousehold(read.value, kPlanRuns)).then(
        (result) => setChance(percent(result.successRate)),
        () => setChance(undefined),
      );
    }, 600);
    return () => clearTimeout(timer);
  }, [form]);

  const save = async (event: Event) => {
    event.preventDefault();
    const read = householdOf(stored, form);
    if (!read.ok) return setRefusal(read.error);
    try {
      await api.saveHousehold(read.value);
      setRefusal(undefined);
      props.storedAgain();
    } catch (error) {
      setRefusal(message(error));
    }
  };

  // The getting-started interview: the books' balances per pot and their yearly spending fill
  // the form; the chance below previews it, and nothing is kept until it is saved.
  const [filled, setFilled] = useState<string>();
  const fillFromBooks = async () => {
    try {
      const p = await plansApi.interviewPrefill();
      update((f) => {
        f.cash = centsForInput(p.cashCents);
        f.taxable = centsForInput(p.taxableCents);
        f.traditional = centsForInput(p.traditionalCents);
        f.roth = centsForInput(p.rothCents);
        if (p.spendingCents !== null) f.spending = centsForInput(Math.max(p.spendingCents, 0));
      });
      setFilled(
        `Filled in from ${p.accounts.length} accounts` +
          (p.spendingCents === null ? '; no statements yet for spending.' : ` and ${p.spendingMonths} months of statements.`) +
          ' Check them, then save.',
      );
    } catch (error) {
      setRefusal(message(error));
    }
  };

  return (
    <form class="stack household-editor" onSubmit={save} aria-label="Household">
      {saved ? null : (
        <p class="banner example-banner" role="status">
          This is an example household. Change it to yours and save.
        </p>
      )}
      <section class="card" aria-label="People">
        <h2>People</h2>
        {form.people.map((p, i) => (
          <div class="form-row person" key={i} data-person={i}>
            <Box label="Name" name={`person-${i}-name`} value={p.name} set={(v) => update((f) => (f.people[i].name = v))} />
            <Box
              label="Birth date"
              name={`person-${i}-birth`}
              size={11}
              value={p.birthDate}
              set={(v) => update((f) => (f.people[i].birthDate = v))}
            />
            <Box
              label="Retirement age"
              name={`person-${i}-retire`}
              size={4}
              hint="Already retired? Enter your age today."
              value={p.retireAge}
              set={(v) => update((f) => (f.people[i].retireAge = v))}
            />
            <Box
              label="Social Security a year"
              name={`person-${i}-ss`}
              money
              value={p.socialSecurity}
              set={(v) => update((f) => (f.people[i].socialSecurity = v))}
            />
            {form.people.length > 1 ? (
              <button type="button" onClick={() => update((f) => f.people.splice(i, 1))}>
                Remove
              </button>
            ) : null}
          </div>
        ))}
        {form.people.length < 4 ? (
          <button type="button" onClick={() => update((f) => f.people.push(personForm()))}>
            Add a person
          </button>
        ) : null}
        <div class="form-row">
          <FilingSelect value={form.filing as FilingStatus} onChange={(v) => update((f) => (f.filing = v))} />
          <StateSelect value={form.state} onChange={(v) => update((f) => (f.state = v))} />
        </div>
      </section>

      <section class="card" aria-label="Income">
        <h2>Income</h2>
        {form.streams.map((s, i) => (
          <div class="form-row stream" key={i}>
            <Box label="Income" name={`stream-${i}-label`} wide value={s.label} set={(v) => update((f) => (f.streams[i].label = v))} />
            <label>
              Whose
              <select name={`stream-${i}-person`} value={s.person} onChange={(e) => update((f) => (f.streams[i].person = e.currentTarget.value))}>
                {form.people.map((p, j) => (
                  <option key={j} value={String(j)}>
                    {p.name.trim() === '' ? `Person ${j + 1}` : p.name}
                  </option>
                ))}
              </select>
            </label>
            <Box label="Amount a year" name={`stream-${i}-amount`} money value={s.annual} set={(v) => update((f) => (f.streams[i].annual = v))} />
            <label>
              Kind of income
              <select name={`stream-${i}-kind`} value={s.kind} onChange={(e) => update((f) => (f.streams[i].kind = e.currentTarget.value))}>
                {streamKinds.map((k) => (
                  <option key={k.kind} value={k.kind}>
                    {k.label}
                  </option>
                ))}
                {/* A kind the program does not know stays on show until another is picked. */}
                {streamKinds.some((k) => k.kind === s.kind) ? null : <option value={s.kind}>{s.kind}</option>}
              </select>
            </label>
            {/* Saving from pay is for wages alone: a pension or other income shows none, and an
                amount stored with it is kept, unused. */}
            {wageKind(s.kind) ? (
              <Box
                label="Pre-tax saving a year"
                name={`stream-${i}-saving`}
                money
                value={s.contribution}
                set={(v) => update((f) => (f.streams[i].contribution = v))}
              />
            ) : null}
            <button type="button" onClick={() => update((f) => f.streams.splice(i, 1))}>
              Remove
            </button>
            <ItemPlans
              list="streams"
              id={s.row.id}
              viewed={marks.viewed}
              mark={s.row.id ? marks.states.streams[s.row.id] : undefined}
              onChange={props.storedAgain}
            />
          </div>
        ))}
        <button type="button" onClick={() => update((f) => f.streams.push(streamForm()))}>
          Add income
        </button>
      </section>

      <section class="card" aria-label="Savings and spending">
        <h2>Savings and spending</h2>
        <p>
          <button type="button" onClick={() => void fillFromBooks()}>
            Fill in from your books
          </button>
          {filled !== undefined && <span class="quiet prefill-said"> {filled}</span>}
        </p>
        <div class="form-row">
          <Box label="Cash" name="cash" money value={form.cash} set={(v) => update((f) => (f.cash = v))} />
          <Box label="Taxable investments" name="taxable" money value={form.taxable} set={(v) => update((f) => (f.taxable = v))} />
          <Box
            label="Traditional IRA and 401(k)"
            name="traditional"
            money
            value={form.traditional}
            set={(v) => update((f) => (f.traditional = v))}
          />
          <Box label="Roth" name="roth" money value={form.roth} set={(v) => update((f) => (f.roth = v))} />
          <Box label="Spending per year" name="spending" money value={form.spending} set={(v) => update((f) => (f.spending = v))} />
        </div>
      </section>

      <section class="card" aria-label="Children">
        <h2>Children</h2>
        {form.children.map((c, i) => (
          <div class="form-row child" key={i}>
            <Box label="Child's name" name={`child-${i}-name`} value={c.name} set={(v) => update((f) => (f.children[i].name = v))} />
            <Box label="Birth year" name={`child-${i}-year`} size={5} value={c.birthYear} set={(v) => update((f) => (f.children[i].birthYear = v))} />
            <Box label="Childcare a year" name={`child-${i}-care`} money value={c.childcare} set={(v) => update((f) => (f.children[i].childcare = v))} />
            <Box label="College a year" name={`child-${i}-college`} money value={c.college} set={(v) => update((f) => (f.children[i].college = v))} />
            <ItemPlans
              list="children"
              id={c.row.id}
              viewed={marks.viewed}
              mark={c.row.id ? marks.states.children[c.row.id] : undefined}
              onChange={props.storedAgain}
            />
            <button type="button" onClick={() => update((f) => f.children.splice(i, 1))}>
              Remove
            </button>
          </div>
        ))}
        <button type="button" onClick={() => update((f) => f.children.push(childForm()))}>
          Add a child
        </button>
      </section>

      <section class="card" aria-label="Home">
        <h2>Home</h2>
        {form.home === null ? (
          <button type="button" onClick={() => update((f) => (f.home = homeForm()))}>
            Add a home
          </button>
        ) : (
          <div class="form-row">
            <Box label="Home value" name="home-value" money value={form.home.value} set={(v) => update((f) => (f.home!.value = v))} />
            <Box label="Price paid" name="home-basis" money value={form.home.basis} set={(v) => update((f) => (f.home!.basis = v))} />
            <Box label="Mortgage balance" name="home-mortgage" money value={form.home.mortgage} set={(v) => update((f) => (f.home!.mortgage = v))} />
            <Box label="Mortgage rate (%)" name="home-rate" size={5} value={form.home.rate} set={(v) => update((f) => (f.home!.rate = v))} />
            <Box
              label="Years left on the mortgage"
              name="home-years"
              size={4}
              value={form.home.yearsLeft}
              set={(v) => update((f) => (f.home!.yearsLeft = v))}
            />
            <Box label="Rent after selling" name="home-rent" money value={form.home.rentAfter} set={(v) => update((f) => (f.home!.rentAfter = v))} />
            <button type="button" onClick={() => update((f) => (f.home = null))}>
              Remove the home
            </button>
          </div>
        )}
      </section>

      <section class="card" aria-label="Healthcare">
        <h2>Healthcare</h2>
        <label class="check">
          <input type="checkbox" name="health" checked={form.health} onChange={(e) => update((f) => (f.health = e.currentTarget.checked))} />
          Include healthcare estimates
        </label>
      </section>

      <div class="form-row">
        <button type="submit">Save the household</button>
        {chance !== undefined ? (
          <span class="quiet preview-chance">
            Chance of success: <strong class="num">{chance}</strong>
          </span>
        ) : null}
      </div>
      {refusal !== undefined ? <p class="quiet refusal household-refusal">{refusal}</p> : null}
      {props.notice !== undefined ? <p class="quiet household-notice">{props.notice}</p> : null}
    </form>
  );
}

export function HouseholdEditor() {
  const [state, setState] = useState<{ stored: Household; saved: boolean; version: number; notice?: string }>();
  const [refusal, setRefusal] = useState<string>();
  // The stored household again after a save, so the editor shows the stored form (ids, state).
  const { ask } = useNewest();
  const load = (notice?: string) =>
    ask(Promise.all([api.household(), api.householdIsSaved()])).then(
      ([stored, saved]) => {
        setState((before) => ({ stored, saved, version: (before?.version ?? 0) + 1, notice }));
        setRefusal(undefined);
      },
      (error) => setRefusal(message(error)),
    );
  useEffect(() => {
    void load();
  }, []);
  if (refusal !== undefined) return <p class="quiet refusal household-refusal">{refusal}</p>;
  if (!state) return <Loading />;
  return (
    <Editor
      key={state.version}
      stored={state.stored}
      saved={state.saved}
      notice={state.notice}
      version={state.version}
      storedAgain={() => void load('Saved.')}
    />
  );
}
