// ask_changes.tsx: under the Ask box, the batch of changes a question asks for: its intro, the
// proposals with boxes to tick, "Approve selected", and what came of it. Nothing changes until
// the person approves; summaries and failure texts are shown as text.
import { useEffect, useState } from 'preact/hooks';

import * as askChangesApi from '../api/ask/ask_changes';
import type { BatchOutcome, ChangeBatch } from '../api/ask/ask_changes';
import { IpcError } from '../lib/ipc';
import { useNewest } from './common';

function message(error: unknown): string {
  return error instanceof IpcError ? error.message : String(error);
}

function Outcome({ outcome }: { outcome: BatchOutcome }) {
  return (
    <div class="batch-outcome" role="status">
      <p>
        Approved {outcome.approved}, declined {outcome.declined}
        {outcome.failed.length > 0 ? `, ${outcome.failed.length} failed` : ''}.
      </p>
      {outcome.failed.length > 0 ? (
        <ul class="batch-failed">
          {outcome.failed.map((text, i) => (
            <li key={i}>{text}</li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

function Batch({ batch }: { batch: ChangeBatch }) {
  const [chosen, setChosen] = useState<Set<string>>(() => new Set(batch.proposals.map((p) => p.id)));
  const [outcome, setOutcome] = useState<BatchOutcome>();
  const [refusal, setRefusal] = useState<string>();
  const [busy, setBusy] = useState(false);
  const toggle = (id: string, on: boolean) => {
    const next = new Set(chosen);
    if (on) next.add(id);
    else next.delete(id);
    setChosen(next);
  };
  const decide = async () => {
    setBusy(true);
    try {
      const ids = batch.proposals.map((p) => p.id).filter((id) => chosen.has(id));
      setOutcome(await askChangesApi.decideAskBatch(batch.id, ids));
      setRefusal(undefined);
      window.dispatchEvent(new Event('marlow-suggestions'));
    } catch (error) {
      setRefusal(message(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section class="card ask-batch" aria-label="Suggested changes">
      <p>{batch.intro}</p>
      <ul class="proposals">
        {batch.proposals.map((p) => (
          <li key={p.id} class="proposal">
            <label>
              <input
                type="checkbox"
                name={`proposal-${p.id}`}
                checked={chosen.has(p.id)}
                disabled={busy || outcome !== undefined}
                onChange={(e) => toggle(p.id, e.currentTarget.checked)}
              />
              <span class="proposal-summary">{p.summary}</span>
            </label>
          </li>
        ))}
      </ul>
      {outcome ? (
        <Outcome outcome={outcome} />
      ) : (
        <button type="button" disabled={busy} onClick={() => void decide()}>
          Approve selected
        </button>
      )}
      {refusal ? (
        <p class="refusal" role="alert">
          {refusal}
        </p>
      ) : null}
    </section>
  );
}

// The batch for `question`, asked again whenever a new question is sent; nothing for a question
// that asks for no changes.
export function AskChanges({ question, asked }: { question: string; asked: number }) {
  const [batch, setBatch] = useState<ChangeBatch | null>(null);
  const [refusal, setRefusal] = useState<string>();
  const slot = useNewest();
  useEffect(() => {
    if (asked === 0 || question.trim() === '') {
      slot.drop();
      return;
    }
    setBatch(null);
    slot
      .ask(askChangesApi.askChanges(question))
      .then((answer) => {
        setBatch(answer);
        setRefusal(undefined);
        window.dispatchEvent(new Event('marlow-suggestions'));
      })
      .catch((error: unknown) => setRefusal(message(error)));
  }, [asked]);
  if (refusal)
    return (
      <p class="refusal" role="alert">
        {refusal}
      </p>
    );
  return batch ? <Batch key={batch.id} batch={batch} /> : null;
}
