// common.tsx: small pieces every screen uses: loading a command's answer, running a change and
// showing its refusal, amounts in the program's money form, and the side of a side-aware view.
import type { ComponentChildren, JSX } from 'preact';
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

import { businessEnabled } from '../api/business/business';
import { isDay } from '../lib/dates';
import { showError } from '../lib/errors';
import { IpcError } from '../lib/ipc';
import { formatCents, type Cents } from '../lib/money';
import { newestOnly, type Slot } from '../lib/newest';
import { ListTable, num } from './list_table';

// Runs a command; a refusal goes to the error display and gives undefined.
export async function attempt<T>(work: Promise<T>): Promise<T | undefined> {
  try {
    return await work;
  } catch (error) {
    showError(error instanceof IpcError ? error.message : String(error));
    return undefined;
  }
}

// A box that shows the click at once while `save` stores it, then `checked`, the stored state,
// again: what the books now hold once `save` has read it back, or the state before when the
// change was refused (`save` shows the refusal).
export function SavingBox({
  checked,
  save,
  ...box
}: { checked: boolean; save: (on: boolean) => Promise<unknown>; name?: string; 'aria-label'?: string }) {
  const [asked, setAsked] = useState<boolean | null>(null);
  const flip = async (on: boolean) => {
    setAsked(on);
    try {
      await save(on);
    } finally {
      setAsked(null);
    }
  };
  return <input {...box} type="checkbox" checked={asked ?? checked} disabled={asked !== null} onChange={(e) => void flip(e.currentTarget.checked)} />;
}

// A slot for this component's asks (see newestOnly), closed when the component goes away.
export function useNewest(): Slot {
  const slot = useRef<Slot | null>(null);
  slot.current ??= newestOnly();
  const mine = slot.current;
  useEffect(() => () => mine.close(), []);
  return mine;
}

// The answer of `load`, fetched again whenever `deps` change or `reload` is called; undefined
// until the first answer. Only the newest request's answer is taken: one that arrives late, after
// `deps` changed again or the component went away, is dropped. A refusal goes to the error
// display, or with `inline` is handed back as the third value for the screen to show in place.
export function useLoad<T>(
  load: () => Promise<T>,
  deps: unknown[],
  inline = false,
): [T | undefined, () => Promise<void>, string | undefined, boolean] {
  const [value, setValue] = useState<T | undefined>(undefined);
  const [refusal, setRefusal] = useState<string | undefined>(undefined);
  // Whether the newest request is still out, or not yet sent for what `deps` now ask: then the
  // value shown answers something else.
  const [pending, setPending] = useState(true);
  const answered = useRef<unknown[] | null>(null);
  const slot = useNewest();
  const reload = useCallback(async () => {
    setPending(true);
    await slot.answer(
      load(),
      (answer) => {
        answered.current = deps;
        setValue(answer);
        setRefusal(undefined);
        setPending(false);
      },
      (error) => {
        const message = error instanceof IpcError ? error.message : String(error);
        if (inline) {
          setValue(undefined);
          setRefusal(message);
        } else {
          showError(message);
        }
        setPending(false);
      },
    );
  }, deps);
  useEffect(() => {
    void reload();
  }, [reload]);
  const current = answered.current !== null && answered.current.length === deps.length && answered.current.every((d, i) => Object.is(d, deps[i]));
  return [value, reload, refusal, pending || !current];
}

export function Amount({ cents }: { cents: Cents }) {
  return <span class={cents < 0 ? 'amount out' : 'amount'}>{formatCents(cents)}</span>;
}

export function Loading() {
  return <p class="quiet">Loading…</p>;
}

export type LineFacts = { id: number; day: string; payee: string; account: string; cents: Cents };

// Ledger lines as a table: day, payee, account and amount, then the caller's own columns.
export function LineTable<T>(props: {
  rows: T[];
  facts: (row: T) => LineFacts;
  heads: string[];
  cells: (row: T) => ComponentChildren;
}) {
  return (
    <ListTable
      class="grid"
      heads={['Day', 'Payee', 'Account', num('Amount'), ...props.heads]}
      rows={props.rows}
      row={(row) => {
        const line = props.facts(row);
        return (
          <tr key={line.id}>
            <td>{line.day}</td>
            <td class="payee">{line.payee}</td>
            <td>{line.account}</td>
            <td class="num">
              <Amount cents={line.cents} />
            </td>
            {props.cells(row)}
          </tr>
        );
      }}
    />
  );
}

// Days are typed as the program shows them everywhere, "2026-10-05".
export function DayText(props: JSX.InputHTMLAttributes<HTMLInputElement>) {
  return <input type="text" inputMode="numeric" placeholder="YYYY-MM-DD" maxLength={10} class="day-input" {...props} />;
}

export const dayRefusal = 'Enter a day like 2026-10-05.';

// A day of a filter: taken when the person leaves the field or presses Enter, and only when it
// reads as a day; otherwise the field goes back to the day in use.
export function DayFilter({ name, label, value, set }: { name: string; label: string; value: string; set: (day: string) => void }) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);
  const commit = () => {
    const typed = text.trim();
    if (typed === value) return;
    if (!isDay(typed)) {
      showError(dayRefusal);
      setText(value);
      return;
    }
    set(typed);
  };
  return (
    <label>
      {label}
      <DayText name={name} value={text} onInput={(e) => setText(e.currentTarget.value)} onChange={commit} />
    </label>
  );
}

// Categories with their amounts, one row each.
export function CategoryAmounts({ label, rows }: { label: string; rows: { category: string; cents: Cents }[] }) {
  return (
    <ListTable
      class="grid category-amounts"
      label={label}
      rows={rows}
      row={(row) => (
        <tr key={row.category} data-total={row.category}>
          <td>{row.category}</td>
          <td class="num">
            <Amount cents={row.cents} />
          </td>
        </tr>
      )}
    />
  );
}

// The side of a side-aware view: both, personal or business; shown only while the business side
// is on (the books ignore the side otherwise).
export function SideSelect({ value, onChange }: { value: string; onChange: (side: string) => void }) {
  const [sided] = useLoad(businessEnabled, []);
  if (!sided) return null;
  return (
    <label>
      Side
      <select name="side" value={value} onChange={(e) => onChange(e.currentTarget.value)}>
        <option value="">Both sides</option>
        <option value="personal">Personal</option>
        <option value="business">Business</option>
      </select>
    </label>
  );
}
