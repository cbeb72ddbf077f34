// merchants.tsx: payee names that look like one merchant (AMZN Mktp, AMAZON MKTPL, Amazon
// Prime), each group with the name proposed for it. Merging keeps one name for the group's lines,
// now and for lines that arrive later (through a smart rule per merchant); a group that is not
// one merchant is dismissed for good.
import { useState } from 'preact/hooks';

import * as merchantsApi from '../../api/books/merchants';
import { attempt, Loading, useLoad } from '../../components/common';

const linesText = (n: number) => `${n} line${n === 1 ? '' : 's'}`;

function Group({ group, index, done }: { group: merchantsApi.LookalikeGroup; index: number; done: (status: string) => void }) {
  const [keep, setKeep] = useState(group.suggested);
  const [left, setLeft] = useState<string[]>([]);
  const total = group.names.reduce((sum, name) => sum + name.lines, 0);
  const toggle = (name: string, merged: boolean) =>
    setLeft(merged ? left.filter((other) => other !== name) : [...left, name]);
  const merge = async (event: Event) => {
    event.preventDefault();
    const names = group.names.map((name) => name.name).filter((name) => !left.includes(name));
    const changed = await attempt(merchantsApi.mergeMerchants(names, keep));
    if (changed === undefined) return;
    done(`Merged into ${keep.trim()}: ${linesText(changed)} renamed.`);
  };
  const dismiss = async () => {
    if ((await attempt(merchantsApi.dismissLookalike(group.key))) === undefined) return;
    done(`${group.names.map((name) => name.name).join(', ')} stay apart.`);
  };
  const choices = `merchant-names-${index}`;
  return (
    <form class="card merchant-group" aria-label={group.suggested} onSubmit={merge}>
      <h2>
        <span class="name">{group.suggested}</span>
        <span class="quiet">{linesText(total)}</span>
      </h2>
      <ul class="names" aria-label="Names">
        {group.names.map((name) => (
          <li key={name.name}>
            <label class="check">
              <input
                type="checkbox"
                aria-label={`Merge ${name.name}`}
                checked={!left.includes(name.name)}
                onChange={(e) => toggle(name.name, e.currentTarget.checked)}
              />
              <span class="name">{name.name}</span>
              <span class="quiet">{linesText(name.lines)}</span>
            </label>
          </li>
        ))}
      </ul>
      <datalist id={choices}>
        {group.names.map((name) => (
          <option key={name.name} value={name.name} />
        ))}
      </datalist>
      <div class="form-row">
        <label>
          Name to keep
          <input name="keep" list={choices} value={keep} onInput={(e) => setKeep(e.currentTarget.value)} />
        </label>
        <button type="submit">Merge</button>
        <button type="button" onClick={() => void dismiss()}>
          Not the same merchant
        </button>
      </div>
    </form>
  );
}

export function Merchants() {
  const [groups, reload] = useLoad(merchantsApi.merchantLookalikes, []);
  const [status, setStatus] = useState('');
  if (groups === undefined) return <Loading />;
  const done = (text: string) => {
    setStatus(text);
    void reload();
  };
  return (
    <div class="stack">
      <p class="lead">
        Names that seem to be one merchant. Merging shows their lines under one name, and lines that arrive later too.
      </p>
      {status === '' ? null : (
        <p role="status" class="status">
          {status}
        </p>
      )}
      {groups.length === 0 ? (
        <p class="quiet">No look-alike names right now.</p>
      ) : (
        groups.map((group, index) => <Group key={group.key} group={group} index={index} done={done} />)
      )}
    </div>
  );
}
