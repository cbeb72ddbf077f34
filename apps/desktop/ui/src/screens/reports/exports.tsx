// exports.tsx: the lines of a range written as a CSV file or an Excel workbook in the Exports
// folder; while the business side is on, for one side. Below, the household workbook of a range.
import { useState } from 'preact/hooks';

import type { Side } from '../../api/business/sides';
import * as reports from '../../api/reports/reports';
import { DayFilter, useLoad } from '../../components/common';
import { SavedOrRefused, saving } from '../../components/save_report';
import { addMonths, firstDay, lastDay, monthOf, today } from '../../lib/dates';

function HouseholdWorkbook() {
  const lastMonth = addMonths(monthOf(today()), -1);
  const [from, setFrom] = useState(() => firstDay(lastMonth));
  const [to, setTo] = useState(() => lastDay(lastMonth));
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<{ path: string } | { refusal: string } | 'cancelled' | null>(null);
  const save = async () => {
    setOutcome(null);
    setBusy(true);
    try {
      const written = await saving(reports.exportHouseholdWorkbook(from, to).then((path) => path ?? ''));
      setOutcome('path' in written && written.path === '' ? 'cancelled' : written);
    } finally {
      setBusy(false);
    }
  };
  return (
    <section class="card" aria-label="Household workbook">
      <h2>Household workbook</h2>
      <p class="quiet">
        Net worth, accounts, every line of the range, income and spending by category and by owner, budgets, the retirement plan and the saved
        scenarios, in one Excel file. It is a read-only copy.
      </p>
      <form class="form-row" onSubmit={(e) => e.preventDefault()}>
        <DayFilter name="workbookFrom" label="From" value={from} set={setFrom} />
        <DayFilter name="workbookTo" label="To" value={to} set={setTo} />
        <button type="button" disabled={busy} onClick={() => void save()}>
          {busy ? 'Saving…' : 'Save household workbook'}
        </button>
      </form>
      {outcome === 'cancelled' ? <p class="quiet" role="status">Not saved.</p> : <SavedOrRefused outcome={outcome} />}
    </section>
  );
}

function TransactionExports() {
  const lastMonth = addMonths(monthOf(today()), -1);
  const [from, setFrom] = useState(() => firstDay(lastMonth));
  const [to, setTo] = useState(() => lastDay(lastMonth));
  const [side, setSide] = useState<Side | ''>('');
  const [business] = useLoad(reports.businessEnabled, []);
  const [outcome, setOutcome] = useState<{ path: string } | { refusal: string } | null>(null);
  const chosen = business === true && side !== '' ? side : null;
  const write = async (workbook: boolean) => {
    setOutcome(null);
    setOutcome(await saving(workbook ? reports.exportTransactionsXlsx(from, to, chosen) : reports.exportTransactions(from, to, chosen)));
  };
  return (
    <section class="card" aria-label="Export transactions">
      <h2>Export transactions</h2>
      <p class="quiet">Every line of the range, one row each; the file goes to the Exports folder and never replaces an earlier one.</p>
      <form class="form-row" onSubmit={(e) => e.preventDefault()}>
        <DayFilter name="from" label="From" value={from} set={setFrom} />
        <DayFilter name="to" label="To" value={to} set={setTo} />
        {business === true ? (
          <label>
            Side
            <select name="side" value={side} onChange={(e) => setSide(e.currentTarget.value as Side | '')}>
              <option value="">Both sides</option>
              <option value="personal">Personal</option>
              <option value="business">Business</option>
            </select>
          </label>
        ) : null}
        <button type="button" onClick={() => void write(false)}>
          CSV
        </button>
        <button type="button" onClick={() => void write(true)}>
          Excel workbook
        </button>
      </form>
      <SavedOrRefused outcome={outcome} />
    </section>
  );
}

export function ExportsScreen() {
  return (
    <>
      <TransactionExports />
      <HouseholdWorkbook />
    </>
  );
}
