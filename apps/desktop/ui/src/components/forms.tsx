// forms.tsx: what the calculator-style forms share: the filing-status and state choices, a form's answer
// or the command's refusal to show in its place, and the figures of an answer as labelled rows.
import { Fragment } from 'preact';
import { useState } from 'preact/hooks';

import { IpcError } from '../lib/ipc';
import type { FilingStatus } from '../api/planning/taxes';
import { filingStatuses, states } from '../lib/planning/taxes';
import { useNewest } from './common';

export function FilingSelect({ value, onChange }: { value: FilingStatus; onChange: (value: FilingStatus) => void }) {
  return (
    <label>
      Filing status
      <select name="filing" value={value} onChange={(e) => onChange(e.currentTarget.value as FilingStatus)}>
        {filingStatuses.map((status) => (
          <option key={status.value} value={status.value}>
            {status.label}
          </option>
        ))}
      </select>
    </label>
  );
}

// A state picked by name from the 51 jurisdictions; the value is its code. A code the list does
// not hold (a household saved elsewhere) stays shown as it is until another is picked.
export function StateSelect({ value, onChange }: { value: string; onChange: (value: string) => void }) {
  const known = states.some(([code]) => code === value);
  return (
    <label>
      State
      <select name="state" value={value} onChange={(e) => onChange(e.currentTarget.value)}>
        {value === '' ? <option value="">Choose a state</option> : null}
        {value !== '' && !known ? <option value={value}>{value}</option> : null}
        {states.map(([code, name]) => (
          <option key={code} value={code}>
            {name}
          </option>
        ))}
      </select>
    </label>
  );
}

export type Shown<T> = { value?: T; refusal?: string };

// The command's answer, or its message to show unchanged.
export async function outcome<T>(work: () => Promise<T>): Promise<Shown<T>> {
  try {
    return { value: await work() };
  } catch (error) {
    return { refusal: error instanceof IpcError ? error.message : String(error) };
  }
}

// What a form shows, set by `show` from the boxes' own refusal or from a command's outcome once it
// comes. Pressed again before that came, only the newest press is shown.
export function useShown<T>() {
  const [shown, setShown] = useState<Shown<T>>({});
  const slot = useNewest();
  const show = (next: Shown<T> | Promise<Shown<T>>): Promise<void> => {
    if (next instanceof Promise) return slot.answer(next, setShown, () => undefined);
    slot.drop();
    setShown(next);
    return Promise.resolve();
  };
  return [shown, show] as const;
}

// Rows of (label, key, shown text); each figure carries the class `{prefix}-{key}`.
export function Facts({ prefix, rows }: { prefix: string; rows: [string, string, string][] }) {
  return (
    <dl class={`facts ${prefix}-figures`}>
      {rows.map(([label, key, shown]) => (
        <Fragment key={key}>
          <dt>{label}</dt>
          <dd class={`num ${prefix}-${key}`}>{shown}</dd>
        </Fragment>
      ))}
    </dl>
  );
}
