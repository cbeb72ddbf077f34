// models.tsx: the built-in model for this computer's memory (its size, where its file lives,
// whether it is installed), its download with pause, cancel and remove (in a build without
// download addresses, where to place the file instead), and the address of a model server of
// the person's own. Messages are shown as text, exactly as given.
import { useEffect, useState } from 'preact/hooks';

import { progressPercent, progressText } from '../../lib/ai/ai';
import * as aiApi from '../../api/ai/ai';
import { attempt, Loading, useLoad } from '../../components/common';
import { useSaving } from '../../components/saving';

function BuiltIn() {
  const [status, reloadStatus, refusal] = useLoad(aiApi.modelStatus, [], true);
  const [progress, reloadProgress] = useLoad(aiApi.modelProgress, []);
  const [asked, setAsked] = useState(false);
  // Polled while a download runs, and once more after a start, which may end before the first poll.
  useEffect(() => {
    if (asked && progress && !progress.running) setAsked(false);
  }, [progress]);
  useEffect(() => {
    if (!asked && !progress?.running) return;
    const timer = setInterval(() => {
      void reloadProgress();
      void reloadStatus();
    }, 500);
    return () => clearInterval(timer);
  }, [asked, progress?.running]);
  if (refusal) return <p class="refusal">{refusal}</p>;
  if (!status || !progress) return <Loading />;
  const start = async () => {
    if ((await attempt(aiApi.startModelDownload(status.id))) === undefined) return;
    setAsked(true);
    await reloadProgress();
  };
  const stop = async (discard: boolean) => {
    await attempt(aiApi.cancelModelDownload(discard));
    await reloadProgress();
  };
  const remove = async () => {
    await attempt(aiApi.removeModel(status.id));
    await reloadStatus();
  };
  return (
    <section class="card" aria-label="Built-in model">
      <h2>Built-in model</h2>
      <p>This computer has {status.ramGb} GB of memory.</p>
      <p>
        Recommended: <strong>{status.name}</strong>, {status.sizeMb.toLocaleString('en-US')} MB
      </p>
      <p>
        File: <code class="model-path">{status.path}</code>
      </p>
      <p class="model-installed">{status.installed ? 'Installed' : 'Not installed'}</p>
      <p class="quiet">Running it needs llama.cpp's llama-server program on this computer.</p>
      {progress.running ? (
        <>
          <progress max={100} value={progressPercent(progress)} />
          <span>{progressText(progress)}</span>
          <button type="button" onClick={() => void stop(false)}>
            Pause
          </button>
          <button type="button" onClick={() => void stop(true)}>
            Cancel and discard
          </button>
        </>
      ) : status.installed ? (
        <button type="button" onClick={() => void remove()}>
          Remove
        </button>
      ) : status.downloadable ? (
        <button type="button" onClick={() => void start()}>
          Download
        </button>
      ) : (
        <p class="model-place">This build doesn't download models: place the model file at the path above to use it.</p>
      )}
      {progress.error ? (
        <p class="refusal download-error" role="alert">
          {progress.error}
        </p>
      ) : null}
    </section>
  );
}

function Server() {
  const [settings] = useLoad(aiApi.modelSettings, []);
  const [endpoint, setEndpoint] = useState<string | null>(null);
  const [name, setName] = useState<string | null>(null);
  const saving = useSaving();
  if (!settings) return <Loading />;
  const save = async () => {
    const answer = await saving.save(() => aiApi.setModel(endpoint ?? settings.endpoint, name ?? settings.name));
    if (!answer) return;
    setEndpoint(answer.endpoint);
    setName(answer.name);
  };
  return (
    <form
      class="card"
      aria-label="Model server"
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      <h2>Your own model server</h2>
      <p class="quiet">An Ollama or OpenAI-style server running on this computer. Leave the address empty to stop using one.</p>
      <label>
        Address
        <input name="endpoint" value={endpoint ?? settings.endpoint} placeholder="http://127.0.0.1:11434/api/generate" onInput={(e) => setEndpoint(e.currentTarget.value)} />
      </label>
      <label>
        Model name
        <input name="name" value={name ?? settings.name} placeholder="llama3.2" onInput={(e) => setName(e.currentTarget.value)} />
      </label>
      <button type="submit">Save</button>
      {saving.outcome}
    </form>
  );
}

export function ModelsScreen() {
  return (
    <div class="stack">
      <BuiltIn />
      <Server />
    </div>
  );
}
