// common.tsx: small pieces every screen uses: loading a command's answer, running a change and
// showing its refusal, and amounts in the program's money form.
import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useState } from 'preact/hooks';

import { showError } from '../errors';
import { IpcError } from '../ipc';
import { formatCents, type Cents } from '../money';

// Runs a command; a refusal goes to the error display and gives undefined.
export async function attempt<T>(work: Promise<T>): Promise<T | undefined> {
  try {
    return await work;
  } catch (error) {
    showError(error instanceof IpcError ? error.message : String(error));
    return undefined;
  }
}

// The answer of `load`, fetched again whenever `deps` change or `reload` is called; undefined
// until the first answer. A refusal goes to the error display, or with `inline` is handed back
// as the third value for the screen to show in place.
export function useLoad<T>(
  load: () => Promise<T>,
  deps: unknown[],
  inline = false,
): [T | undefined, () => Promise<void>, string | undefined] {
  const [value, setValue] = useState<T | undefined>(undefined);
  const [refusal, setRefusal] = useState<string | undefined>(undefined);
  const reload = useCallback(async () => {
    try {
      setValue(await load());
      setRefusal(undefined);
    } catch (error) {
      const message = error instanceof IpcError ? error.message : String(error);
      if (inline) {
        setValue(undefined);
        setRefusal(message);
      } else {
        showError(message);
      }
    }
  }, deps);
  useEffect(() => {
    void reload();
  }, [reload]);
  return [value, reload, refusal];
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
    <table class="grid">
      <thead>
        <tr>
          <th>Day</th>
          <th>Payee</th>
          <th>Account</th>
          <th class="num">Amount</th>
          {props.heads.map((head, index) => (
            <th key={index}>{head}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {props.rows.map((row) => {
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
        })}
      </tbody>
    </table>
  );
}
