// saving.tsx: a form's save: the program's refusal shown as text in place, or "Saved.".
import { useState } from 'preact/hooks';

import { outcome } from './forms';

export function useSaving() {
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  // The answer of `work`, or undefined when it was refused.
  const save = async <T,>(work: () => Promise<T>): Promise<T | undefined> => {
    setSaved(false);
    const shown = await outcome(work);
    setRefusal(shown.refusal ?? null);
    setSaved(shown.refusal === undefined);
    return shown.value;
  };
  const view = (
    <>
      {refusal ? (
        <p class="refusal" role="alert">
          {refusal}
        </p>
      ) : null}
      {saved ? <p class="quiet">Saved.</p> : null}
    </>
  );
  return { save, outcome: view };
}
