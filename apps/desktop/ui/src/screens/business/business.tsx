// business.tsx: the Business page: the switch of the business side, and while it is on the
// year's Schedule C with each expense category's line, the quarterly estimate with the tax
// calendar, the estimated payments with the bank lines that look like them, and the withholding
// check.
import { useState } from 'preact/hooks';

import * as business from '../../api/business/business';
import type { EstPayment, LineChoice, QuarterlyEstimate, ScheduleC, TaxOnProfit } from '../../api/business/business';
import { barShares, dueDates, estimateNotes, paidAgainstRequired, paidTotals, yearOf } from '../../lib/business/business';
import { Amount, attempt, CategoryAmounts, DayText, Loading, SavingBox, useLoad } from '../../components/common';
import { today } from '../../lib/dates';
import { showError } from '../../lib/errors';
import { parseAmount } from '../../lib/money';
import { ListTable, num } from '../../components/list_table';
import { Refusal } from '../../components/result';
import { ExampleNotice } from '../../components/example_notice';
import { ShareBars } from '../../components/share_bars';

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
      {report.lines.length === 0 ? (
        <p class="quiet">No business expenses this year.</p>
      ) : (
        <ListTable
          class="grid schedule-lines"
          heads={['Line', 'Category', num('Amount'), num('Deductible'), 'Chosen line']}
          rows={report.lines}
          row={(line) =>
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
            ))
          }
        />
      )}
      <ShareBars
        label="Deductible by line"
        bars={report.lines.map((line, index) => ({
          key: line.line,
          label: `${line.line} ${line.label}`,
          cents: line.deductibleCents,
          share: shares[index] / 100,
        }))}
      />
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
      <Refusal text={refusal} quiet />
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

const estimateRows: [string, (t: TaxOnProfit) => number][] = [
  ['Yearly profit', (t) => t.profitCents],
  ['Self-employment tax', (t) => t.seTaxCents],
  ['Federal income tax', (t) => t.federalCents],
  ['State income tax', (t) => t.stateCents],
  ['Tax for the year', (t) => t.totalCents],
  ['Federal due by the next date', (t) => t.nextFederalCents],
  ['State due by the next date', (t) => t.nextStateCents],
  ['Left for the year', (t) => t.leftCents],
];

function EstimateFigures({ estimate }: { estimate: QuarterlyEstimate }) {
  const columns = [{ name: 'From the books', tax: estimate.fromTransactions }, ...(estimate.fromPlan ? [{ name: 'From the plan', tax: estimate.fromPlan }] : [])];
  return (
    <ListTable
      class="grid estimate-figures"
      heads={['', ...columns.map((column) => num(column.name))]}
      rows={estimateRows}
      row={([label, of]) => (
        <tr key={label} data-row={label}>
          <td>{label}</td>
          {columns.map((column) => (
            <td key={column.name} class="num">
              <Amount cents={of(column.tax)} />
            </td>
          ))}
        </tr>
      )}
    />
  );
}

function TaxCalendar({ estimate }: { estimate: QuarterlyEstimate }) {
  return (
    <>
      <h3>Due dates for {estimate.year}</h3>
      <ol class="tax-calendar">
        {dueDates(estimate.year).map((day, index) => (
          <li key={day} class={index + 1 === estimate.nextPayment ? 'due-date next' : 'due-date'}>
            {day}
            {index + 1 === estimate.nextPayment ? ' (next)' : ''}
          </li>
        ))}
      </ol>
    </>
  );
}

function QuarterlySection({
  estimate,
  refusal,
  changed,
}: {
  estimate: QuarterlyEstimate | undefined;
  refusal: string | undefined;
  changed: () => void;
}) {
  return (
    <section class="card" aria-label="Quarterly estimate">
      <h2>Quarterly estimated tax</h2>
      <ExampleNotice onPlanned={changed} />
      <Refusal text={refusal} quiet />
      {estimate === undefined ? (
        refusal === undefined ? <Loading /> : null
      ) : (
        <>
          <dl class="facts">
            <dt>Tax year</dt>
            <dd class="estimate-year">{estimate.year}</dd>
            <dt>Next payment</dt>
            <dd class="next-due">
              Payment {estimate.nextPayment} of 4, due {estimate.nextDue}
            </dd>
            <dt>Federal due by then</dt>
            <dd class="num next-federal">
              <Amount cents={estimate.fromTransactions.nextFederalCents} />
            </dd>
            <dt>State due by then</dt>
            <dd class="num next-state">
              <Amount cents={estimate.fromTransactions.nextStateCents} />
            </dd>
            <dt>Business profit so far ({estimate.daysCounted} days)</dt>
            <dd class="num">
              <Amount cents={estimate.profitSoFarCents} />
            </dd>
            <dt>Taxable wages in the plan</dt>
            <dd class="num">
              <Amount cents={estimate.wagesCents} />
            </dd>
            <dt>Federal tax withheld</dt>
            <dd class="num">{estimate.withheldFederalCents === null ? 'Not known' : <Amount cents={estimate.withheldFederalCents} />}</dd>
          </dl>
          <EstimateFigures estimate={estimate} />
          <ul class="estimate-notes">
            {estimateNotes(estimate).map((note) => (
              <li key={note}>{note}</li>
            ))}
          </ul>
          <TaxCalendar estimate={estimate} />
        </>
      )}
    </section>
  );
}

