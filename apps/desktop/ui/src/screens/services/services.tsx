// services.tsx: the About screen's cards for the maker's services: updates with their banner,
// feedback, and what the daily usage report holds. Release notes and the services' messages
// are outside text: shown as text.
import { useEffect, useState } from 'preact/hooks';

import * as api from '../../api/services/services';
import { Loading, useLoad, useNewest } from '../../components/common';
import { outcome, useShown, type Shown } from '../../components/forms';
import { listen } from '../../lib/ipc';
import { feedbackInput, installCommand, messageLength, messageLimit, progressShare, type FeedbackForm } from '../../lib/services/services';
import { Refusal } from '../../components/result';

// The waiting release, from the check at start or the event of a later check.
function useWaitingUpdate(): api.UpdateInfo | null {
  const [info, setInfo] = useState<api.UpdateInfo | null>(null);
  const slot = useNewest();
  useEffect(() => {
    slot.ask(api.pendingUpdate()).then(
      (waiting) => waiting !== null && setInfo(waiting),
      () => undefined,
    );
    // A release announced while the check at start is out is the newer word.
    return listen('update-available', (payload) => {
      slot.drop();
      setInfo(payload as api.UpdateInfo);
    });
  }, []);
  return info;
}

function Release({ info }: { info: api.UpdateInfo }) {
  return (
    <>
      <p>
        Version <strong class="update-version">{info.version}</strong> is available
        {info.date !== null ? <span class="quiet update-date"> ({info.date})</span> : null}.
      </p>
      {info.notes !== null ? <pre class="update-notes">{info.notes}</pre> : null}
    </>
  );
}

export function UpdateBanner() {
  const info = useWaitingUpdate();
  if (info === null) return null;
  return (
    <div class="banner update-banner" role="status">
      <Release info={info} />
      <a href="#/about">Download it from About</a>
    </div>
  );
}

function Download() {
  const [progress, setProgress] = useState<api.UpdateProgress | null>(null);
  const [shown, setShown] = useState<Shown<api.StagedUpdate>>({});
  const [busy, setBusy] = useState(false);
  useEffect(() => listen('update-progress', (payload) => setProgress(payload as api.UpdateProgress)), []);
  const download = async () => {
    setBusy(true);
    setShown({});
    setProgress(null);
    setShown(await outcome(api.installUpdate));
    setBusy(false);
  };
  const share = progress === null ? undefined : progressShare(progress);
  return (
    <div class="update-download">
      <button type="button" onClick={() => void download()} disabled={busy}>
        Download and check
      </button>
      {busy || progress !== null ? (
        // Without a total the bar has no value, and moves on its own.
        <progress class="update-progress" max={1} {...(share === undefined ? {} : { value: share })} aria-label="Download progress" />
      ) : null}
      {shown.value !== undefined ? (
        <div class="update-staged" role="status">
          <p>
            Version {shown.value.version} is downloaded and its signature checked. Install it with the command
            below; the new version runs from the next start.
          </p>
          <pre class="install-command">{installCommand(shown.value.file)}</pre>
        </div>
      ) : null}
      <Refusal text={shown.refusal} quiet />
    </div>
  );
}

function Updates({ version }: { version: string }) {
  const [settings, , refusal] = useLoad(api.updateSettings, [], true);
  const [current, setCurrent] = useState<api.UpdateSettings | undefined>(undefined);
  const [checked, check] = useShown<api.UpdateInfo | null>();
  const settled = useNewest();
  const waiting = useWaitingUpdate();
  const page = current ?? settings;
  if (refusal !== undefined) return <Refusal text={refusal} quiet />;
  if (page === undefined) return <Loading />;
  const toggle = (on: boolean) => settled.answer(api.setUpdateAutoCheck(on), setCurrent, () => undefined);
  const release = checked.value ?? waiting;
  return (
    <section class="card" aria-label="Updates">
      <h2>Updates</h2>
      <p>
        Version {version}, {page.channel} channel.
      </p>
      <label class="check">
        <input
          type="checkbox"
          name="autoCheck"
          checked={page.autoCheck}
          onChange={(e) => void toggle(e.currentTarget.checked)}
        />
        Check for updates automatically
      </label>
      <div class="form-row">
        <button type="button" onClick={() => void check(outcome(api.checkForUpdate))}>
          Check for updates
        </button>
      </div>
      <Refusal text={checked.refusal} quiet />
      {checked.value === null && waiting === null ? <p class="update-answer">Marlow is up to date.</p> : null}
      {release ? (
        <>
          <Release info={release} />
          <Download />
        </>
      ) : null}
    </section>
  );
}

