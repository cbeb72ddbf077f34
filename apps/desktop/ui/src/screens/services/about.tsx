// about.tsx: what this build is, the program's log, and erasing everything.
import { useState } from 'preact/hooks';

import * as applicationApi from '../../api/services/application';
import { attempt, Loading, useLoad } from '../../components/common';
import { ServiceCards } from './services';

const confirmWord = 'DELETE';

function About() {
  const [info] = useLoad(applicationApi.appInfo, []);
  if (info === undefined) return <Loading />;
  return (
    <section class="card" aria-label="About">
      <h2>About {info.name}</h2>
      <dl class="facts">
        <dt>Version</dt>
        <dd class="version">{info.version}</dd>
        <dt>Build</dt>
        <dd>{info.build}</dd>
        <dt>Revision</dt>
        <dd>{info.commit}</dd>
        <dt>Mode</dt>
        <dd>{info.mode}</dd>
      </dl>
    </section>
  );
}

function Services() {
  const [info] = useLoad(applicationApi.appInfo, []);
  if (info === undefined) return null;
  return <ServiceCards version={info.version} />;
}

function Log() {
  const [lines, setLines] = useState(200);
  const [tail, reload] = useLoad(() => applicationApi.logTail(lines), [lines]);
  const [folder] = useLoad(applicationApi.logFolder, []);
  return (
    <section class="card" aria-label="Log">
      <h2>Log</h2>
      <p class="quiet">{folder ? `Kept in ${folder}` : 'Logging has not started.'}</p>
      <form class="form-row" onSubmit={(e) => e.preventDefault()}>
        <label>
          Last lines
          <select name="lines" value={lines} onChange={(e) => setLines(Number(e.currentTarget.value))}>
            {[50, 200, 500, 2000].map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </label>
        <button type="button" onClick={() => void reload()}>
          Refresh
        </button>
      </form>
      {tail === undefined ? <Loading /> : <pre class="log">{tail === '' ? 'The log is empty.' : tail}</pre>}
    </section>
  );
}

function Erase() {
  const [word, setWord] = useState('');
  const [erased, setErased] = useState<string | null>(null);
  const erase = async (event: Event) => {
    event.preventDefault();
    const remains = await attempt(applicationApi.eraseAllData(word));
    if (remains === undefined) return;
    setWord('');
    setErased(remains);
  };
  return (
    <form class="card danger-zone" onSubmit={erase} aria-label="Erase all data">
      <h2>Erase all data</h2>
      <p>
        This removes every account, line, document and setting from this computer and leaves this computer's household.
        It can't be undone. Type {confirmWord} to confirm.
      </p>
      {erased !== null ? <p role="status">{erased}</p> : null}
      <div class="form-row">
        <input name="confirm" aria-label="Confirmation word" autocomplete="off" value={word} onInput={(e) => setWord(e.currentTarget.value)} />
        <button type="submit" class="danger" disabled={word.trim() !== confirmWord}>
          Erase everything
        </button>
      </div>
    </form>
  );
}

export function AboutScreen() {
  return (
    <div class="stack">
      <About />
      <Services />
      <Log />
      <Erase />
    </div>
  );
}
