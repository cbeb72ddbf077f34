// business.tsx: the Business page: the switch of the business side, and while it is on the
// year's Schedule C with each expense category's line, and the estimated payments with the bank
// lines that look like them.
import { useState } from 'preact/hooks';

import * as business from '../api/business';
import type { EstPayment, LineChoice, ScheduleC } from '../api/business';
import { barShares, paidTotals, yearOf } from '../business';
import { Amount, attempt, CategoryAmounts, DayText, Loading, useLoad } from '../components/common';
import { today } from '../dates';
import { showError } from '../errors';
import { parseAmount } from '../money';

function LineSelect({ category, current, choices, changed }: { category: string; current: string; choices: LineChoice[]; changed: () => void }) {
  const choose = async (line: string) => {
    if ((await attempt(business.setScheduleCLine(category, line === '' ? null : line))) !== undefined) changed();
  };
  return (
    <select aria-label={`Line of ${category}`} value={current} onChange={(e) => void choose(e.currentTarget.value)}>
      <option value="">Default line</option>
      {choices.map((choice) => (
        <option key={choice.line} value={choice.line}>
          {choice.line} {choice.label}
        </option>
      ))}
    </select>
  );
}

function ScheduleCReport({ report, choices, changed }: { report: ScheduleC; choices: LineChoice[]; changed: () => void }) {
  const shares = barShares(report);
  return (
    <>
      <h3>Income</h3>
      {report.income.length === 0 ? <p class="quiet">No business income this year.</p> : null}
      <CategoryAmounts label="Business income" rows={report.income} />
      <h3>Expense lines</h3>
      {report.lines.length === 0 ? <p class="quiet">No business expenses this year.</p> : null}
      <table class="grid schedule-lines">
        <thead>
          <tr>
            <th>Line</th>
            <th>Category</th>
            <th class="num">Amount</th>
            <th class="num">Deductible</th>
            <th>Chosen line</th>
          </tr>
        </thead>
        <tbody>
          {report.lines.flatMap((line) =>
            line.categories.map((entry, index) => (
              <tr key={`${line.line}:${entry.category}`} class="schedule-line" data-line={line.line}>
                <td>{index === 0 ? `${line.line} ${line.label}` : ''}</td>
                <td class="line-category">{entry.category}</td>
                <td class="num">
                  <Amount cents={entry.cents} />
                </td>
                <td class="num line-deductible">{index === 0 ? <Amount cents={line.deductibleCents} /> : null}</td>
                <td>
                  <LineSelect category={entry.category} current={line.line} choices={choices} changed={changed} />
                </td>
              </tr>
            )),
          )}
        </tbody>
      </table>
      <div class="schedule-bars" aria-label="Deductible by line">
        {report.lines.map((line, index) => (
          <div class="form-row" key={line.line}>
            <span class="bar-label">{line.line}</span>
            <span class="rate-bar" style={{ width: `${shares[index] * 0.6}%` }} />
            <Amount cents={line.deductibleCents} />
          </div>
        ))}
      </div>
      <dl class="facts">
        <dt>Gross receipts</dt>
        <dd class="num schedule-gross">
          <Amount cents={report.grossReceiptsCents} />
        </dd>
        <dt>Expenses</dt>
        <dd class="num schedule-expenses">
          <Amount cents={report.expensesCents} />
        </dd>
        <dt>Net profit</dt>
        <dd class="num schedule-profit">
          <Amount cents={report.netProfitCents} />
        </dd>
      </dl>
    </>
  );
}

function ScheduleCSection({ year, version, changed }: { year: number; version: number; changed: () => void }) {
  const [report, , refusal] = useLoad(() => business.scheduleC(year), [year, version], true);
  const [choices] = useLoad(business.scheduleCLines, []);
  return (
    <section class="card" aria-label="Schedule C">
      <h2>Schedule C {year}</h2>
      {refusal !== undefined ? <p class="quiet refusal">{refusal}</p> : null}
      {report && choices ? <ScheduleCReport report={report} choices={choices} changed={changed} /> : refusal === undefined ? <Loading /> : null}
    </section>
  );
}

