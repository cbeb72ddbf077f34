// bills.tsx: the scanned bills with the payment that settled each, and the repeating payments and
// paychecks with the ones marked to cancel. Billers, file names and payees come from outside and
// are shown as text.
import { useState } from 'preact/hooks';

import * as api from '../../api/budgets/budgets';
import { CompanyLogo, useCompanyLogos } from '../../components/company_logo';
import { Amount, attempt, DayFilter, Loading, SavingBox, useLoad, useNewest } from '../../components/common';
import { addDays, today } from '../../lib/dates';
import { ListTable, num } from '../../components/list_table';

export function BillsScreen() {
  return (
    <div class="stack">
      <Bills />
      <Subscriptions />
    </div>
  );
}

function Ref({ line }: { line: api.TxnRef }) {
  return (
    <span>
      {line.day} {line.payee} <Amount cents={line.cents} />
    </span>
  );
}

function Bills() {
  const [report, setReport] = useState<api.BillReport | undefined>(undefined);
  const [status, setStatus] = useState('');
  const pictures = useCompanyLogos(report?.bills.map((bill) => bill.biller) ?? []);
  // Matching is asked again by the button and after each change: only the newest report shows.
  const slot = useNewest();
  const run = () =>
    slot.answer(
      attempt(api.matchBills()),
      (answer) => {
        if (answer === undefined) return;
        setReport(answer);
        setStatus(`${answer.autoLinked} linked by themselves.`);
      },
      () => undefined,
    );
  const then = async (work: Promise<unknown>, note = '') => {
    if ((await attempt(work)) === undefined) return;
    await run();
    if (note !== '') setStatus(note);
  };
  const rename = async (bill: api.ScannedBill) => {
    const name = window.prompt('Company name', bill.biller);
    if (name === null) return;
    const count = await attempt(api.renameBiller(bill.documentId, name));
    if (count === undefined) return;
    await run();
    setStatus(`${count} ${count === 1 ? 'document took' : 'documents took'} the name.`);
  };
  return (
    <section class="card" aria-label="Bills">
      <div class="form-row">
        <h2>Bills</h2>
        <button type="button" onClick={() => void run()}>
          Match bills
        </button>
        {status === '' ? null : <span role="status">{status}</span>}
      </div>
      {report === undefined ? null : report.bills.length === 0 ? (
        <p class="quiet">No bills in the library yet.</p>
      ) : (
        <ListTable
          class="grid"
          label="Bill list"
          heads={['Company', 'Due', num('Amount due'), 'Status', 'Payment']}
          rows={report.bills}
          row={(bill) => (
            <tr key={bill.documentId} class={bill.status}>
              <td>
                <CompanyLogo text={bill.biller} pictures={pictures} />
                {bill.biller === '' ? bill.name : bill.biller}
                <button type="button" class="link" onClick={() => void rename(bill)}>
                  Rename
                </button>
              </td>
              <td>{bill.dueDate ?? ''}</td>
              <td class="num">{bill.amountDueCents === null ? '' : <Amount cents={bill.amountDueCents} />}</td>
              <td>{bill.status}</td>
              <td>
                {bill.paid !== null ? (
                  <>
                    <Ref line={bill.paid} />
                    <button type="button" class="link" onClick={() => void then(api.unlinkBill(bill.documentId))}>
                      Unlink
                    </button>
                  </>
                ) : (
                  <ul class="plain">
                    {bill.candidates.map((line) => (
                      <li key={line.id}>
                        <Ref line={line} />
                        <button type="button" class="link" onClick={() => void then(api.linkBill(bill.documentId, line.id))}>
                          Link
                        </button>
                      </li>
                    ))}
                  </ul>
                )}
              </td>
            </tr>
          )}
        />
      )}
    </section>
  );
}

function Subscriptions() {
  const [to, setTo] = useState(today());
  const [from, setFrom] = useState(() => addDays(today(), -365));
  const [found] = useLoad(() => api.recurring(from, to), [from, to]);
  const [marks, reloadMarks] = useLoad(api.cancelMarks, []);
  const mark = async (payee: string, on: boolean) => {
    if ((await attempt(api.setCancelMark(payee, on))) !== undefined) await reloadMarks();
  };
  return (
    <section class="card" aria-label="Subscriptions">
      <form class="form-row" aria-label="Range" onSubmit={(e) => e.preventDefault()}>
        <h2>Subscriptions and paychecks</h2>
        <DayFilter name="from" label="From" value={from} set={setFrom} />
        <DayFilter name="to" label="To" value={to} set={setTo} />
      </form>
      {found === undefined || marks === undefined ? (
        <Loading />
      ) : (
        <>
          <ListTable
            class="grid"
            label="Repeating payments"
            heads={['Payee', 'How often', num('Usually'), num('A year'), 'Next', 'Cancel']}
            rows={found}
            row={(row) => (
              <tr key={`${row.payee}-${row.typicalCents > 0}`}>
                <td>{row.payee}</td>
                <td>{row.cadence}</td>
                <td class="num">
                  <Amount cents={row.typicalCents} />
                </td>
                <td class="num">
                  <Amount cents={row.yearlyCents} />
                </td>
                <td>{row.nextExpected}</td>
                <td>
                  {row.typicalCents < 0 ? (
                    <SavingBox aria-label={`Cancel ${row.payee}`} checked={marks.includes(row.payee)} save={(on) => mark(row.payee, on)} />
                  ) : null}
                </td>
              </tr>
            )}
          />
          <h3>To cancel</h3>
          {marks.length === 0 ? (
            <p class="quiet">Nothing marked.</p>
          ) : (
            <ul aria-label="Cancel list">
              {marks.map((payee) => (
                <li key={payee}>
                  {payee}
                  <button type="button" class="link" onClick={() => void mark(payee, false)}>
                    Keep
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
