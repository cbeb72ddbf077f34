// whatif.tsx: the What if page: a question, optionally built on a saved scenario; the changes
// understood with their sentences, the quick plan before and after side by side, and keeping
// the changes or saving them as a scenario.
import { useEffect, useState } from 'preact/hooks';

import * as scenariosApi from '../../api/planning/scenarios';
import type { SavedScenario } from '../../api/planning/scenarios';
import * as whatifApi from '../../api/ask/whatif';
import type { WhatIfReply } from '../../api/ask/whatif';
import { useNewest } from '../../components/common';
import { MedianLines } from '../../components/median_lines';
import { IpcError } from '../../lib/ipc';
import { p50Lines } from '../../lib/planning/scenarios';
import { Refusal } from '../../components/result';
import { ExampleNotice } from '../../components/example_notice';
import { kPlanRuns } from '../../lib/planning/plan';

const kColours = ['#2f6fb0', '#c0562a'];

const message = (error: unknown) => (error instanceof IpcError ? error.message : String(error));
const chance = (rate: number | null) => `${Math.round((rate ?? 0) * 100)}%`;

function Results({ reply }: { reply: WhatIfReply }) {
  if (!reply.before || !reply.after) return null;
  const columns = [
    { name: 'Before', descriptions: [], result: reply.before },
    { name: 'After', descriptions: reply.descriptions, result: reply.after },
  ];
  const lines = p50Lines(columns);
  return (
    <section class="card" aria-label="Before and after">
      <div class="compare-columns">
        {columns.map((column, i) => (
          <div class="compare-column" key={column.name} data-side={column.name.toLowerCase()}>
            <h3 style={{ color: kColours[i] }}>{column.name}</h3>
            <p class="num chance">{chance(column.result.successRate)} chance the money lasts</p>
            <div class="chance-bar" aria-hidden="true">
              <div style={{ width: chance(column.result.successRate), background: kColours[i] }} />
            </div>
          </div>
        ))}
      </div>
      <MedianLines lines={lines} colours={kColours} label="Median balance by year" />
    </section>
  );
}

export function WhatIfScreen() {
  const [question, setQuestion] = useState('');
  const [scenarios, setScenarios] = useState<SavedScenario[]>([]);
  const [on, setOn] = useState<number | null>(null);
  const [reply, setReply] = useState<WhatIfReply>();
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string>();
  const [done, setDone] = useState<string>();
  const [name, setName] = useState('');

  const listed = useNewest();
  const loadScenarios = () => listed.answer(scenariosApi.listScenarios(), setScenarios, (error) => setRefusal(message(error)));
  useEffect(() => {
    void loadScenarios();
  }, []);

  const ask = async () => {
    setBusy(true);
    setRefusal(undefined);
    setDone(undefined);
    try {
      setReply(await whatifApi.whatif(question, kPlanRuns, on));
    } catch (error) {
      setReply(undefined);
      setRefusal(message(error));
    } finally {
      setBusy(false);
    }
  };
  const act = async (work: () => Promise<string>) => {
    setRefusal(undefined);
    try {
      setDone(await work());
    } catch (error) {
      setRefusal(message(error));
    }
  };

  return (
    <div class="whatif">
      <ExampleNotice />
      <form
        class="card"
        aria-label="Ask what if"
        onSubmit={(e) => {
          e.preventDefault();
          void ask();
        }}
      >
        <label>
          What if…
          <input
            name="question"
            value={question}
            placeholder="what if I retire at 62"
            onInput={(e) => setQuestion(e.currentTarget.value)}
          />
        </label>
        <label>
          Build on
          <select
            name="on"
            value={on === null ? '' : String(on)}
            onChange={(e) => setOn(e.currentTarget.value === '' ? null : Number(e.currentTarget.value))}
          >
            <option value="">The plan you are viewing</option>
            {scenarios.map((s) => (
              <option key={s.id} value={String(s.id)}>
                {s.name}
              </option>
            ))}
          </select>
        </label>
        <button type="submit" disabled={busy || question.trim() === ''}>
          {busy ? 'Working…' : 'Ask'}
        </button>
      </form>
      <Refusal text={refusal} />
      {reply && (
        <section class="card" aria-label="What changes">
          <p class="whatif-message">{reply.message}</p>
          {reply.understood && (
            <ul class="whatif-changes">
              {reply.descriptions.map((line, i) => (
                <li key={i}>{line}</li>
              ))}
            </ul>
          )}
        </section>
      )}
      {reply && <Results reply={reply} />}
      {reply?.understood && (
        <section class="card" aria-label="Keep or save">
          <button
            type="button"
            onClick={() =>
              act(async () => {
                await whatifApi.keepWhatif(reply.changes);
                return 'Kept in the plan you are viewing.';
              })
            }
          >
            Keep
          </button>
          <label>
            Scenario name
            <input name="scenario-name" value={name} onInput={(e) => setName(e.currentTarget.value)} />
          </label>
          <button
            type="button"
            onClick={() =>
              act(async () => {
                const saved = await scenariosApi.saveScenario(name, reply.changes);
                await loadScenarios();
                return `Saved as ${saved.name}.`;
              })
            }
          >
            Save as scenario
          </button>
          {done !== undefined && <p class="quiet done">{done}</p>}
        </section>
      )}
    </div>
  );
}
