// assistants.tsx: Settings → Assistants: whether outside AI assistants may read the books and
// suggest changes, the log of their calls, the suggestions waiting for the person with Approve
// and Decline, and how to connect Claude Desktop or another assistant. Everything an assistant
// sent (tool names, summaries, reasons, results) is shown as text.
import { useEffect, useState } from 'preact/hooks';

import * as assistantsApi from '../../api/assistants/assistants';
import type { AssistantsPage, Proposal } from '../../api/assistants/assistants';
import { loggedAt, statusText } from '../../lib/assistants/assistants';
import { Loading, useLoad } from '../../components/common';
import { IpcError } from '../../lib/ipc';
import { ListTable } from '../../components/list_table';

// Runs a page change; the refusal is shown in place.
function usePageChange(set: (page: AssistantsPage) => void) {
  const [refusal, setRefusal] = useState<string>();
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<AssistantsPage>) => {
    setBusy(true);
    try {
      set(await work());
      setRefusal(undefined);
      window.dispatchEvent(new Event('marlow-suggestions'));
    } catch (error) {
      setRefusal(error instanceof IpcError ? error.message : String(error));
    } finally {
      setBusy(false);
    }
  };
  const shown = refusal ? (
    <p class="refusal" role="alert">
      {refusal}
    </p>
  ) : null;
  return { run, busy, shown };
}

function ProposalRow({ proposal, decide, busy }: { proposal: Proposal; decide: (id: string, approve: boolean) => void; busy: boolean }) {
  return (
    <li class="proposal" data-status={proposal.status}>
      <p class="proposal-summary">{proposal.summary}</p>
      {proposal.reason ? <p class="quiet proposal-reason">{proposal.reason}</p> : null}
      <p class="proposal-status">
        {statusText(proposal.status)}
        {proposal.result ? <span class="proposal-result">: {proposal.result}</span> : null}
      </p>
      {proposal.status === 'pending' ? (
        <div class="form-row">
          <button type="button" disabled={busy} onClick={() => decide(proposal.id, true)}>
            Approve
          </button>
          <button type="button" disabled={busy} onClick={() => decide(proposal.id, false)}>
            Decline
          </button>
        </div>
      ) : null}
    </li>
  );
}

function Page({ page, set }: { page: AssistantsPage; set: (page: AssistantsPage) => void }) {
  const { run, busy, shown } = usePageChange(set);
  const { access, setup } = page;
  return (
    <>
      <section class="card" aria-label="Access">
        <h2>What assistants may do</h2>
        <label>
          <input
            type="checkbox"
            name="access"
            checked={access.enabled}
            disabled={busy}
            onChange={(e) => void run(() => assistantsApi.setAssistantAccess(e.currentTarget.checked))}
          />
          Let AI assistants read my Marlow data
        </label>
        <label>
          <input
            type="checkbox"
            name="suggest"
            checked={access.suggest}
            disabled={busy}
            onChange={(e) => void run(() => assistantsApi.setAssistantSuggestions(e.currentTarget.checked))}
          />
          Let assistants suggest changes
        </label>
        <p class="quiet">Suggestions change nothing until you approve them here.</p>
        {shown}
      </section>

      <section class="card" aria-label="Suggestions">
        <h2>Suggestions</h2>
        {access.proposals.length === 0 ? (
          <p class="quiet">No suggestions yet.</p>
        ) : (
          <ul class="proposals">
            {access.proposals.map((p) => (
              <ProposalRow
                key={p.id}
                proposal={p}
                busy={busy}
                decide={(id, approve) => void run(() => assistantsApi.decideSuggestion(id, approve))}
              />
            ))}
          </ul>
        )}
      </section>

      <section class="card" aria-label="Call log">
        <h2>Calls from assistants</h2>
        {access.log.length === 0 ? (
          <p class="quiet">No calls yet.</p>
        ) : (
          <ListTable
            class="assistant-log"
            heads={['Time', 'Tool', 'OK']}
            rows={access.log}
            row={(entry, i) => (
              <tr key={i}>
                <td>{loggedAt(entry.at)}</td>
                <td class="tool">{entry.tool}</td>
                <td>{entry.ok ? 'Yes' : 'No'}</td>
              </tr>
            )}
          />
        )}
        <button type="button" disabled={busy || access.log.length === 0} onClick={() => void run(assistantsApi.clearAssistantLog)}>
          Clear the log
        </button>
      </section>

      <section class="card" aria-label="Setup">
        <h2>Connect an assistant</h2>
        <p>
          An assistant starts Marlow's server with this command: <code class="setup-command">{setup.command}</code>{' '}
          <code>{setup.args.join(' ')}</code>
        </p>
        <p>For Claude Desktop, add this to its settings file, or let Marlow add it:</p>
        <pre class="setup-json">{setup.configJson}</pre>
        <p>
          Claude Desktop's settings file:{' '}
          {setup.claudeConfigPath ? <code class="setup-path">{setup.claudeConfigPath}</code> : 'not found'}
          {' — '}
          <span class="setup-listed">{setup.claudeHasMarlow ? 'Marlow is listed there.' : 'Marlow is not listed there yet.'}</span>
        </p>
        {setup.warning ? (
          <p class="warning" role="alert">
            {setup.warning}
          </p>
        ) : null}
        <button type="button" disabled={busy} onClick={() => void run(assistantsApi.addToClaudeDesktop)}>
          Add to Claude Desktop
        </button>
      </section>
    </>
  );
}

export function AssistantsScreen() {
  const [loaded] = useLoad(assistantsApi.assistantsPage, []);
  const [page, setPage] = useState<AssistantsPage>();
  const shown = page ?? loaded;
  if (!shown) return <Loading />;
  return <Page page={shown} set={setPage} />;
}

// The navigation's count of suggestions waiting, read again after each decision on the page.
// An assistant's new suggestion comes from another process, so moving between screens reads
// it again too. A refusal only leaves the count out.
export function usePendingSuggestions(): number {
  const [count, reload] = useLoad(assistantsApi.pendingSuggestions, [], true);
  useEffect(() => {
    const again = () => void reload();
    window.addEventListener('marlow-suggestions', again);
    window.addEventListener('hashchange', again);
    return () => {
      window.removeEventListener('marlow-suggestions', again);
      window.removeEventListener('hashchange', again);
    };
  }, [reload]);
  return count ?? 0;
}
