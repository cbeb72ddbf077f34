// rules.tsx: the smart rules in the order they run, the editor with the rule's own problems shown
// beside it, the preview of the lines a rule would change, and applying a saved rule.
import { useState } from 'preact/hooks';

import * as accountsApi from '../../api/books/accounts';
import * as categoriesApi from '../../api/books/categories';
import * as smartRulesApi from '../../api/books/smart_rules';
import { attempt, LineTable, Loading, useLoad, useNewest } from '../../components/common';
import type { Slot } from '../../lib/newest';
import { IpcError } from '../../lib/ipc';
import { draftOf, emptyDraft, ruleOf, type RuleDraft, type ShareDraft } from '../../lib/books/rules';

function Preview({ preview }: { preview: smartRulesApi.RulePreview }) {
  return (
    <section class="preview" aria-label="Preview">
      <p class="summary">{preview.summary}</p>
      <p>
        Matches {preview.matched} line{preview.matched === 1 ? '' : 's'}; would change {preview.wouldChange}
        {preview.closed > 0 ? `, and ${preview.closed} more in closed months stay as they are` : ''}.
      </p>
      {preview.lines.length === 0 ? null : (
        <LineTable
          rows={preview.lines}
          facts={(line) => ({ ...line, cents: line.amountCents })}
          heads={['Changes']}
          cells={(line) => (
            <td>
              <ul class="changes">
                {line.changes.map((change, index) => (
                  <li key={index}>{change}</li>
                ))}
              </ul>
            </td>
          )}
        />
      )}
      {preview.wouldChange > preview.lines.length ? (
        <p class="quiet">Showing the first {preview.lines.length} of them.</p>
      ) : null}
    </section>
  );
}

type Props = {
  start: RuleDraft;
  accounts: accountsApi.AccountRow[];
  saved: (row: smartRulesApi.SmartRuleRow) => void;
  cancel: () => void;
};

