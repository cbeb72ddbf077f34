// close.tsx: a month's check list and totals, closing a finished month so its lines can no longer
// change, and reopening it.
import { useEffect, useState } from 'preact/hooks';

import * as monthCloseApi from '../../api/books/month_close';
import { Amount, attempt, Loading, useNewest } from '../../components/common';
import { addMonths, monthLabel, monthOf, today } from '../../lib/dates';

export function Close() {
  const [month, setMonth] = useState(() => addMonths(monthOf(today()), -1));
  const [report, setReport] = useState<monthCloseApi.CloseReport | undefined>(undefined);
  // The month's check and the answers of changes to it take turns: only the newest is shown.
  const slot = useNewest();
  const show = async (work: Promise<monthCloseApi.CloseReport>) => {
    const answer = await slot.ask(attempt(work));
    if (answer !== undefined) setReport(answer);
  };
  useEffect(() => {
    if (month === '') {
      slot.drop();
      return;
    }
    void show(monthCloseApi.monthCloseCheck(month));
  }, [month]);
  const shown = report;
  return (
    <div class="stack">
      <form class="form-row" aria-label="Month" onSubmit={(e) => e.preventDefault()}>
        <label>
          Month
          <input name="month" type="month" value={month} onChange={(e) => setMonth(e.currentTarget.value)} />
        </label>
      </form>
      {shown === undefined || shown.month !== month ? (
        <Loading />
      ) : (
        <section class="card close-report" aria-label="Month close">
          <h2>
            {monthLabel(shown.month)}
            <span class={shown.closed ? 'badge closed' : 'badge'}>{shown.closed ? 'Closed' : 'Open'}</span>
          </h2>
          <p class="summary">{shown.summary}</p>
          <dl class="totals">
            <dt>Came in</dt>
            <dd>
              <Amount cents={shown.incomeCents} />
            </dd>
            <dt>Went out</dt>
            <dd>
              <Amount cents={shown.spendingCents} />
            </dd>
            <dt>Kept</dt>
            <dd>
              <Amount cents={shown.netCents} />
            </dd>
            <dt>Lines</dt>
            <dd>{shown.count}</dd>
          </dl>
          {/* Once closed, the checks have done their work. */}
          {shown.closed ? null : (
            <>
              <h3>Before you close</h3>
              {shown.issues.length === 0 ? (
                <p class="quiet">Nothing to look at.</p>
              ) : (
                <ul class="issues" aria-label="Check list">
                  {shown.issues.map((issue, index) => (
                    <li key={index} class={`issue ${issue.kind}`}>
                      {issue.text}
                    </li>
                  ))}
                </ul>
              )}
            </>
          )}
          <div class="form-row">
            {shown.closed ? (
              <button type="button" onClick={() => void show(monthCloseApi.reopenMonth(month))}>
                Reopen month
              </button>
            ) : shown.finished ? (
              <button type="button" onClick={() => void show(monthCloseApi.closeMonth(month))}>
                Close month
              </button>
            ) : (
              <p class="quiet">This month isn't over yet, so it can't be closed.</p>
            )}
          </div>
        </section>
      )}
    </div>
  );
}