const categories: [api.FeedbackCategory | '', string][] = [
  ['', 'No category'],
  ['issue', 'Something is wrong'],
  ['feature', 'An idea'],
  ['praise', 'Praise'],
  ['other', 'Something else'],
];

const emptyForm: FeedbackForm = { stars: 0, message: '', category: '', email: '', anonymous: false };

function Feedback() {
  const [form, setForm] = useState<FeedbackForm>(emptyForm);
  const [shown, setShown] = useState<Shown<null>>({});
  const [busy, setBusy] = useState(false);
  const change = (part: Partial<FeedbackForm>) => setForm({ ...form, ...part });
  const send = async (event: Event) => {
    event.preventDefault();
    setBusy(true);
    const sent = await outcome(() => api.sendFeedback(feedbackInput(form)));
    setBusy(false);
    setShown(sent);
    if (sent.refusal === undefined) setForm(emptyForm);
  };
  const length = messageLength(form.message);
  return (
    <form class="card" aria-label="Feedback" onSubmit={send}>
      <h2>Feedback</h2>
      <fieldset class="stars">
        <legend>Your rating</legend>
        {[1, 2, 3, 4, 5].map((n) => (
          <label key={n}>
            <input type="radio" name="stars" value={n} checked={form.stars === n} onChange={() => change({ stars: n })} />
            {n} {n === 1 ? 'star' : 'stars'}
          </label>
        ))}
        <button type="button" onClick={() => change({ stars: 0 })} disabled={form.stars === 0}>
          Clear rating
        </button>
      </fieldset>
      <label>
        A few words
        <textarea name="message" rows={4} value={form.message} onInput={(e) => change({ message: e.currentTarget.value })} />
      </label>
      <p class={length > messageLimit ? 'quiet refusal message-count' : 'quiet message-count'}>
        {length.toLocaleString('en-US')} / {messageLimit.toLocaleString('en-US')}
      </p>
      <label>
        Category
        <select
          name="category"
          value={form.category}
          onChange={(e) => change({ category: e.currentTarget.value as FeedbackForm['category'] })}
        >
          {categories.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label>
        Your e-mail address, if we may answer
        <input
          name="email"
          type="email"
          autocomplete="email"
          value={form.email}
          disabled={form.anonymous}
          onInput={(e) => change({ email: e.currentTarget.value })}
        />
      </label>
      <label class="check">
        <input type="checkbox" name="anonymous" checked={form.anonymous} onChange={(e) => change({ anonymous: e.currentTarget.checked })} />
        Send anonymously
      </label>
      <div class="form-row">
        <button type="submit" disabled={busy}>
          Send feedback
        </button>
      </div>
      {shown.value !== undefined ? <p role="status" class="feedback-thanks">Thank you for your feedback.</p> : null}
      <Refusal text={shown.refusal} quiet />
    </form>
  );
}

function UsageReport() {
  return (
    <section class="card" aria-label="Usage report">
      <h2>Daily usage report</h2>
      <p>
        Once a day Marlow sends its maker a small count of which features were opened, used or left unfinished, how
        many were used in the last 7 and 30 days, the week Marlow was installed, its version, the operating system and
        the processor, signed with this installation's own key. Nothing of your books is in it: no account, amount,
        payee, name or file. It is sent only after you have accepted the terms.
      </p>
    </section>
  );
}

export function ServiceCards({ version }: { version: string }) {
  return (
    <>
      <Updates version={version} />
      <Feedback />
      <UsageReport />
    </>
  );
}
