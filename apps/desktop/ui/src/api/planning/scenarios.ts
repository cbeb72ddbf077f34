// api/planning/scenarios.ts: the alternate plans and saved what-ifs, the viewed plan, make-plan and its
// undo, the per-item plan editor, and the plan cards, comparison and summary.
import { invoke } from '../../lib/ipc';
import type { Household } from '../household/household';
import type { QuickPlanResult } from './plan_result';

export type SavedScenario = {
  id: number;
  name: string;
  changes: unknown[];
  descriptions: string[];
  diffs?: Record<string, unknown>;
  updated?: string;
};

export type ViewedPlan = { id: number | null; name: string };

export type ItemInPlan = { plan: number; name: string; included: boolean; changed: boolean };

export type PlanCard = {
  id: number | null;
  name: string;
  updated: string;
  successRate: number | null;
  problem: string | null;
  viewing: boolean;
};

export type CompareColumn = { name: string; descriptions: string[]; result: QuickPlanResult };
export type CompareReply = { columns: CompareColumn[] };

export type PlanSummary = {
  sentence: string;
  tone: 'good' | 'ok' | 'bad';
  successRate: number;
  horizonAge: number;
  monthlySpendingCents: number;
  retireAge: number | null;
  example: boolean;
};

export const listScenarios = () => invoke<SavedScenario[]>('list_scenarios');
export const deleteScenario = (id: number) => invoke<null>('delete_scenario', { id });
export const renameScenario = (id: number, name: string) => invoke<SavedScenario>('rename_scenario', { id, name });
export const duplicateScenario = (id: number) => invoke<SavedScenario>('duplicate_scenario', { id });
export const moveScenario = (id: number, by: number) => invoke<SavedScenario[]>('move_scenario', { id, by });
export const newPlan = (name: string) => invoke<SavedScenario>('new_plan', { name });
export const saveScenario = (name: string, changes: unknown[]) =>
  invoke<SavedScenario>('save_scenario', { name, changes });

export const setActivePlan = (plan: number | null) => invoke<null>('set_active_plan', { plan });
export const viewedPlan = () => invoke<ViewedPlan>('viewed_plan');
export const makePlan = (id: number) => invoke<Household>('make_plan', { id });
export const undoablePlan = () => invoke<string | null>('undoable_plan');
export const undoMakePlan = () => invoke<Household>('undo_make_plan');

export const itemPlans = (key: string, list: string, id: string) =>
  invoke<ItemInPlan[]>('item_plans', { key, list, id });
export const setItemPlans = (key: string, list: string, id: string, include: number[]) =>
  invoke<ItemInPlan[]>('set_item_plans', { key, list, id, include });
export const itemStates = (plan: number, key: string, list: string) =>
  invoke<Record<string, 'changed' | 'added'>>('item_states', { plan, key, list });
export const useInBase = (plan: number, key: string, list: string, id: string) =>
  invoke<null>('use_in_base', { plan, key, list, id });

export const planCards = (runs: number) => invoke<PlanCard[]>('plan_cards', { runs });
export const compareScenarios = (ids: number[], runs: number) =>
  invoke<CompareReply>('compare_scenarios', { ids, runs });
export const planSummary = () => invoke<PlanSummary>('plan_summary');

export type Imported = { people: number; holdings: number };
export const exportPlanFile = () => invoke<string>('export_plan_file');
export const importPlanFile = (text: string) => invoke<Imported>('import_plan_file', { text });
