// api/ask/ask_changes.ts: Ask's change batches: a question that asks for changes gives proposals to
// approve together; nothing changes until the person approves.
import { invoke } from '../../lib/ipc';
import type { Proposal } from '../assistants/assistants';

export type ChangeBatch = { id: string; intro: string; proposals: Proposal[] };

export type BatchOutcome = { approved: number; declined: number; failed: string[] };

// Null when the question asks for no changes or nothing was found.
export const askChanges = (question: string) =>
  invoke<ChangeBatch | null>('ask_changes', { question });
export const decideAskBatch = (batch: string, approve: string[]) =>
  invoke<BatchOutcome>('decide_ask_batch', { batch, approve });
