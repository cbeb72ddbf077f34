// investments.tsx: the Investments page: the holdings table (edited in place, or read from a
// pasted exported file for review before saving), adding an asset held as an account of its own,
// and the checkup of the holdings for a chosen risk level: the mix against its target, the fees
// and the flags.
import { useEffect, useState } from 'preact/hooks';

import * as goalsApi from '../../api/goals/goals';
import type { AssetClass, Checkup, Holding, Risk } from '../../api/goals/goals';
import { Amount, attempt, Loading, useLoad, useNewest } from '../../components/common';
import { showError } from '../../lib/errors';
import { rateText } from '../../lib/goals/goals';
import { EstimateValue } from '../../components/ask_aids';
import { centsForInput, formatPercent, parseAmount, parsePercent } from '../../lib/money';
import { ListTable, num } from '../../components/list_table';

const classes: AssetClass[] = ['stock', 'bond', 'cash', 'other'];

function HoldingRow({ holding, set, drop }: { holding: Holding; set: (h: Holding) => void; drop: () => void }) {
  const [value, setValue] = useState(centsForInput(holding.valueCents));
  const [fee, setFee] = useState(formatPercent(holding.expenseBp));
  const readValue = () => {
    const cents = parseAmount(value);
    if (!cents.ok) return showError(cents.error);
    set({ ...holding, valueCents: cents.value });
  };
  const readFee = () => {
    const bp = parsePercent(fee);
    if (!bp.ok) return showError('Enter the fee like 0.05.');
    set({ ...holding, expenseBp: bp.value });
  };
  return (
    <tr data-holding={holding.name}>
      <td>
        <input aria-label="Holding name" value={holding.name} onChange={(e) => set({ ...holding, name: e.currentTarget.value })} />
      </td>
      <td>
        <input aria-label={`Value of ${holding.name}`} class="amount-input" value={value} onInput={(e) => setValue(e.currentTarget.value)} onBlur={readValue} />
      </td>
      <td>
        <select aria-label={`Class of ${holding.name}`} value={holding.class} onChange={(e) => set({ ...holding, class: e.currentTarget.value as AssetClass })}>
          {classes.map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
      </td>
      <td>
        <input aria-label={`Fee of ${holding.name}`} size={5} value={fee} onInput={(e) => setFee(e.currentTarget.value)} onBlur={readFee} />%
      </td>
      <td>
        <input type="checkbox" aria-label={`${holding.name} is one company's stock`} checked={holding.singleStock} onChange={(e) => set({ ...holding, singleStock: e.currentTarget.checked })} />
      </td>
      <td>
        <button type="button" onClick={drop}>
          Remove
        </button>
      </td>
    </tr>
  );
}

function AddHolding() {
  const [name, setName] = useState('');
  const [kind, setKind] = useState<string>(goalsApi.assetKinds[0]);
  const [value, setValue] = useState('');
  const add = async (event: Event) => {
    event.preventDefault();
    const cents = parseAmount(value);
    if (!cents.ok) return showError(cents.error);
    if ((await attempt(goalsApi.addHolding(name, kind, cents.value))) === undefined) return;
    setName('');
    setValue('');
  };
  return (
    <form class="card inline" aria-label="Add an asset" onSubmit={add}>
      <h2>An asset kept as an account</h2>
      <input aria-label="Asset name" placeholder="2019 Honda Civic" value={name} onInput={(e) => setName(e.currentTarget.value)} />
      <select aria-label="Asset kind" value={kind} onChange={(e) => setKind(e.currentTarget.value)}>
        {goalsApi.assetKinds.map((k) => (
          <option key={k} value={k}>
            {k}
          </option>
        ))}
      </select>
      <input aria-label="Asset value" class="amount-input" value={value} onInput={(e) => setValue(e.currentTarget.value)} />
      <button type="submit">Add asset</button>
      <EstimateValue kind={kind} use={setValue} />
    </form>
  );
}

function CheckupCard({ version }: { version: number }) {
  const [risk, setRisk] = useState<Risk>('moderate');
  const [checkup, , refusal] = useLoad<Checkup>(() => goalsApi.investmentCheckup(risk), [risk, version], true);
  return (
    <section class="card checkup" aria-label="Checkup">
      <h2>Checkup</h2>
      <label>
        Risk
        <select name="risk" value={risk} onChange={(e) => setRisk(e.currentTarget.value as Risk)}>
          <option value="conservative">Conservative</option>
          <option value="moderate">Moderate</option>
          <option value="aggressive">Aggressive</option>
        </select>
      </label>
      {refusal ? <p class="refusal">{refusal}</p> : null}
      {checkup ? (
        <>
          <ListTable
            class="mix"
            heads={['Class', num('Now'), num('Target')]}
            rows={checkup.mix}
            row={(s) => (
              <tr key={s.class} data-class={s.class}>
                <td>{s.class}</td>
                <td class="num">{rateText(s.share)}</td>
                <td class="num">{rateText(s.target)}</td>
              </tr>
            )}
          />
          <p class="fees">
            Fees: {rateText(checkup.weightedFee)} a year, <Amount cents={checkup.yearlyFeeCents} />; over 20 years{' '}
            <Amount cents={checkup.feeCost20yCents} />.
          </p>
          <ul class="flags">
            {checkup.flags.map((f, i) => (
              <li key={i}>
                <strong>{f.name}</strong> ({rateText(f.share)}): {f.reason}
              </li>
            ))}
          </ul>
        </>
      ) : null}
    </section>
  );
}

export function InvestmentsScreen() {
  const [stored, reload] = useLoad(goalsApi.holdings, []);
  const [list, setList] = useState<Holding[] | undefined>(undefined);
  const [pasted, setPasted] = useState('');
  const [version, setVersion] = useState(0);
  useEffect(() => setList(stored), [stored]);
  const save = async () => {
    if (list === undefined) return;
    if ((await attempt(goalsApi.saveHoldings(list))) === undefined) return;
    await reload();
    setVersion((v) => v + 1);
  };
  const { ask } = useNewest();
  const read = async (event: Event) => {
    event.preventDefault();
    const found = await attempt(ask(goalsApi.parseHoldings(pasted)));
    if (found !== undefined) setList(found);
  };
  const add = () => setList([...(list ?? []), { name: 'New holding', valueCents: 0, class: 'stock', expenseBp: 0, singleStock: false }]);
  return (
    <>
      {list === undefined ? <Loading /> : null}
      {list !== undefined ? (
        <section class="card" aria-label="Holdings">
          <ListTable
            class="holdings"
            heads={['Holding', 'Value', 'Class', 'Fee a year', 'One company', '']}
            rows={list}
            row={(h, i) => (
              <HoldingRow
                key={`${i}:${h.name}`}
                holding={h}
                set={(next) => setList(list.map((old, j) => (j === i ? next : old)))}
                drop={() => setList(list.filter((_, j) => j !== i))}
              />
            )}
          />
          <button type="button" onClick={add}>
            Add a holding
          </button>
          <button type="button" onClick={() => void save()}>
            Save holdings
          </button>
          <form onSubmit={read}>
            <label>
              Paste an exported holdings file
              <textarea name="pasted" rows={4} value={pasted} onInput={(e) => setPasted(e.currentTarget.value)} />
            </label>
            <button type="submit">Read the file</button>
          </form>
        </section>
      ) : null}
      <AddHolding />
      <CheckupCard version={version} />
    </>
  );
}
