// backups.tsx: encrypted snapshots of the books (the schedule and folder, what backups did, the
// copies in the folder, backing up at once) and the portable backup with its restore. Messages
// are shown exactly as the program gave them.
import { useEffect, useRef, useState } from 'preact/hooks';

import * as api from '../../api/backups/backups';
import { counted, dataFolderOf, formOf, settingsText, momentText, restoreRefusal, scheduleText, settingsOf, sizeText, weekdays, type ScheduleForm } from '../../lib/backups/backups';
import { attempt, Loading, useNewest } from '../../components/common';
import { IpcError } from '../../lib/ipc';
import { ListTable, num } from '../../components/list_table';

type Props = { overview: api.BackupOverview; onChange: (overview: api.BackupOverview) => void };

function Schedule({ overview, onChange }: Props) {
  const [form, setForm] = useState<ScheduleForm>(formOf(overview.settings));
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const folderField = useRef<HTMLInputElement>(null);
  const edit = (change: Partial<ScheduleForm>) => {
    setForm({ ...form, ...change });
    setSaved(false);
  };

  const save = async (next: ScheduleForm) => {
    setSaved(false);
    const read = settingsOf(next);
    if (!read.ok) return setRefusal(read.error);
    try {
      const answer = await api.setBackupSettings(read.settings);
      setRefusal(null);
      setForm(formOf(answer.settings));
      setSaved(true);
      onChange(answer);
    } catch (error) {
      setRefusal(error instanceof IpcError ? error.message : String(error));
    }
  };
  const choose = async () => {
    const chosen = await attempt(api.chooseBackupFolder());
    if (chosen === undefined) return;
    if (chosen === null) return folderField.current?.focus();
    edit({ folder: chosen });
  };
  const useDefault = () => {
    const next = { ...form, folder: '' };
    setForm(next);
    void save(next);
  };

  return (
    <form
      class="card"
      aria-label="Backup schedule"
      onSubmit={(e) => {
        e.preventDefault();
        void save(form);
      }}
    >
      <h2>Schedule</h2>
      <p class="quiet">
        Each backup is an encrypted copy of your books. It opens only with this computer's key.
      </p>
      <div class="form-row">
        <label>
          How often
          <select name="frequency" value={form.frequency} onChange={(e) => edit({ frequency: e.currentTarget.value as api.Frequency })}>
            <option value="off">Off</option>
            <option value="daily">Every day</option>
            <option value="weekly">Every week</option>
            <option value="monthly">Every month</option>
          </select>
        </label>
        {form.frequency === 'weekly' ? (
          <label>
            On
            <select name="weekday" value={form.weekday} onChange={(e) => edit({ weekday: Number(e.currentTarget.value) })}>
              {weekdays.map((name, n) => (
                <option key={name} value={n}>
                  {name}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        {form.frequency === 'monthly' ? (
          <label>
            Day of the month
            <select name="dayOfMonth" value={form.dayOfMonth} onChange={(e) => edit({ dayOfMonth: Number(e.currentTarget.value) })}>
              {Array.from({ length: 28 }, (_, n) => (
                <option key={n + 1} value={n + 1}>
                  {n + 1}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        {form.frequency !== 'off' ? (
          <label>
            At
            <input name="time" type="time" value={form.time} onInput={(e) => edit({ time: e.currentTarget.value })} />
          </label>
        ) : null}
        <label>
          Copies to keep
          <input name="keep" inputMode="numeric" size={4} value={form.keep} onInput={(e) => edit({ keep: e.currentTarget.value })} />
        </label>
      </div>
      <div class="form-row">
        <label>
          Folder
          <input
            ref={folderField}
            name="folder"
            size={48}
            placeholder={overview.defaultFolder}
            value={form.folder}
            onInput={(e) => edit({ folder: e.currentTarget.value })}
          />
        </label>
        <button type="button" onClick={() => void choose()}>
          Choose…
        </button>
        <button type="button" onClick={useDefault}>
          Use the default
        </button>
      </div>
      <div class="form-row">
        <button type="submit">Save</button>
        {saved ? <span role="status">Saved.</span> : null}
      </div>
      {refusal !== null ? (
        <p class="problem" role="alert">
          {refusal}
        </p>
      ) : null}
    </form>
  );
}

function Status({ overview, onChange }: Props) {
  const [working, setWorking] = useState(false);
  const { status } = overview;
  const backUpNow = async () => {
    setWorking(true);
    const answer = await attempt(api.backUpNow());
    setWorking(false);
    if (answer !== undefined) onChange(answer);
    // A failure is in the status too.
    else {
      const fresh = await attempt(api.backupOverview());
      if (fresh !== undefined) onChange(fresh);
    }
  };
  return (
    <section class="card" aria-label="Backup status">
      <h2>Backups</h2>
      <dl class="facts">
        <dt>Schedule</dt>
        <dd class="schedule">{scheduleText(overview.settings)}</dd>
        <dt>Folder</dt>
        <dd class="folder">
          {overview.folder}
          {overview.cloudService !== null ? <span class="quiet cloud"> (synced by {overview.cloudService})</span> : null}
        </dd>
        <dt>Next backup</dt>
        <dd class="next-run">{overview.nextRun === null ? 'None scheduled' : momentText(overview.nextRun)}</dd>
        <dt>Last backup</dt>
        <dd class="last-success">
          {status.lastSuccess === null
            ? 'None yet'
            : `${momentText(status.lastSuccess)}${status.lastBytes !== null ? `, ${sizeText(status.lastBytes)}` : ''}`}
        </dd>
        {status.lastError !== null ? (
          <>
            <dt>Last problem</dt>
            <dd class="last-error problem">{status.lastError}</dd>
          </>
        ) : null}
      </dl>
      <div class="form-row">
        <button type="button" class="back-up-now" disabled={working} onClick={() => void backUpNow()}>
          {working ? 'Backing up…' : 'Back up now'}
        </button>
        <button type="button" onClick={() => void attempt(api.openBackupFolder())}>
          Open folder
        </button>
      </div>
    </section>
  );
}

// Marlow has no command that puts a copy back while it runs: the steps to do it by hand, with the
// folders of this computer.
function PuttingBack({ overview }: { overview: api.BackupOverview }) {
  const data = dataFolderOf(overview.defaultFolder);
  return (
    <section class="put-back" aria-label="Putting a copy back">
      <h3>Putting a copy back</h3>
      <p>A copy replaces your books as they are now. Do it by hand, while Marlow is closed:</p>
      <ol class="put-back-steps">
        <li>Quit Marlow (close its window).</li>
        <li>
          In <code class="data-folder">{data}</code>, move <code>marlow.db</code> somewhere safe, with{' '}
          <code>marlow.db-wal</code> and <code>marlow.db-shm</code> if they are there.
        </li>
        <li>
          Copy the backup file you want from <code class="backup-folder">{overview.folder}</code> into that folder and rename
          it <code>marlow.db</code>.
        </li>
        <li>Start Marlow again. Your books are as they were when the copy was taken.</li>
      </ol>
      <p class="quiet">
        A copy is encrypted with this computer's key, kept in the desktop's secret store, so it opens only here, for this
        user. To move your books to another computer, use the portable backup below.
      </p>
    </section>
  );
}

function Copies({ overview }: { overview: api.BackupOverview }) {
  return (
    <section class="card" aria-label="Backup copies">
      <h2>Copies in the folder</h2>
      {overview.backups.length === 0 ? (
        <p class="quiet">No backups in this folder yet.</p>
      ) : (
        <ListTable
          class="grid copies"
          heads={['Taken', 'File', num('Size')]}
          rows={overview.backups}
          row={(copy) => (
            <tr key={copy.path}>
              <td>{momentText(copy.taken)}</td>
              <td class="file-name">{copy.name}</td>
              <td class="num">{sizeText(copy.bytes)}</td>
            </tr>
          )}
        />
      )}
      <PuttingBack overview={overview} />
    </section>
  );
}

// The readable copy of everything, and merging one back in.
function Portable() {
  const [exported, setExported] = useState<string | null>(null);
  const [exporting, setExporting] = useState(false);
  const [picked, setPicked] = useState<File | null>(null);
  const [restoring, setRestoring] = useState(false);
  const [report, setReport] = useState<api.RestoreReport | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const picker = useRef<HTMLInputElement>(null);

  const exportAll = async () => {
    setExporting(true);
    const path = await attempt(api.exportBackup());
    setExporting(false);
    if (path !== undefined) setExported(path);
  };
  const pick = (file: File | null) => {
    setReport(null);
    setRefusal(file === null ? null : restoreRefusal(file.size));
    setPicked(file !== null && restoreRefusal(file.size) === null ? file : null);
  };
  const restore = async () => {
    if (picked === null) return;
    setRestoring(true);
    try {
      const bytes = new Uint8Array(await picked.arrayBuffer());
      setReport(await api.restoreBackup(bytes));
      setRefusal(null);
    } catch (error) {
      setRefusal(error instanceof IpcError ? error.message : String(error));
    } finally {
      setRestoring(false);
      setPicked(null);
      if (picker.current) picker.current.value = '';
    }
  };

  return (
    <section class="card" aria-label="Portable backup">
      <h2>Portable backup</h2>
      <p>
        One readable file of all your books, settings and documents, for this copy of Marlow or another. The file is not
        encrypted: anyone who has it can read everything in it.
      </p>
      <div class="form-row">
        <button type="button" class="export-all" disabled={exporting} onClick={() => void exportAll()}>
          {exporting ? 'Exporting…' : 'Export everything'}
        </button>
        {exported !== null ? (
          <span class="exported" role="status">
            Saved to {exported}
          </span>
        ) : null}
      </div>
      <div class="form-row">
        <label>
          Restore from a file
          <input ref={picker} type="file" name="restore" accept=".json,application/json" onChange={(e) => pick(e.currentTarget.files?.[0] ?? null)} />
        </label>
      </div>
      {picked !== null ? (
        <div class="form-row confirm-restore">
          <span>
            Merge {picked.name} into these books? Only what is missing is added; nothing is removed.
          </span>
          <button type="button" class="restore" disabled={restoring} onClick={() => void restore()}>
            {restoring ? 'Restoring…' : 'Restore'}
          </button>
          <button type="button" disabled={restoring} onClick={() => pick(null)}>
            Cancel
          </button>
        </div>
      ) : null}
      {refusal !== null ? (
        <p class="problem" role="alert">
          {refusal}
        </p>
      ) : null}
      {report !== null ? (
        <dl class="facts restore-report">
          <dt>Lines added</dt>
          <dd class="added">{counted(report.added, 'line', 'lines')}</dd>
          <dt>Duplicates skipped</dt>
          <dd class="duplicates">{counted(report.skippedDuplicates, 'line', 'lines')}</dd>
          <dt>Skipped in closed months</dt>
          <dd class="closed">{counted(report.skippedClosed, 'line', 'lines')}</dd>
          <dt>Settings restored</dt>
          <dd class="settings">{settingsText(report.settingsRestored)}</dd>
          <dt>Documents added</dt>
          <dd class="documents">{counted(report.documentsRestored, 'document', 'documents')}</dd>
          <dt>People not matched</dt>
          <dd class="people">{report.unmatchedPeople.length === 0 ? 'None' : report.unmatchedPeople.join(', ')}</dd>
        </dl>
      ) : null}
      {report !== null && report.shortened.length > 0 ? (
        <ul class="shortened" aria-label="Texts cut short">
          {report.shortened.map((sentence) => (
            <li key={sentence}>{sentence}</li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}

export function BackupsScreen() {
  const [overview, setOverview] = useState<api.BackupOverview | undefined>(undefined);
  const { ask } = useNewest();
  useEffect(() => {
    void attempt(ask(api.backupOverview())).then((answer) => answer !== undefined && setOverview(answer));
  }, []);
  if (overview === undefined) return <Loading />;
  return (
    <div class="stack">
      <Status overview={overview} onChange={setOverview} />
      <Schedule overview={overview} onChange={setOverview} />
      <Copies overview={overview} />
      <Portable />
    </div>
  );
}
