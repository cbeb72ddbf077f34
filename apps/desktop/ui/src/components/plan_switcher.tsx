// plan_switcher.tsx: which plan the planning pages show: the base plan or one alternate plan.
// Changing it tells the page, which then reads the newly viewed plan.
import { useEffect, useState } from 'preact/hooks';

import * as scenariosApi from '../api/planning/scenarios';
import type { SavedScenario, ViewedPlan } from '../api/planning/scenarios';
import { IpcError } from '../lib/ipc';
import { useNewest } from './common';
import { Refusal } from './result';

export function PlanSwitcher({ onChange, version = 0 }: { onChange?: () => void; version?: number }) {
  const [state, setState] = useState<{ list: SavedScenario[]; viewed: ViewedPlan }>();
  const [refusal, setRefusal] = useState<string>();
  const slot = useNewest();
  const load = () =>
    slot.answer(
      Promise.all([scenariosApi.listScenarios(), scenariosApi.viewedPlan()]),
      ([list, viewed]) => {
        setState({ list, viewed });
        setRefusal(undefined);
      },
      (error) => setRefusal(error instanceof IpcError ? error.message : String(error)),
    );
  useEffect(() => {
    void load();
  }, [version]);
  const choose = async (value: string) => {
    try {
      await scenariosApi.setActivePlan(value === '' ? null : Number(value));
      await load();
      onChange?.();
    } catch (error) {
      setRefusal(error instanceof IpcError ? error.message : String(error));
    }
  };
  return (
    <div class="form-row plan-switcher">
      <label>
        Plan
        <select
          name="viewedPlan"
          value={state?.viewed.id === null || !state ? '' : String(state.viewed.id)}
          onChange={(e) => void choose(e.currentTarget.value)}
        >
          <option value="">Base plan</option>
          {state?.list.map((entry) => (
            <option key={entry.id} value={String(entry.id)}>
              {entry.name}
            </option>
          ))}
        </select>
      </label>
      <span class="quiet viewed-plan-name">Viewing: {state?.viewed.name ?? '…'}</span>
      <Refusal text={refusal} quiet />
    </div>
  );
}
