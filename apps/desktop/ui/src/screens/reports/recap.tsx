// recap.tsx: the weekly recap (last week against the week before, the bills of the coming seven
// days, the budget pace and the saving moves, each with the page to act on it) and the Monday
// e-mail that points to it. The service's messages are shown unchanged.
import { useState } from 'preact/hooks';

import * as api from '../../api/reports/overview';
import { Amount, attempt, Loading, useLoad } from '../../components/common';
import { Chart } from '../../components/chart';
import { routeOf } from '../../lib/reports/overview';

function MondayEmail() {
  const [notice, reload] = useLoad(api.recapNotice, []);
  // What was typed, or null for the stored address. Not copied in once loaded: an address typed
  // before the copy ran would be lost.
  const [typed, setTyped] = useState<string | null>(null);
  // The switch shows what was asked while the service is asked, then what was stored.
  const [asked, setAsked] = useState<boolean | null>(null);
  if (notice === undefined) return <Loading />;
  const email = typed ?? notice.email;
  const turn = async (on: boolean) => {
    setAsked(on);
    await attempt(api.setRecapNotice(on, email));
    await reload();
    setTyped(null);
    setAsked(null);
  };
  const state = !notice.on ? 'Off' : notice.confirmed ? 'On, confirmed' : 'On, waiting for you to confirm the address';
  return (
    <section class="card" aria-label="Monday e-mail">
      <h2>Monday e-mail</h2>
      <p class="quiet">A short e-mail each Monday that points to this recap. It carries nothing from your books.</p>
      <label>
        E-mail address
        <input name="recap-email" type="email" value={email} onInput={(e) => setTyped(e.currentTarget.value)} />
      </label>
      <label>
        <input
          name="recap-on"
          type="checkbox"
          checked={asked ?? notice.on}
          disabled={asked !== null}
          onChange={(e) => void turn(e.currentTarget.checked)}
        />
        Send the Monday e-mail
      </label>
      <p data-notice-state>{state}</p>
    </section>
  );
}

export function RecapScreen() {
  const [recap, reload] = useLoad(api.weeklyRecap, []);
  if (recap === undefined) return <Loading />;
  const markSeen = async () => {
    if ((await attempt(api.markRecapSeen(recap.weekOf))) !== undefined) await reload();
  };
  return (
    <div class="stack recap">
      <section class="card" aria-label="Weekly recap">
        <h2>Week of {recap.weekOf}</h2>
        <Chart
          title="Spending, last week against the week before"
          labels={['The week before', 'Last week']}
          xTitle="Week"
          bars={[{ name: 'Spending', values: [recap.priorWeekCents, recap.spentCents], kind: 'spending' }]}
        />
        <p>
          Spent <Amount cents={recap.spentCents} /> against <Amount cents={recap.priorWeekCents} /> the week before.
        </p>
        <h3>Bills in the coming seven days</h3>
        {recap.bills.length === 0 ? (
          <p class="quiet">None expected.</p>
        ) : (
          <ul class="bills">
            {recap.bills.map((bill) => (
              <li key={bill.payee + bill.day}>
                {bill.day}: {bill.payee} <Amount cents={bill.cents} />
              </li>
            ))}
          </ul>
        )}
        <h3>Budget pace</h3>
        {recap.budget === null ? (
          <p class="quiet">No overall monthly budget.</p>
        ) : (
          <p data-budget-pace>
            Spent <Amount cents={recap.budget.spentCents} /> of <Amount cents={recap.budget.budgetCents} />, with{' '}
            {recap.budget.monthGonePct}% of the month gone.
          </p>
        )}
        <h3>Saving moves</h3>
        {recap.moves.length === 0 ? (
          <p class="quiet">Nothing to suggest this week.</p>
        ) : (
          <ul class="moves">
            {recap.moves.map((move) => (
              <li key={move.kind + move.text} data-move={move.kind}>
                <span>{move.text}</span> Saves about <Amount cents={move.yearlyCents} /> a year.{' '}
                <a href={routeOf(move.page)}>Go to {move.page}</a>
              </li>
            ))}
          </ul>
        )}
        {recap.seen ? (
          <p class="quiet" data-seen>
            Seen.
          </p>
        ) : (
          <button type="button" onClick={() => void markSeen()}>
            Mark as seen
          </button>
        )}
      </section>
      <MondayEmail />
    </div>
  );
}