function PaidBar({ estimate }: { estimate: QuarterlyEstimate }) {
  const bar = paidAgainstRequired(estimate);
  return (
    <div class="form-row paid-against-required" aria-label="Paid against required">
      <span class="bar-label">Paid against required</span>
      <span class="rate-bar" style={{ width: `${bar.share * 0.6}%` }} />
      <span class="paid-of">
        <Amount cents={bar.paidCents} /> of <Amount cents={bar.requiredCents} />
      </span>
    </div>
  );
}

function PaymentsSection({ year, version, changed, estimate }: { year: number; version: number; changed: () => void; estimate: QuarterlyEstimate | undefined }) {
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
      <ListTable
        class="grid payments"
        rows={(payments ?? [])}
        row={(payment) => (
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
        )}
      />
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
      {estimate?.year === year ? <PaidBar estimate={estimate} /> : null}
      <PaymentForm year={year} added={changed} />
      <h3>Found in the bank lines</h3>
      {found?.length === 0 ? <p class="quiet">No unrecorded payments found.</p> : null}
      <ListTable
        class="grid found-payments"
        rows={(found ?? [])}
        row={(line) => (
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
        )}
      />
    </section>
  );
}

function GapRow({ name, gap }: { name: string; gap: business.Gap }) {
  return (
    <tr class={`gap gap-${name.toLowerCase()}`}>
      <td>{name}</td>
      <td class="num">
        <Amount cents={gap.estimatedCents} />
      </td>
      <td class="num">
        <Amount cents={gap.withheldCents} />
      </td>
      <td class="num gap-difference">
        <Amount cents={gap.differenceCents} />
      </td>
    </tr>
  );
}

function WithholdingSection({ version }: { version: number }) {
  const [check, , refusal] = useLoad(business.withholdingCheck, [version], true);
  return (
    <section class="card" aria-label="Withholding check">
      <h2>Withholding check</h2>
      <Refusal text={refusal} quiet />
      {check === undefined ? (
        refusal === undefined ? <Loading /> : null
      ) : (
        <>
          <dl class="facts">
            <dt>Taxable wages</dt>
            <dd class="num taxable-wages">
              <Amount cents={check.taxableWagesCents} />
            </dd>
          </dl>
          <ListTable
            class="grid withholding"
            heads={['', num('Estimated tax'), num('Withheld'), num('Difference')]}
            rows={[
              ['Federal', check.federal],
              ['State', check.state],
            ] as const}
            row={([name, gap]) => <GapRow key={name} name={name} gap={gap} />}
          />
          {check.stateIsEstimate ? <p class="quiet">The state figure comes from a simplified schedule.</p> : null}
          {check.missing.length > 0 ? (
            <>
              <p>These wage streams have no withholding entry:</p>
              <ul class="missing-withholding">
                {check.missing.map((label, index) => (
                  <li key={`${index}:${label}`}>{label}</li>
                ))}
              </ul>
            </>
          ) : null}
        </>
      )}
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
  const [estimate, , estimateRefusal] = useLoad(() => (enabled ? business.quarterlyEstimate() : Promise.resolve(undefined)), [enabled, version], true);
  if (enabled === undefined) return <Loading />;
  const year = yearOf(yearText);
  return (
    <div class="stack">
      <section class="card" aria-label="Business side">
        <label class="check">
          <SavingBox name="business" checked={enabled} save={flip} />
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
          <QuarterlySection estimate={estimate} refusal={estimateRefusal} changed={changed} />
          <PaymentsSection year={year} version={version} changed={changed} estimate={estimate} />
        </>
      ) : null}
      {enabled ? <WithholdingSection version={version} /> : null}
    </div>
  );
}
