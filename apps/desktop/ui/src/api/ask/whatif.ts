// api/ask/whatif.ts: the what-if chat: a question read into plan changes and the quick plan before
// and after them, and keeping the changes in the viewed plan.
import { invoke } from '../../lib/ipc';
import type { Household } from '../household/household';
import type { QuickPlanResult } from '../planning/plan_result';

// One typed change, tagged by `kind`; the page sends them back as it got them.
export type Change = { kind: string } & Record<string, unknown>;

export type WhatIfReply = {
  understood: boolean;
  message: string;
  changes: Change[];
  descriptions: string[];
  before: QuickPlanResult | null;
  after: QuickPlanResult | null;
};

export const whatif = (text: string, runs: number, on: number | null) =>
  invoke<WhatIfReply>('whatif', { text, runs, on });
export const keepWhatif = (changes: Change[]) => invoke<Household>('keep_whatif', { changes });