function RuleEditor({ start, accounts, saved, cancel }: Props) {
  const [draft, setDraft] = useState(start);
  const [problem, setProblem] = useState('');
  const [preview, setPreview] = useState<smartRulesApi.RulePreview | null>(null);
  const set = (change: Partial<RuleDraft>) => setDraft({ ...draft, ...change });
  const setShare = (index: number, change: Partial<ShareDraft>) =>
    set({ split: draft.split.map((share, at) => (at === index ? { ...share, ...change } : share)) });

  // The rule's own problem ("Add at least one action.") stays beside the editor, not in the bar.
  // Through `slot`, an answer or problem of an older press that comes after a newer one is dropped.
  const ask = async <T,>(work: (rule: smartRulesApi.SmartRule) => Promise<T>, slot?: Slot): Promise<T | undefined> => {
    const rule = ruleOf(draft);
    if (!rule.ok) {
      slot?.drop();
      setProblem(rule.error);
      return undefined;
    }
    try {
      const sent = work(rule.value);
      const answer = await (slot ? slot.ask(sent) : sent);
      setProblem('');
      return answer;
    } catch (error) {
      setProblem(error instanceof IpcError ? error.message : String(error));
      return undefined;
    }
  };
  const previews = useNewest();
  const showPreview = async () => {
    const answer = await ask(smartRulesApi.previewSmartRule, previews);
    setPreview(answer ?? null);
  };
  const save = async (event: Event) => {
    event.preventDefault();
    const row = await ask(smartRulesApi.saveSmartRule);
    if (row !== undefined) saved(row);
  };
  const toggleAccount = (id: number, on: boolean) =>
    set({ accounts: on ? [...draft.accounts, id] : draft.accounts.filter((other) => other !== id) });

  return (
    <form class="card rule-editor" onSubmit={save} aria-label="Rule">
      <h2>{draft.id > 0 ? 'Change rule' : 'New rule'}</h2>
      <div class="form-row">
        <label>
          Name
          <input name="name" value={draft.name} onInput={(e) => set({ name: e.currentTarget.value })} />
        </label>
        <label class="check">
          <input type="checkbox" name="enabled" checked={draft.enabled} onChange={(e) => set({ enabled: e.currentTarget.checked })} />
          On
        </label>
      </div>
      <fieldset>
        <legend>When</legend>
        <div class="form-row">
          <label>
            Merchant
            <select name="merchantHow" value={draft.merchantHow} onChange={(e) => set({ merchantHow: e.currentTarget.value as smartRulesApi.MerchantHow })}>
              <option value="contains">contains</option>
              <option value="exact">is exactly</option>
              <option value="startsWith">starts with</option>
            </select>
          </label>
          <input aria-label="Merchant text" name="merchantText" value={draft.merchantText} onInput={(e) => set({ merchantText: e.currentTarget.value })} />
        </div>
        <div class="form-row">
          <label>
            Direction
            <select name="direction" value={draft.direction} onChange={(e) => set({ direction: e.currentTarget.value as RuleDraft['direction'] })}>
              <option value="">Either</option>
              <option value="out">Money out</option>
              <option value="in">Money in</option>
            </select>
          </label>
          <label>
            Amount at least
            <input name="minAmount" class="amount-input" inputMode="decimal" value={draft.minAmount} onInput={(e) => set({ minAmount: e.currentTarget.value })} />
          </label>
          <label>
            Amount up to
            <input name="maxAmount" class="amount-input" inputMode="decimal" value={draft.maxAmount} onInput={(e) => set({ maxAmount: e.currentTarget.value })} />
          </label>
        </div>
        <div class="form-row">
          <label>
            Categories, separated by commas
            <input name="categories" list="category-choices" value={draft.categories} onInput={(e) => set({ categories: e.currentTarget.value })} />
          </label>
          <label class="check">
            <input type="checkbox" checked={draft.uncategorized} onChange={(e) => set({ uncategorized: e.currentTarget.checked })} />
            Lines without a category
          </label>
          <label>
            Owners, separated by commas
            <input name="owners" value={draft.owners} onInput={(e) => set({ owners: e.currentTarget.value })} />
          </label>
        </div>
        {accounts.length === 0 ? null : (
          <div class="form-row accounts-pick" role="group" aria-label="Accounts">
            <span>Accounts</span>
            {accounts.map((account) => (
              <label class="check" key={account.id}>
                <input type="checkbox" checked={draft.accounts.includes(account.id)} onChange={(e) => toggleAccount(account.id, e.currentTarget.checked)} />
                {account.name}
              </label>
            ))}
          </div>
        )}
      </fieldset>
      <fieldset>
        <legend>Then</legend>
        <div class="form-row">
          <label>
            File under
            <input name="category" list="category-choices" value={draft.category} onInput={(e) => set({ category: e.currentTarget.value })} />
          </label>
          <label>
            Show the merchant as
            <input name="rename" value={draft.rename} onInput={(e) => set({ rename: e.currentTarget.value })} />
          </label>
          <label>
            Add tags
            <input name="addTags" value={draft.addTags} onInput={(e) => set({ addTags: e.currentTarget.value })} />
          </label>
        </div>
        <div class="form-row">
          <label>
            Side
            <select name="side" value={draft.side} onChange={(e) => set({ side: e.currentTarget.value as RuleDraft['side'] })}>
              <option value="">Leave as is</option>
              <option value="personal">Personal</option>
              <option value="business">Business</option>
            </select>
          </label>
          <label class="check">
            <input type="checkbox" name="hide" checked={draft.hide} onChange={(e) => set({ hide: e.currentTarget.checked })} />
            Hide from totals
          </label>
        </div>
        <div class="shares" role="group" aria-label="Split shares">
          {draft.split.map((share, index) => (
            <div class="form-row" key={index}>
              <input aria-label={`Share ${index + 1} category`} list="category-choices" value={share.category} onInput={(e) => setShare(index, { category: e.currentTarget.value })} />
              <input aria-label={`Share ${index + 1} percent`} class="amount-input" value={share.percent} onInput={(e) => setShare(index, { percent: e.currentTarget.value })} />
              <span>%</span>
              <select aria-label={`Share ${index + 1} side`} value={share.side} onChange={(e) => setShare(index, { side: e.currentTarget.value })}>
                <option value="">Line's side</option>
                <option value="personal">Personal</option>
                <option value="business">Business</option>
              </select>
              <button type="button" aria-label={`Remove share ${index + 1}`} onClick={() => set({ split: draft.split.filter((_, at) => at !== index) })}>
                ×
              </button>
            </div>
          ))}
          <button type="button" onClick={() => set({ split: [...draft.split, { category: '', percent: '', side: '' }] })}>
            Add a split share
          </button>
        </div>
      </fieldset>
      {problem === '' ? null : (
        <p class="problem" role="alert">
          {problem}
        </p>
      )}
      <div class="form-row">
        <button type="button" onClick={() => void showPreview()}>
          Preview
        </button>
        <button type="submit">Save rule</button>
        <button type="button" onClick={cancel}>
          Cancel
        </button>
      </div>
      {preview === null ? null : <Preview preview={preview} />}
    </form>
  );
}

