// ask.tsx: the Ask box (on Home and on its own page) and the insights card of Home. Everything the
// books or a model wrote is shown as text.
import { useState } from 'preact/hooks';

import * as askApi from '../../api/ask/ask';
import type { Answer } from '../../api/ask/ask';
import { answerLines } from '../../lib/ask/ask';
import { AskChanges } from '../../components/ask_changes';
import { Amount, Loading, useLoad } from '../../components/common';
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
          placeholder="How much did I spend on groceries last month?"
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
