// banks.tsx: the linked banks: connect one through the browser, sync, pause, relink, unlink, and
// the switch of company logos.
import { useEffect, useState } from 'preact/hooks';

import * as banks from '../../api/banks/banks';
import { bankLook, outcomeText, reportText, statusText } from '../../lib/banks/banks';
import { attempt, Loading, useLoad } from '../../components/common';
import { listen } from '../../lib/ipc';

function Bank({ item, changed }: { item: banks.LinkedItem; changed: () => void }) {
  const look = bankLook(item);
  const paused = item.status === 'paused';
  const act = async (work: Promise<unknown>) => {
    if ((await attempt(work)) !== undefined) changed();
  };
  return (
    <li class="bank" aria-label={item.institution}>
      <span class="bank-mark" style={look.color ? { background: look.color } : undefined}>
        {look.logo ? <img src={look.logo} alt="" width={24} height={24} /> : null}
      </span>
      <strong class="bank-name">{item.institution}</strong>
      <span class="bank-status quiet">{statusText(item)}</span>
      {item.status === 'login_required' ? (
        <button type="button" onClick={() => void act(banks.bankRelink(item.itemId))}>
          Sign in again
        </button>
      ) : null}
      <button type="button" onClick={() => void act(banks.bankSetPaused(item.itemId, !paused))}>
        {paused ? 'Resume' : 'Pause'}
      </button>
      <button
        type="button"
        onClick={() => {
          if (confirm(`Unlink ${item.institution}? Its synced lines leave your books.`))
            void act(banks.bankUnlink(item.itemId));
        }}
      >
        Unlink
      </button>
    </li>
  );
}

function Banks() {
  const [items, reload] = useLoad(banks.bankItems, []);
  const [said, setSaid] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);

  // The browser's return from the link page finishes the link here.
  useEffect(
    () =>
      listen('plaid-link', (payload) => {
        const link = payload as banks.LinkReturn;
        setBusy(true);
        void attempt(banks.bankFinishLink(link)).then((report) => {
          setBusy(false);
          if (report) setSaid([`${link.institution}: ${reportText(report)}`]);
          void reload();
        });
      }),
    [reload],
  );

  const syncAll = async () => {
    setBusy(true);
    const outcomes = await attempt(banks.bankSyncAll());
    setBusy(false);
    if (outcomes) setSaid(outcomes.length === 0 ? ['No active banks to sync.'] : outcomes.map(outcomeText));
    void reload();
  };

  if (items === undefined) return <Loading />;
  return (
    <section class="card" aria-label="Banks">
      <h2>Banks</h2>
      {items.length === 0 ? <p class="quiet">No bank is linked.</p> : null}
      <ul class="banks">
        {items.map((item) => (
          <Bank key={item.itemId} item={item} changed={() => void reload()} />
        ))}
      </ul>
      <div class="form-row">
        <button type="button" disabled={busy} onClick={() => void attempt(banks.bankConnect())}>
          Connect a bank
        </button>
        <button type="button" disabled={busy || items.length === 0} onClick={() => void syncAll()}>
          {busy ? 'Syncing…' : 'Sync now'}
        </button>
      </div>
      {said.length > 0 ? (
        <ul class="sync-results" aria-label="Sync results">
          {said.map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}

function Logos() {
  const [on, reload] = useLoad(banks.companyLogosOn, []);
  if (on === undefined) return null;
  return (
    <section class="card" aria-label="Company logos">
      <h2>Company logos</h2>
      <label>
        <input
          type="checkbox"
          name="logos"
          checked={on}
          onChange={(e) => void attempt(banks.setCompanyLogos(e.currentTarget.checked)).then(() => reload())}
        />
        Show company logos, fetched from each company's own website
      </label>
    </section>
  );
}

export function BanksScreen() {
  return (
    <>
      <Banks />
      <Logos />
    </>
  );
}
