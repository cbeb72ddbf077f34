// forms.tsx: what the calculator-style forms share: the filing-status and state choices, a form's answer
// or the command's refusal to show in its place, and the figures of an answer as labelled rows.
import { Fragment } from 'preact';

import { IpcError } from '../lib/ipc';
import type { FilingStatus } from '../api/planning/taxes';
import { filingStatuses, states } from '../lib/planning/taxes';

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

// A state code, typed or picked from the 51 jurisdictions; `list` names the choices' list.
export function StateInput({ list, value, onChange }: { list: string; value: string; onChange: (value: string) => void }) {
  return (
    <>
      <label>
        State
        <input name="state" list={list} size={6} value={value} onInput={(e) => onChange(e.currentTarget.value)} />
      </label>
      <datalist id={list}>
        {states.map(([code, name]) => (
          <option key={code} value={code}>
            {name}
          </option>
        ))}
      </datalist>
    </>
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