export function Rules() {
  const [rows, reload] = useLoad(smartRulesApi.smartRules, []);
  const [accountRows] = useLoad(accountsApi.accounts, []);
  const [choices] = useLoad(categoriesApi.categoryChoices, []);
  const [editing, setEditing] = useState<RuleDraft | null>(null);
  const [editorVersion, setEditorVersion] = useState(0);
  const [status, setStatus] = useState('');
  const edit = (draft: RuleDraft | null) => {
    setEditing(draft);
    setEditorVersion((v) => v + 1);
  };
  const act = async (work: Promise<unknown>, note?: (answer: unknown) => string) => {
    const answer = await attempt(work);
    if (answer !== undefined && note) setStatus(note(answer));
    await reload();
  };
  if (rows === undefined) return <Loading />;
  return (
    <div class="stack">
      <datalist id="category-choices">
        {(choices ?? []).map((name) => (
          <option key={name} value={name} />
        ))}
      </datalist>
      {status === '' ? null : <p role="status">{status}</p>}
      {rows.length === 0 ? (
        <p class="quiet">No rules yet. A rule files, renames, tags, hides or splits the lines it matches.</p>
      ) : (
        <ol class="rules" aria-label="Rules">
          {rows.map((row, index) => (
            <li key={row.id} class={row.enabled ? 'card rule' : 'card rule off'} data-rule={row.name}>
              <div class="rule-text">
                <strong class="name">{row.name || 'Unnamed rule'}</strong>
                {row.enabled ? null : <span class="quiet"> (off)</span>}
                <p class="summary">{row.summary}</p>
              </div>
              <div class="form-row">
                <button type="button" onClick={() => edit(draftOf(row))}>
                  Edit
                </button>
                <button type="button" aria-label="Move up" disabled={index === 0} onClick={() => void act(smartRulesApi.moveSmartRule(row.id, true))}>
                  ↑
                </button>
                <button type="button" aria-label="Move down" disabled={index === rows.length - 1} onClick={() => void act(smartRulesApi.moveSmartRule(row.id, false))}>
                  ↓
                </button>
                <button
                  type="button"
                  onClick={() =>
                    void act(smartRulesApi.applySmartRule(row.id), (n) => `${row.name || 'The rule'} changed ${n} line${n === 1 ? '' : 's'}.`)
                  }
                >
                  Apply now
                </button>
                <button type="button" class="danger" onClick={() => void act(smartRulesApi.deleteSmartRule(row.id), () => `Deleted ${row.name || 'the rule'}.`)}>
                  Delete
                </button>
              </div>
            </li>
          ))}
        </ol>
      )}
      {editing === null ? (
        <button type="button" onClick={() => edit(emptyDraft())}>
          New rule
        </button>
      ) : (
        <RuleEditor
          key={editorVersion}
          start={editing}
          accounts={accountRows ?? []}
          saved={(row) => {
            setStatus(`Saved ${row.name || 'the rule'}.`);
            edit(null);
            void reload();
          }}
          cancel={() => edit(null)}
        />
      )}
    </div>
  );
}
