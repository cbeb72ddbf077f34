// household_sync.tsx: the Household page: sharing the books with a partner's computer through a
// folder both can see. Not in a household: start one or join one. Started: the invite code and
// the answers waiting, each with its safety phrase. Paired: the partners, the phrase, the last
// sync, Sync now, the conflicts, and removing a partner or leaving, each confirmed first.
// Everything from the program or the partner is shown as text.
import { useState } from 'preact/hooks';

import * as syncApi from '../../api/sync/household_sync';
import type { HouseholdStatus, InviteInfo } from '../../api/sync/household_sync';
import { Loading, useLoad } from '../../components/common';
import { conflictTitle, folderReportText, lastSyncWhen, reportText, valueText } from '../../lib/sync/household_sync';
import { IpcError } from '../../lib/ipc';
import { ListTable } from '../../components/list_table';

function message(error: unknown): string {
  return error instanceof IpcError ? error.message : String(error);
}

// Runs a change and shows its refusal in place.
function useRefusal(): [string | undefined, <T>(work: () => Promise<T>) => Promise<T | undefined>] {
  const [refusal, setRefusal] = useState<string>();
  const run = async <T,>(work: () => Promise<T>) => {
    try {
      const answer = await work();
      setRefusal(undefined);
      return answer;
    } catch (error) {
      setRefusal(message(error));
      return undefined;
    }
  };
  return [refusal, run];
}

function Refusal({ text }: { text?: string }) {
  return text ? (
    <p class="refusal" role="alert">
      {text}
    </p>
  ) : null;
}

// The system's folder dialog for the shared folder; a cancel leaves the typed path.
function ChooseFolder({ onChosen }: { onChosen: (folder: string) => void }) {
  const [refusal, run] = useRefusal();
  return (
    <>
      <button
        type="button"
        onClick={async () => {
          const chosen = await run(() => syncApi.chooseHouseholdFolder());
          if (chosen) onChosen(chosen);
        }}
      >
        Choose a folder…
      </button>
      <Refusal text={refusal} />
    </>
  );
}

function NotInHousehold({ onInvite, onJoined }: { onInvite: (i: InviteInfo) => void; onJoined: (phrase: string) => void }) {
  const [startFolder, setStartFolder] = useState('');
  const [joinFolder, setJoinFolder] = useState('');
  const [code, setCode] = useState('');
  const [startRefusal, runStart] = useRefusal();
  const [joinRefusal, runJoin] = useRefusal();
  return (
    <>
      <form
        class="card"
        aria-label="Start a household"
        onSubmit={async (e) => {
          e.preventDefault();
          const invite = await runStart(() => syncApi.startHousehold(startFolder));
          if (invite) onInvite(invite);
        }}
      >
        <h2>Start a household</h2>
        <p class="quiet">Choose a folder both computers can see, such as a synced cloud folder or a network share.</p>
        <label>
          Shared folder
          <input name="startFolder" value={startFolder} onInput={(e) => setStartFolder(e.currentTarget.value)} />
        </label>
        <ChooseFolder onChosen={setStartFolder} />
        <button type="submit">Start a household</button>
        <Refusal text={startRefusal} />
      </form>
      <form
        class="card"
        aria-label="Join a household"
        onSubmit={async (e) => {
          e.preventDefault();
          const joined = await runJoin(() => syncApi.joinHousehold(joinFolder, code));
          if (joined) onJoined(joined.phrase);
        }}
      >
        <h2>Join</h2>
        <label>
          Shared folder
          <input name="joinFolder" value={joinFolder} onInput={(e) => setJoinFolder(e.currentTarget.value)} />
        </label>
        <ChooseFolder onChosen={setJoinFolder} />
        <label>
          Invite code
          <input name="code" value={code} autoComplete="off" onInput={(e) => setCode(e.currentTarget.value)} />
        </label>
        <button type="submit">Join</button>
        <Refusal text={joinRefusal} />
      </form>
    </>
  );
}