function PaymentForm({ year, added }: { year: number; added: () => void }) {
  const [day, setDay] = useState(today());
  const [amount, setAmount] = useState('');
  const [kind, setKind] = useState<business.PaymentKind>('federal');
  const add = async (event: Event) => {
    event.preventDefault();
    const cents = parseAmount(amount);
    if (!cents.ok) return showError(cents.error);
    const payment = await attempt(business.addEstimatedPayment({ year, day, cents: cents.value, kind, txnId: null }));
    if (payment === undefined) return;
    setAmount('');
    added();
  };
  return (
    <form class="form-row" onSubmit={add} aria-label="Record a payment">
      <label>
        Day paid
        <DayText name="day" value={day} onInput={(e) => setDay(e.currentTarget.value)} />
      </label>
      <label>
        Amount
        <input name="amount" class="amount-input" inputMode="decimal" value={amount} onInput={(e) => setAmount(e.currentTarget.value)} />
      </label>
      <label>
        Kind
        <select name="kind" value={kind} onChange={(e) => setKind(e.currentTarget.value as business.PaymentKind)}>
          <option value="federal">Federal</option>
          <option value="state">State</option>
        </select>
      </label>
      <button type="submit">Record payment</button>
    </form>
  );
}

function PaymentsSection({ year, version, changed }: { year: number; version: number; changed: () => void }) {
  const [payments] = useLoad(() => business.estimatedPayments(year), [year, version]);
  const [found] = useLoad(() => business.foundEstimatedPayments(year), [year, version]);
  const remove = async (payment: EstPayment) => {
    if ((await attempt(business.removeEstimatedPayment(payment.id))) !== undefined) changed();
  };
  const record = async (line: business.FoundPayment) => {
    const added = await attempt(business.addEstimatedPayment({ year, day: line.day, cents: line.cents, kind: line.kind, txnId: line.txnId }));
    if (added !== undefined) changed();
  };
  const paid = paidTotals(payments ?? []);
  return (
    <section class="card" aria-label="Estimated payments">
      <h2>Estimated payments {year}</h2>
      {payments === undefined ? <Loading /> : null}
      {payments?.length === 0 ? <p class="quiet">No payments recorded for {year}.</p> : null}
      <table class="grid payments">
        <tbody>
          {(payments ?? []).map((payment) => (
            <tr key={payment.id} class="payment">
              <td>{payment.day}</td>
              <td>{payment.kind === 'state' ? 'State' : 'Federal'}</td>
              <td class="num">
                <Amount cents={payment.cents} />
              </td>
              <td>
                <button type="button" onClick={() => void remove(payment)}>
                  Remove
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <dl class="facts">
        <dt>Federal paid</dt>
        <dd class="num paid-federal">
          <Amount cents={paid.federalCents} />
        </dd>
        <dt>State paid</dt>
        <dd class="num paid-state">
          <Amount cents={paid.stateCents} />
        </dd>
      </dl>
      <PaymentForm year={year} added={changed} />
      <h3>Found in the bank lines</h3>
      {found?.length === 0 ? <p class="quiet">No unrecorded payments found.</p> : null}
      <table class="grid found-payments">
        <tbody>
          {(found ?? []).map((line) => (
            <tr key={line.txnId} class="found-payment">
              <td>{line.day}</td>
              <td class="payee">{line.payee}</td>
              <td>{line.kind === 'state' ? 'State' : 'Federal'}</td>
              <td class="num">
                <Amount cents={line.cents} />
              </td>
              <td>
                <button type="button" onClick={() => void record(line)}>
                  Record
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

export function BusinessScreen() {
  const [enabled, reload] = useLoad(business.businessEnabled, []);
  const [yearText, setYearText] = useState(today().slice(0, 4));
  const [version, setVersion] = useState(0);
  const changed = () => setVersion(version + 1);
  const flip = async (on: boolean) => {
    await attempt(business.setBusinessEnabled(on));
    await reload();
  };
  if (enabled === undefined) return <Loading />;
  const year = yearOf(yearText);
  return (
    <div class="stack">
      <section class="card" aria-label="Business side">
        <label class="check">
          <input type="checkbox" name="business" checked={enabled} onChange={(e) => void flip(e.currentTarget.checked)} />
          Keep business books
        </label>
        {enabled ? (
          <label>
            Year
            <input name="year" size={6} value={yearText} onInput={(e) => setYearText(e.currentTarget.value)} />
          </label>
        ) : (
          <p class="quiet">Turn this on to put accounts and lines on a business side and see its Schedule C.</p>
        )}
      </section>
      {enabled && year !== undefined ? (
        <>
          <ScheduleCSection year={year} version={version} changed={changed} />
          <PaymentsSection year={year} version={version} changed={changed} />
        </>
      ) : null}
    </div>
  );
}
