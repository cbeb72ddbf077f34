// save_report.tsx: the written file's path with a copy button, and the "Save as PDF" and "Save as
// CSV" bar every report screen carries.
import { useState } from 'preact/hooks';

import { useLoad } from './common';

import * as reports from '../api/reports/reports';
import { today } from '../lib/dates';
import { IpcError } from '../lib/ipc';
import { reportCsv, reportDoc, type ShownReport } from '../lib/reports/reports';

// The path of a written file, as text, with a button that copies it.
export function SavedPath({ path }: { path: string }) {
  const [copied, setCopied] = useState(false);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(path);
      setCopied(true);
    } catch {
      setCopied(false);
    }
  };
  return (
    <p class="saved" role="status">
      Saved to <output class="saved-path">{path}</output>{' '}
      <button type="button" onClick={() => void copy()}>
        {copied ? 'Copied' : 'Copy'}
      </button>
    </p>
  );
}

// Runs a save; the path, or the message shown unchanged.
export async function saving(work: Promise<string>): Promise<{ path: string } | { refusal: string }> {
  try {
    return { path: await work };
  } catch (error) {
    return { refusal: error instanceof IpcError ? error.message : String(error) };
  }
}

export function SavedOrRefused({ outcome }: { outcome: { path: string } | { refusal: string } | null }) {
  if (outcome === null) return null;
  if ('path' in outcome) return <SavedPath path={outcome.path} />;
  return <p class="refusal" role="alert">{outcome.refusal}</p>;
}

export type Shown = Omit<ShownReport, 'business' | 'madeOn'>;

// The file name and the two saves of what the screen shows; `report` is asked at the moment of
// saving, so the file holds what is on the screen then. Undefined while nothing is shown.
export function SaveReport({ report }: { report: () => Shown | undefined }) {
  const [stem, setStem] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<{ path: string } | { refusal: string } | null>(null);
  const [business] = useLoad(reports.businessEnabled, []);
  const save = async (kind: 'pdf' | 'csv') => {
    const part = report();
    if (part === undefined) return;
    const shown: ShownReport = { ...part, business: business === true, madeOn: today() };
    const name = stem ?? shown.title;
    setOutcome(await saving(kind === 'pdf' ? reports.savePdfReport(name, reportDoc(shown)) : reports.saveReport(name, 'csv', reportCsv(shown))));
  };
  return (
    <div class="save-report">
      <form class="form-row" onSubmit={(e) => e.preventDefault()} aria-label="Save the report">
        <label>
          File name
          <input name="stem" value={stem ?? report()?.title ?? ''} onInput={(e) => setStem(e.currentTarget.value)} />
        </label>
        <button type="button" onClick={() => void save('pdf')}>
          Save as PDF
        </button>
        <button type="button" onClick={() => void save('csv')}>
          Save as CSV
        </button>
      </form>
      <SavedOrRefused outcome={outcome} />
    </div>
  );
}
