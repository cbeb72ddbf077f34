// ask.tsx: the Ask box (on Home and on its own page), the insights card of Home, and the AI aids
// other pages hold: Explain under a plan result, suggested assumptions, suggested categories and
// an asset's estimated value. Everything the books or a model wrote is shown as text.
import { useState } from 'preact/hooks';

import * as askApi from '../../api/ask/ask';
import type { Answer, AssumptionSuggestion, CategorySuggestion, Explanation, ExplainFacts, ValueEstimate } from '../../api/ask/ask';
import * as transactionsApi from '../../api/books/transactions';
import { answerLines } from '../../lib/ask/ask';
import { AskChanges } from '../../components/ask_changes';
import { Amount, attempt, Loading, useLoad } from '../../components/common';
import { centsForInput } from '../../lib/money';
import { ListTable } from '../../components/list_table';
import { Result, useAsk } from '../../components/result';

function AnswerView({ answer }: { answer: Answer }) {
  return (
    <div class={answer.understood ? 'ask-answer' : 'ask-answer ask-help'}>
      <div class="ask-text">
        {answerLines(answer.text).map((line, i) => (
          <p key={i} class={line.href ? 'ask-gap' : undefined}>
            {line.text}
            {line.href && (
              <>
                {' '}
                <a href={line.href}>Open</a>
              </>
            )}
          </p>
        ))}
      </div>
      {answer.facts.length > 0 && (
        <dl class="ask-facts">
          {answer.facts.map((fact, i) => (
            <div key={i} class="ask-fact">
              <dt>{fact.label}</dt>
              <dd>
                <Amount cents={fact.cents} />
              </dd>
            </div>
          ))}
        </dl>
      )}
      {answer.behind.length > 0 && (
        <ListTable
          class="ask-behind"
          label="Lines behind the answer"
          heads={['Day', 'Payee', 'Amount', 'Category']}
          rows={answer.behind}
          row={(row, i) => (
            <tr key={`${row.id}-${i}`}>
              <td>{row.day}</td>
              <td class="payee">{row.payee}</td>
              <td class="num">
                <Amount cents={row.amountCents} />
              </td>
              <td>{row.category ?? ''}</td>
            </tr>
          )}
        />
      )}
    </div>
  );
}

export function AskBox() {
  const [question, setQuestion] = useState('');
  const [asked, setAsked] = useState(0);
  const reply = useAsk<Answer>(false);
  const submit = (event: Event) => {
    event.preventDefault();
    setAsked((n) => n + 1);
    void reply.run(() => askApi.ask(question));
  };
  return (
    <section class="card ask" aria-label="Ask">
      <h2>Ask about your money</h2>
      <form class="form-row" onSubmit={submit}>
        <input
          name="question"
          aria-label="Question"
          value={question}
          placeholder="How much did I spend on dining last month?"
          onInput={(e) => setQuestion(e.currentTarget.value)}
        />
        <button type="submit" disabled={reply.busy}>
          {reply.busy ? 'Asking…' : 'Ask'}
        </button>
      </form>
      <Result of={reply}>{(answer) => <AnswerView answer={answer} />}</Result>
      <AskChanges question={question} asked={asked} />
    </section>
  );
}

export function InsightsCard() {
  const [list] = useLoad(askApi.insights, []);
  return (
    <section class="card insights" aria-label="Insights">
      <h2>Insights</h2>
      {list === undefined ? (
        <Loading />
      ) : list.length === 0 ? (
        <p class="quiet">Nothing to point out yet: add last month's lines first.</p>
      ) : (
        <ul>
          {list.map((insight, i) => (
            <li key={i} class="insight" data-kind={insight.kind}>
              {insight.text}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function AskScreen() {
  return (
    <div class="stack">
      <AskBox />
    </div>
  );
}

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
