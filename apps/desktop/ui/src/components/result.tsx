// result.tsx: one command's answer shown in place: the hook that runs the command and keeps its
// answer, its refusal and whether it runs, and the block that shows the refusal, then the answer.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';

import { IpcError } from '../lib/ipc';
import { useNewest } from './common';
import type { Read } from '../lib/money';

export type Asked<T> = { answer: T | undefined; refusal: string | undefined; busy: boolean };

// With `keep`, a refusal leaves the last answer in view (a section asked again with other boxes);
// without it the refusal takes the answer's place. Asked again before an answer came, only the
// newest ask's answer or refusal is shown; an older one gives undefined.
export function useAsk<T>(keep = true) {
  const [answer, setAnswer] = useState<T>();
  const [refusal, setRefusal] = useState<string>();
  const [busy, setBusy] = useState(false);
  const slot = useNewest();
  const run = async (work: () => Promise<T>): Promise<T | undefined> => {
    setBusy(true);
    let taken: T | undefined;
    await slot.answer(
      (async () => work())(),
      (value) => {
        taken = value;
        setAnswer(value);
        setRefusal(undefined);
        setBusy(false);
      },
      (error) => {
        if (!keep) setAnswer(undefined);
        setRefusal(error instanceof IpcError ? error.message : String(error));
        setBusy(false);
      },
    );
    return taken;
  };
  // The same with the boxes read first: a box that does not read is refused and nothing runs.
  const ask = async (work: () => Read<Promise<T>>): Promise<T | undefined> => {
    const started = work();
    if (started.ok) return run(() => started.value);
    slot.drop();
    setBusy(false);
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
