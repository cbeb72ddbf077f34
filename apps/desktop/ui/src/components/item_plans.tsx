// item_plans.tsx: beside one household list item (an income, a child), the plans that hold it,
// its "changed" or "added" mark in the viewed plan, and putting the viewed plan's version into
// the base plan.
import { useEffect, useState } from 'preact/hooks';

import * as scenariosApi from '../api/planning/scenarios';
import type { ItemInPlan } from '../api/planning/scenarios';
import { IpcError } from '../lib/ipc';
import { useNewest } from './common';

const message = (error: unknown) => (error instanceof IpcError ? error.message : String(error));

export type ItemList = 'streams' | 'children';

type Marks = { viewed: number | null; states: Record<ItemList, Record<string, 'changed' | 'added'>> };

async function readMarks(): Promise<Marks> {
  const viewed = (await scenariosApi.viewedPlan()).id;
  if (viewed === null) return { viewed, states: { streams: {}, children: {} } };
  const [streams, children] = await Promise.all([
    scenariosApi.itemStates(viewed, 'household', 'streams'),
    scenariosApi.itemStates(viewed, 'household', 'children'),
  ]);
  return { viewed, states: { streams, children } };
}

// The viewed plan (none for the base) and its marks on each list's items, by item id.
export function useItemMarks(version: number) {
  const [marks, setMarks] = useState<Marks>({ viewed: null, states: { streams: {}, children: {} } });
  const { ask } = useNewest();
  useEffect(() => {
    ask(readMarks()).then(setMarks, () => {
      // Marks are a help: without them the editor still works.
    });
  }, [version]);
  return marks;
}

export function ItemPlans(props: {
  list: ItemList;
  id: string | undefined;
  viewed: number | null;
  mark?: 'changed' | 'added';
  onChange: () => void;
}) {
  const { list, id, viewed, mark } = props;
  const [plans, setPlans] = useState<ItemInPlan[]>();
  const [refusal, setRefusal] = useState<string>();
  // The list as read on opening and as each change answers: only the newest is shown.
  const shown = useNewest();
  if (!id) return null;
  const load = () =>
    shown.answer(
      scenariosApi.itemPlans('household', list, id),
      (answer) => {
        setPlans(answer);
        setRefusal(undefined);
      },
      (error) => setRefusal(message(error)),
    );
  const toggle = async (plan: number, include: boolean) => {
    const chosen = (plans ?? []).filter((p) => (p.plan === plan ? include : p.included)).map((p) => p.plan);
    const changed = scenariosApi.setItemPlans('household', list, id, chosen);
    void shown.answer(changed, setPlans, (error) => setRefusal(message(error)));
    if (await changed.then(() => true, () => false)) props.onChange();
  };
  const toBase = async () => {
    if (viewed === null) return;
    try {
      await scenariosApi.useInBase(viewed, 'household', list, id);
      props.onChange();
    } catch (error) {
      setRefusal(message(error));
    }
  };
  return (
    <span class="item-plans">
      {mark && <span class={`item-mark mark-${mark}`}>{mark}</span>}
      {mark && viewed !== null && (
        <button type="button" onClick={() => void toBase()}>
          Use in base
        </button>
      )}
      <details onToggle={(e) => (e.currentTarget as HTMLDetailsElement).open && void load()}>
        <summary>Plans</summary>
        {plans?.length === 0 && <span class="quiet">No other plans.</span>}
        {plans?.map((p) => (
          <label key={p.plan}>
            <input type="checkbox" checked={p.included} onChange={(e) => void toggle(p.plan, e.currentTarget.checked)} />
            {p.name}
            {p.changed && ' (changed)'}
          </label>
        ))}
        {refusal !== undefined && <span class="refusal">{refusal}</span>}
      </details>
    </span>
  );
}
