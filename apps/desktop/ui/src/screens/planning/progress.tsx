// progress.tsx: the Progress page: plan versus actual (the plan path with its band, the books'
// month-end savings, the journal's check-ins as dots, the start and the inflation rate), progress
// since tracking started (actual against projected change), and the journal.
import { useEffect, useState } from 'preact/hooks';

import * as plansApi from '../../api/planning/plans';
import type { PlanVsActual, ProgressReport } from '../../api/planning/plans';
import { useNewest } from '../../components/common';
import { PlanSwitcher } from '../../components/plan_switcher';
import { IpcError } from '../../lib/ipc';
import { formatCents, parseAmount } from '../../lib/money';
import { pvaChart, pvaPoints, statusWords } from '../../lib/planning/progress';
import { Plot } from '../../components/chart';
import { ListTable } from '../../components/list_table';
import { Refusal } from '../../components/result';

const message = (error: unknown) => (error instanceof IpcError ? error.message : String(error));
const kSources = {
  chosen: 'the day you chose',
  tracking: 'the day progress tracking started',
  statements: 'your oldest statement (at most ten years back)',
  today: 'today: there are no statements yet',
} as const;

function PlanVsActualView({ reply, onSave }: { reply: PlanVsActual; onSave: (start: string, inflation: string) => void }) {
  const [start, setStart] = useState(reply.startSource === 'chosen' ? reply.start : '');
  const [inflation, setInflation] = useState(String(Math.round(reply.inflation * 1000) / 10));
  const points = pvaPoints(reply);
  return (
    <section class="card" aria-label="Plan versus actual">
      <h2>Plan versus actual</h2>
      {reply.example && <p class="quiet">The plan still uses example figures.</p>}
      <p class={`pva-status status-${reply.status.replace(' ', '-')}`}>{statusWords(reply)}</p>
      <p class="quiet">
        From {reply.start} ({kSources[reply.startSource]}), starting with {formatCents(reply.startSavingsCents)} saved.
      </p>
      <Plot
        class="pva-chart"
        title="Plan path, its range and your savings"
        xTitle="Date"
        yTitle="Savings"
        labels={points.ticks.map((t) => t.label)}
        places={points.ticks.map((t) => t.at)}
        values={points.values}
        keys={[
          { name: 'Plan', kind: 'pva-plan' },
          { name: 'Plan range', kind: 'pva-band' },
          { name: 'Your savings', kind: 'pva-actual' },
          ...(points.checkIns.length > 0 ? [{ name: 'Check-in', kind: 'pva-check-in' }] : []),
        ]}
      >
        {(g) => {
          const chart = pvaChart(points, g.x, g.y);
          return (
            <>
              {chart.band && <path class="pva-band" d={chart.band} stroke="none" />}
              {chart.plan && <path class="pva-plan" d={chart.plan} fill="none" />}
              {chart.actual && <path class="pva-actual" d={chart.actual} fill="none" />}
              {chart.checkIns.map((dot, i) => (
                <circle key={i} class="check-in pva-check-in" cx={dot.x} cy={dot.y} r="4">
                  <title>{dot.label}</title>
                </circle>
              ))}
            </>
          );
        }}
      </Plot>
      {reply.checkIns.length > 0 && (
        <ul class="check-ins">
          {reply.checkIns.map((c, i) => (
            <li key={i}>
              {c.date.trim()}: {formatCents(c.savingsCents)} saved against {formatCents(c.planCents)} planned
              {c.note && ` (${c.note})`}
            </li>
          ))}
        </ul>
      )}
      <form
        class="form-row"
        onSubmit={(e) => {
          e.preventDefault();
          onSave(start, inflation);
        }}
      >
        <label>
          Start (default {reply.defaultStart})
          <input name="pvaStart" value={start} placeholder="YYYY-MM-DD" onInput={(e) => setStart(e.currentTarget.value)} />
        </label>
        <label>
          Inflation % a year
          <input name="pvaInflation" value={inflation} onInput={(e) => setInflation(e.currentTarget.value)} />
        </label>
        <button type="submit">Save</button>
      </form>
    </section>
  );
}

function ProgressView({ report, onStart, onStop }: { report: ProgressReport | null; onStart: () => void; onStop: () => void }) {
  return (
    <section class="card" aria-label="Progress">
      <h2>Progress</h2>
      <p class="quiet">
        Tracking takes its starting savings from the base plan, whichever plan is viewed, and the projection from the
        viewed plan.
      </p>
      {report === null ? (
        <button type="button" onClick={onStart}>
          Start tracking
        </button>
      ) : (
        <>
          <p>
            Since {report.started}: {report.aheadCents >= 0 ? 'ahead by ' : 'behind by '}
            {formatCents(Math.abs(report.aheadCents))}.{' '}
            <button type="button" onClick={onStart}>
              Start again from today
            </button>{' '}
            <button type="button" onClick={onStop}>
              Stop tracking
            </button>
          </p>
          <ListTable
            class="progress-table"
            heads={['Month', 'Net worth change', 'Projected change']}
            rows={report.points}
            row={(p) => (
              <tr key={p.month}>
                <td>{p.month}</td>
                <td class="num">{formatCents(p.actualChangeCents)}</td>
                <td class="num">{formatCents(p.projectedChangeCents)}</td>
              </tr>
            )}
          />
        </>
      )}
    </section>
  );
}