function Invite({ invite, onInvite }: { invite?: InviteInfo; onInvite: (i: InviteInfo) => void }) {
  const [pending, reloadPending] = useLoad(() => syncApi.householdPending(), []);
  const [refusal, run] = useRefusal();
  const [copied, setCopied] = useState(false);
  return (
    <section class="card" aria-label="Invite">
      <h2>Invite your partner</h2>
      {invite ? (
        <p>
          Invite code: <code data-testid="invite-code">{invite.code}</code>{' '}
          <button
            type="button"
            onClick={async () => {
              await navigator.clipboard?.writeText(invite.code).catch(() => undefined);
              setCopied(true);
            }}
          >
            {copied ? 'Copied' : 'Copy'}
          </button>
        </p>
      ) : (
        <p class="quiet">Make an invite code and read it out to your partner.</p>
      )}
      <button
        type="button"
        onClick={async () => {
          const made = await run(() => syncApi.newHouseholdInvite());
          if (made) {
            setCopied(false);
            onInvite(made);
          }
        }}
      >
        New invite
      </button>{' '}
      <button type="button" onClick={() => void reloadPending()}>
        Look for answers
      </button>
      <Refusal text={refusal} />
      {pending === undefined ? null : pending.length === 0 ? (
        <p class="quiet">No answer yet.</p>
      ) : (
        <ul aria-label="Answers waiting">
          {pending.map((p) => (
            <li key={p.device}>
              Safety phrase: <strong data-testid="pending-phrase">{p.phrase}</strong>{' '}
              <button type="button" onClick={() => void run(() => syncApi.acceptHouseholdPartner(p.device)).then(() => onInvite({ code: '', folder: '' }))}>
                Accept
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function Conflicts({ onSettled }: { onSettled: () => void }) {
  const [conflicts, reload] = useLoad(() => syncApi.householdConflicts(), []);
  const [refusal, run] = useRefusal();
  if (conflicts === undefined) return null;
  const settle = async (id: number, useLost: boolean) => {
    await run(() => syncApi.settleHouseholdConflict(id, useLost));
    await reload();
    onSettled();
  };
  return (
    <section class="card" aria-label="Conflicts">
      <h2>Conflicts</h2>
      {conflicts.length === 0 ? (
        <p class="quiet">No conflicts.</p>
      ) : (
        <ListTable
          heads={['Field', 'Kept (theirs)', 'Lost (yours)', '']}
          rows={conflicts}
          row={(c) => (
            <tr key={c.id}>
              <td>{conflictTitle(c)}</td>
              <td>{valueText(c.kept)}</td>
              <td>{valueText(c.lost)}</td>
              <td>
                <button type="button" onClick={() => void settle(c.id, false)}>
                  Keep theirs
                </button>{' '}
                <button type="button" onClick={() => void settle(c.id, true)}>
                  Use mine
                </button>
              </td>
            </tr>
          )}
        />
      )}
      <Refusal text={refusal} />
    </section>
  );
}

// A button that asks once more before it acts.
function Confirmed({ label, question, act }: { label: string; question: string; act: () => Promise<void> }) {
  const [asking, setAsking] = useState(false);
  if (!asking)
    return (
      <button type="button" onClick={() => setAsking(true)}>
        {label}
      </button>
    );
  return (
    <span role="group" aria-label={question}>
      {question}{' '}
      <button
        type="button"
        onClick={async () => {
          setAsking(false);
          await act();
        }}
      >
        Yes, {label.toLowerCase()}
      </button>{' '}
      <button type="button" onClick={() => setAsking(false)}>
        Cancel
      </button>
    </span>
  );
}

function Paired({ status, reload }: { status: HouseholdStatus; reload: () => Promise<void> }) {
  const [refusal, run] = useRefusal();
  const [report, setReport] = useState<string>();
  const [problems, setProblems] = useState<string[]>([]);
  const [round, setRound] = useState(0);
  const last = status.last;
  const syncNow = async () => {
    const answer = await run(() => syncApi.householdSyncNow());
    if (answer) {
      setReport(folderReportText(answer));
      setProblems(answer.problems);
    }
    setRound(round + 1);
    await reload();
  };
  return (
    <>
      <section class="card" aria-label="Partners">
        <h2>Shared with</h2>
        <ul>
          {status.partners.map((p) => (
            <li key={p}>
              Computer <code>{p}</code>
              {status.partnersGone.includes(p) ? <strong data-testid="partner-gone"> (gone from the folder)</strong> : null}{' '}
              <Confirmed
                label="Remove"
                question="Remove this computer from the household?"
                act={async () => {
                  await run(() => syncApi.removeHouseholdPartner(p));
                  await reload();
                }}
              />
            </li>
          ))}
        </ul>
        {status.phrase ? (
          <p>
            Safety phrase: <strong data-testid="household-phrase">{status.phrase}</strong>
          </p>
        ) : null}
        <p class="quiet">Folder: {status.folder}</p>
      </section>
      <section class="card" aria-label="Sync">
        <h2>Sync</h2>
        {last ? (
          <div data-testid="last-sync">
            <p>
              Last sync {lastSyncWhen(last)}: {reportText(last)}
            </p>
            {last.error ? <p class="refusal">{last.error}</p> : null}
            {last.problems.length > 0 ? (
              <ul aria-label="Problems">
                {last.problems.map((p) => (
                  <li key={p}>{p}</li>
                ))}
              </ul>
            ) : null}
          </div>
        ) : (
          <p class="quiet">Not synced yet.</p>
        )}
        <button type="button" onClick={() => void syncNow()}>
          Sync now
        </button>
        {report ? <p data-testid="sync-report">{report}</p> : null}
        {problems.length > 0 ? (
          <ul aria-label="Sync problems">
            {problems.map((p) => (
              <li key={p}>{p}</li>
            ))}
          </ul>
        ) : null}
        <Refusal text={refusal} />
      </section>
      <Conflicts key={round} onSettled={() => void reload()} />
    </>
  );
}

export function HouseholdSyncScreen() {
  const [status, reload] = useLoad(() => syncApi.householdStatus(), []);
  const [invite, setInvite] = useState<InviteInfo>();
  const [joinedPhrase, setJoinedPhrase] = useState<string>();
  const [refusal, run] = useRefusal();
  if (status === undefined) return <Loading />;
  const inHousehold = status.folder !== null;
  return (
    <div class="stack">
      {!inHousehold ? (
        <NotInHousehold
          onInvite={(i) => {
            setInvite(i);
            void reload();
          }}
          onJoined={(phrase) => {
            setJoinedPhrase(phrase);
            void reload();
          }}
        />
      ) : null}
      {joinedPhrase && inHousehold ? (
        <p class="card">
          Compare this safety phrase with your partner's screen: <strong data-testid="joined-phrase">{joinedPhrase}</strong>
        </p>
      ) : null}
      {inHousehold && !status.paired ? (
        <Invite
          invite={invite?.code ? invite : undefined}
          onInvite={(i) => {
            setInvite(i);
            void reload();
          }}
        />
      ) : null}
      {inHousehold && status.paired ? <Paired status={status} reload={reload} /> : null}
      {inHousehold ? (
        <section class="card" aria-label="Leave">
          <Confirmed
            label="Leave the household"
            question="Leave the household and take this computer's files out of the folder?"
            act={async () => {
              await run(() => syncApi.leaveHousehold());
              setInvite(undefined);
              setJoinedPhrase(undefined);
              await reload();
            }}
          />
          <Refusal text={refusal} />
        </section>
      ) : null}
    </div>
  );
}
