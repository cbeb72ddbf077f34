// ai_settings.tsx: where the AI runs (this computer, Osprey AI cloud after consent, or not at
// all), the engine of each feature, the masking switch, the cloud's notice and status, and the
// log of model calls. Notices, errors and refusals are shown as text, exactly as given.
import { useEffect, useState } from 'preact/hooks';

import { featureLabels, modes, outcomeText, shownMode, withEngine } from '../../lib/ai/ai';
import * as aiApi from '../../api/ai/ai';
import { Loading, useLoad } from '../../components/common';
import { useSaving } from '../../components/saving';
import { ListTable } from '../../components/list_table';

function Settings({ settings, onSaved }: { settings: aiApi.AiSettings; onSaved: (s: aiApi.AiSettings) => void }) {
  const [mode, setMode] = useState(shownMode(settings.mode));
  const [features, setFeatures] = useState(settings.features);
  const [minimize, setMinimize] = useState(settings.minimize);
  const [consent, setConsent] = useState(false);
  const saving = useSaving();
  const save = async () => {
    const answer = await saving.save(() => aiApi.setAiSettings({ mode, features, consent, minimize }));
    if (answer) onSaved(answer);
  };
  return (
    <form
      class="card"
      aria-label="AI settings"
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      <h2>Where the AI runs</h2>
      <fieldset>
        {modes.map((m) => (
          <label key={m.value}>
            <input type="radio" name="mode" value={m.value} checked={mode === m.value} onChange={() => setMode(m.value)} />
            {m.label}
          </label>
        ))}
      </fieldset>
      {mode === 'cloud' && !settings.consented ? (
        <div class="consent" role="group" aria-label="Consent">
          <p>
            With Osprey AI cloud, the text of each question, the lines it is about and the statement tops being named are
            sent to Osprey AI's servers. Before anything is sent, account and card numbers, balances, e-mail addresses and
            your household's names are masked, and the names are put back into the answer here.
          </p>
          <label>
            <input type="checkbox" name="consent" checked={consent} onChange={(e) => setConsent(e.currentTarget.checked)} />
            I agree to send masked text to Osprey AI cloud
          </label>
        </div>
      ) : null}
      {mode === 'cloud' ? (
        <>
          <h3>Engine per feature</h3>
          {features.map((f) => (
            <label key={f.feature}>
              {featureLabels[f.feature] ?? f.feature}
              <select
                name={`engine-${f.feature}`}
                value={f.engine}
                onChange={(e) => setFeatures(withEngine(features, f.feature, e.currentTarget.value as aiApi.Engine))}
              >
                <option value="local">This computer</option>
                <option value="cloud">Osprey AI cloud</option>
              </select>
            </label>
          ))}
          <label>
            <input type="checkbox" name="minimize" checked={minimize} onChange={(e) => setMinimize(e.currentTarget.checked)} />
            Mask numbers, e-mail addresses and names before sending
          </label>
        </>
      ) : null}
      <button type="submit">Save</button>
      {saving.outcome}
    </form>
  );
}

function Notice() {
  const [status] = useLoad(aiApi.aiCloudStatus, []);
  const [notice] = useLoad(aiApi.aiNotice, []);
  return (
    <section class="card" aria-label="Cloud status">
      <h2>Osprey AI cloud</h2>
      {notice ? (
        <p class="notice" role="status" data-kind={notice.kind}>
          {notice.message}
        </p>
      ) : null}
      <p>Service: {status ? status.mode : '…'}</p>
    </section>
  );
}

function Activity() {
  const [entries, reload] = useLoad(aiApi.aiActivity, []);
  useEffect(() => {
    const timer = setInterval(() => void reload(), 2000);
    return () => clearInterval(timer);
  }, [reload]);
  const clear = async () => {
    await aiApi.clearAiActivity();
    await reload();
  };
  if (!entries) return <Loading />;
  return (
    <section class="card" aria-label="AI activity">
      <h2>Activity</h2>
      <p class="quiet">Every model call, with its size. What was asked and answered is not kept.</p>
      {entries.length === 0 ? (
        <p class="quiet">No model calls yet.</p>
      ) : (
        <ListTable
          heads={['Time', 'Task', 'Engine', 'Milliseconds', 'Characters in', 'Characters out', 'Outcome']}
          rows={entries}
          row={(e, n) => (
            <tr key={n} class="activity-row">
              <td>{e.at}</td>
              <td>{e.task}</td>
              <td>{e.engine}</td>
              <td>{e.millis}</td>
              <td>{e.promptChars}</td>
              <td>{e.replyChars}</td>
              <td>{outcomeText(e)}</td>
            </tr>
          )}
        />
      )}
      <button type="button" onClick={() => void clear()}>
        Clear
      </button>
    </section>
  );
}

export function AiSettingsScreen() {
  const [settings, , refusal] = useLoad(aiApi.aiSettings, [], true);
  const [shown, setShown] = useState<aiApi.AiSettings | undefined>(undefined);
  const current = shown ?? settings;
  if (refusal) return <p class="refusal">{refusal}</p>;
  if (!current) return <Loading />;
  return (
    <div class="stack">
      <Settings settings={current} onSaved={setShown} />
      <Notice />
      <Activity />
    </div>
  );
}
