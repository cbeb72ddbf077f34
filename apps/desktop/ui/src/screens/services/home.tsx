// home.tsx: the first screen: the terms of use until they are accepted, once where secrets are
// kept when no secret service keeps them, and the getting-started check list, the Ask box and the
// insights.
import * as applicationApi from '../../api/services/application';
import { attempt, Loading, useLoad } from '../../components/common';
import { AskBox, InsightsCard } from '../ask/ask';

// The version of the terms this page shows and asks the person to accept.
export const termsVersion = '2026-12-05';

// Where each step of the check list is done, on this page: a screen and the filter it opens
// with. A step whose page is not in Marlow yet says so.
const stepLinks: Record<string, { href: string; title: string }> = {
  import: { href: '#/documents', title: 'Documents' },
  categories: { href: '#/transactions?uncategorized=1', title: 'Transactions' },
  budget: { href: '#/overview', title: 'Overview' },
  goal: { href: '#/overview', title: 'Overview' },
};

function Terms() {
  const [accepted, reload] = useLoad(applicationApi.termsAcceptance, []);
  if (accepted === undefined) return null;
  if (accepted !== null && accepted.version === termsVersion)
    return (
      <p class="quiet terms-accepted">
        You accepted the terms of use (version {accepted.version}) on {accepted.acceptedOn}.
      </p>
    );
  const accept = async () => {
    if ((await attempt(applicationApi.acceptTerms(termsVersion))) !== undefined) await reload();
  };
  return (
    <section class="card terms" aria-label="Terms of use">
      <h2>Terms of use</h2>
      <p>
        Marlow keeps your books on this computer, in an encrypted file that only this computer's key opens. What it
        shows you (totals, forecasts, suggestions) is worked out from what you give it and is not financial, tax or legal
        advice.
      </p>
      <p class="quiet">Version {termsVersion}</p>
      <button type="button" onClick={() => void accept()}>
        I accept the terms
      </button>
    </section>
  );
}

// Shown once where no secret service keeps the database key and bank tokens.
function SecretsNotice() {
  const [file, reload] = useLoad(applicationApi.secretsNotice, []);
  if (!file) return null;
  const seen = async () => {
    if ((await attempt(applicationApi.dismissSecretsNotice())) !== undefined) await reload();
  };
  return (
    <section class="card secrets-notice" aria-label="Where your key is kept">
      <h2>Where your key is kept</h2>
      <p>
        This computer has no secret service (such as GNOME Keyring), so your database key and bank sign-in tokens are
        kept in <code class="secrets-file">{file}</code>, a file only your user account can read (mode 0600). Anyone who
        can read your files can open your books.
      </p>
      <button type="button" onClick={() => void seen()}>
        Got it
      </button>
    </section>
  );
}

function Checklist() {
  const [setup] = useLoad(applicationApi.setupProgress, []);
  if (setup === undefined) return <Loading />;
  return (
    <section class="card setup" aria-label="Getting started">
      <h2>Getting started</h2>
      <p class="quiet">
        {setup.complete ? 'All done.' : `${setup.done} of ${setup.steps.length} done.`}
      </p>
      <ul class="steps">
        {setup.steps.map((step) => {
          const link = stepLinks[step.key];
          return (
            <li key={step.key} class={step.done ? 'step done' : 'step'} data-step={step.key}>
              <span class="mark" aria-label={step.done ? 'Done' : 'To do'}>
                {step.done ? '✓' : '○'}
              </span>
              <span class="title">{step.title}</span>
              {link === undefined ? (
                <span class="quiet"> (the {step.page} page isn't in Marlow yet)</span>
              ) : (
                <a href={link.href}> Go to {link.title}</a>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

export function Home() {
  return (
    <div class="stack">
      <p class="lead">Your books stay on this computer, encrypted.</p>
      <Terms />
      <SecretsNotice />
      <AskBox />
      <InsightsCard />
      <Checklist />
    </div>
  );
}
