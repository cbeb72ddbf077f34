// result.tsx: one command's answer shown in place: the hook that runs the command and keeps its
// answer, its refusal and whether it runs, and the block that shows the refusal, then the answer.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';

import { IpcError } from '../lib/ipc';
import type { Read } from '../lib/money';

export type Asked<T> = { answer: T | undefined; refusal: string | undefined; busy: boolean };

// With `keep`, a refusal leaves the last answer in view (a section asked again with other boxes);
// without it the refusal takes the answer's place.
export function useAsk<T>(keep = true) {
  const [answer, setAnswer] = useState<T>();
  const [refusal, setRefusal] = useState<string>();
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<T>): Promise<T | undefined> => {
    setBusy(true);
    try {
      const value = await work();
      setAnswer(value);
      setRefusal(undefined);
      return value;
    } catch (error) {
      if (!keep) setAnswer(undefined);
      setRefusal(error instanceof IpcError ? error.message : String(error));
      return undefined;
    } finally {
      setBusy(false);
    }
  };
  // The same with the boxes read first: a box that does not read is refused and nothing runs.
  const ask = async (work: () => Read<Promise<T>>): Promise<T | undefined> => {
    const started = work();
    if (started.ok) return run(() => started.value);
    setRefusal(started.error);
    return undefined;
  };
  return { answer, setAnswer, refusal, busy, run, ask };
}

export function Refusal({ text, quiet = false }: { text: string | undefined; quiet?: boolean }) {
  return text === undefined ? null : <p class={quiet ? 'quiet refusal' : 'refusal'}>{text}</p>;
}

// A command's refusal, then its answer as `children` draws it, once there is one.
export function Result<T>({ of, quiet, children }: { of: Asked<T>; quiet?: boolean; children: (answer: T) => ComponentChildren }) {
  return (
    <>
      <Refusal text={of.refusal} quiet={quiet} />
      {of.answer === undefined ? null : children(of.answer)}
    </>
  );
}