type Reading = { date: string; note: string; savingsCents: number; aheadCents?: number };

// The readings to list: the report's while tracking, else the check-ins since the start.
function readingsOf(report: ProgressReport | null, pva: PlanVsActual | undefined): Reading[] {
  if (report) return report.journal;
  return (pva?.checkIns ?? []).map((c) => ({ date: c.date, note: c.note, savingsCents: c.savingsCents }));
}

function JournalView({ readings, onAdd, onRemove }: { readings: Reading[]; onAdd: (date: string, amount: string, note: string) => void; onRemove: (date: string) => void }) {
  const [date, setDate] = useState('');
  const [amount, setAmount] = useState('');
  const [note, setNote] = useState('');
  return (
    <section class="card" aria-label="Journal">
      <h2>Journal</h2>
      <form
        class="form-row"
        onSubmit={(e) => {
          e.preventDefault();
          onAdd(date, amount, note);
        }}
      >
        <label>
          Date
          <input name="journalDate" value={date} placeholder="YYYY-MM-DD" onInput={(e) => setDate(e.currentTarget.value)} />
        </label>
        <label>
          Savings
          <input name="journalSavings" value={amount} onInput={(e) => setAmount(e.currentTarget.value)} />
        </label>
        <label>
          Note
          <input name="journalNote" value={note} maxLength={200} onInput={(e) => setNote(e.currentTarget.value)} />
        </label>
        <button type="submit">Add reading</button>
      </form>
      {readings.length > 0 && (
        <ListTable
          class="journal-table"
          rows={readings}
          row={(j) => (
            <tr key={j.date}>
              <td>{j.date}</td>
              <td class="num">{formatCents(j.savingsCents)}</td>
              <td class="num">{j.aheadCents === undefined ? '' : `${formatCents(j.aheadCents)} against the projection`}</td>
              <td>{j.note}</td>
              <td>
                <button type="button" onClick={() => onRemove(j.date)}>
                  Remove
                </button>
              </td>
            </tr>
          )}
        />
      )}
    </section>
  );
}

export function ProgressScreen() {
  const [version, setVersion] = useState(0);
  const [pva, setPva] = useState<PlanVsActual>();
  const [report, setReport] = useState<ProgressReport | null>();
  const [refusal, setRefusal] = useState<string>();
  const refresh = () => setVersion((v) => v + 1);
  const { ask } = useNewest();
  useEffect(() => {
    ask(Promise.all([plansApi.planVsActual(), plansApi.progress()]))
      .then(([p, r]) => {
        setPva(p);
        setReport(r);
      })
      .catch((error) => setRefusal(message(error)));
  }, [version]);
  const act = async (step: () => Promise<unknown>) => {
    try {
      await step();
      setRefusal(undefined);
      refresh();
    } catch (error) {
      setRefusal(message(error));
    }
  };
  const saveSettings = (start: string, inflation: string) => {
    const rate = inflation.trim() === '' ? null : Number(inflation) / 100;
    if (rate !== null && !Number.isFinite(rate)) {
      setRefusal('Inflation: pick a yearly rate between -5% and 20%.');
      return;
    }
    void act(() => plansApi.savePlanVsActual({ start: start.trim() === '' ? null : start, inflation: rate }));
  };
  const addEntry = (date: string, amount: string, note: string) => {
    const cents = parseAmount(amount);
    if (!cents.ok) {
      setRefusal(cents.error);
      return;
    }
    void act(() => plansApi.addJournalEntry(date, cents.value, note));
  };
  return (
    <div class="progress-screen">
      <PlanSwitcher version={version} onChange={refresh} />
      <Refusal text={refusal} />
      {pva ? <PlanVsActualView key={`${pva.start}-${pva.inflation}`} reply={pva} onSave={saveSettings} /> : <p class="quiet">Comparing…</p>}
      {report !== undefined && (
        <ProgressView
          report={report}
          onStart={() => void act(() => plansApi.startProgress())}
          onStop={() => void act(() => plansApi.stopProgress())}
        />
      )}
      {report !== undefined && (
        <JournalView
          readings={readingsOf(report, pva)}
          onAdd={addEntry}
          onRemove={(date) => void act(() => plansApi.removeJournalEntry(date))}
        />
      )}
    </div>
  );
}
