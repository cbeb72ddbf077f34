// api/ask/ask.ts: the Ask box, the dashboard's insights, and the AI aids of the plan, transactions
// and asset pages.
import type { Cents } from '../../lib/money';
import { invoke } from '../../lib/ipc';
import type { TxnRow } from '../books/transactions';

export type Fact = { label: string; cents: Cents };
export type Answer = { understood: boolean; text: string; facts: Fact[]; behind: TxnRow[] };
export type Insight = { kind: string; text: string };
export type Compare = { beforeRate: number; afterRate: number; change: string };
export type ExplainFacts = {
  successRate: number;
  depletedYear: number | null;
  retireAge: number | null;
  horizonAge: number | null;
  compare: Compare | null;
};
export type Explanation = { text: string; source: 'model' | 'built-in' };
export type ValueEstimate = { lowCents: Cents; likelyCents: Cents; highCents: Cents; basis: string };
export type CategorySuggestion = { id: number; payee: string; category: string };
export type AssumptionSuggestion = { key: string; label: string; reason: string; source: 'model' | 'built-in' };

export const ask = (question: string) => invoke<Answer>('ask', { question });
export const insights = () => invoke<Insight[]>('insights');
export const explainResult = (facts: ExplainFacts) => invoke<Explanation>('explain_result', { facts });
export const estimateValue = (kind: string, description: string) =>
  invoke<ValueEstimate>('estimate_value', { kind, description });
export const suggestCategories = () => invoke<CategorySuggestion[]>('suggest_categories');
export const suggestAssumptions = () => invoke<AssumptionSuggestion[]>('suggest_assumptions');
