// ask_aids.tsx: the AI aids other pages hold: Explain under a plan result, suggested assumptions,
// suggested categories and an asset's estimated value. Everything a model wrote is shown as text.
import { useState } from 'preact/hooks';

import * as askApi from '../api/ask/ask';
import type { AssumptionSuggestion, CategorySuggestion, Explanation, ExplainFacts, ValueEstimate } from '../api/ask/ask';
import * as transactionsApi from '../api/books/transactions';
import { centsForInput } from '../lib/money';
import { Amount, attempt } from './common';
import { ListTable } from './list_table';
import { Result, useAsk } from './result';

// Under a plan result: the result in words, from the model or the built-in wording.
export function ExplainResult({ facts }: { facts: ExplainFacts }) {
  const asked = useAsk<Explanation>(false);
  const { busy, run } = asked;
  const explain = () => run(() => askApi.explainResult(facts));
  return (
    <section class="card explain" aria-label="Explain">
      <h2>In plain words</h2>
      <button type="button" disabled={busy} onClick={() => void explain()}>
        {busy ? 'Explaining…' : 'Explain this result'}
      </button>
      <Result of={asked}>
        {(shown) => (
          <div class="explanation" data-source={shown.source}>
            <p class="explanation-text">{shown.text}</p>
            <p class="quiet explanation-source">{shown.source === 'model' ? 'Written by the AI model' : 'Built-in wording'}</p>
          </div>
        )}
      </Result>
    </section>
  );
}

// On the plan page: other assumptions that may suit; applying one sets the pick.
export function SuggestedAssumptions({ apply }: { apply: (key: string, label: string) => void }) {
  const asked = useAsk<AssumptionSuggestion[]>(false);
  const { setAnswer: setList, busy, run } = asked;
  const load = () => run(askApi.suggestAssumptions);
  return (
    <section class="card suggested-assumptions" aria-label="Suggested assumptions">
      <h2>Suggested assumptions</h2>
      <button type="button" disabled={busy} onClick={() => void load()}>
        {busy ? 'Looking…' : 'Suggest assumptions'}
      </button>
      <Result of={asked}>
        {(list) =>
          list.length === 0 ? (
            <p class="quiet">No changes to suggest.</p>
          ) : (
            <ul>
              {list.map((s) => (
                <li key={s.key} class="suggestion" data-key={s.key}>
                  <strong>
                    {s.key}: {s.label}
                  </strong>{' '}
                  <span class="reason">{s.reason}</span> <span class="quiet">({s.source === 'model' ? 'AI model' : 'built-in'})</span>{' '}
                  <button
                    type="button"
                    onClick={() => {
                      apply(s.key, s.label);
                      setList(list.filter((other) => other.key !== s.key));
                    }}
                  >
                    Apply
                  </button>
                </li>
              ))}
            </ul>
          )
        }
      </Result>
    </section>
  );
}

// On the transactions page: the model's categories for the newest uncategorised lines.
export function SuggestCategories({ filed }: { filed: () => void }) {
  const asked = useAsk<CategorySuggestion[]>(false);
  const { answer: list, setAnswer: setList, busy, run } = asked;
  const load = () => run(askApi.suggestCategories);
  const accept = async (chosen: CategorySuggestion[]) => {
    const done = new Set<number>();
    for (const s of chosen) {
      if ((await attempt(transactionsApi.setCategory(s.id, s.category, false))) === undefined) break;
      done.add(s.id);
    }
    setList((list ?? []).filter((s) => !done.has(s.id)));
    if (done.size > 0) filed();
  };
  return (
    <section class="card suggest-categories" aria-label="Suggested categories">
      <div class="form-row">
        <button type="button" disabled={busy} onClick={() => void load()}>
          {busy ? 'Asking the model…' : 'Suggest categories'}
        </button>
        {list !== undefined && list.length > 1 && (
          <button type="button" onClick={() => void accept(list)}>
            Accept all
          </button>
        )}
      </div>
      <Result of={asked}>
        {(list) =>
          list.length === 0 ? (
            <p class="quiet">No suggestions.</p>
          ) : (
            <ListTable
              heads={['Line', 'Payee', 'Category', '']}
              rows={list}
              row={(s) => (
                <tr key={s.id} class="category-suggestion" data-id={s.id}>
                  <td>{s.id}</td>
                  <td class="payee">{s.payee}</td>
                  <td>{s.category}</td>
                  <td>
                    <button type="button" onClick={() => void accept([s])}>
                      Accept
                    </button>
                  </td>
                </tr>
              )}
            />
          )
        }
      </Result>
    </section>
  );
}

// In the add-asset form: a rough value from the kind and a short description.
export function EstimateValue({ kind, use }: { kind: string; use: (amount: string) => void }) {
  const [description, setDescription] = useState('');
  const asked = useAsk<ValueEstimate>(false);
  const { busy, run: ask } = asked;
  const run = () => ask(() => askApi.estimateValue(kind, description));
  return (
    <div class="estimate">
      <input
        aria-label="Describe it"
        placeholder="2019 Honda Civic EX, 60,000 miles"
        value={description}
        onInput={(e) => setDescription(e.currentTarget.value)}
      />
      <button type="button" disabled={busy} onClick={() => void run()}>
        {busy ? 'Estimating…' : 'Estimate value'}
      </button>
      <Result of={asked}>
        {(estimate) => (
          <div class="estimate-result">
            <dl>
              <dt>Low</dt>
              <dd>
                <Amount cents={estimate.lowCents} />
              </dd>
              <dt>Likely</dt>
              <dd class="likely">
                <Amount cents={estimate.likelyCents} />
              </dd>
              <dt>High</dt>
              <dd>
                <Amount cents={estimate.highCents} />
              </dd>
            </dl>
            <p class="basis">{estimate.basis}</p>
            <button type="button" onClick={() => use(centsForInput(estimate.likelyCents))}>
              Use likely
            </button>
          </div>
        )}
      </Result>
    </div>
  );
}
