// api/books/smart_rules.ts: the person's own rules: the list, saving, ordering, previewing and running
// one.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type MerchantHow = 'contains' | 'exact' | 'startsWith';

export type SplitShare = { category: string; basisPoints: number; side?: string };

export type RuleWhen = {
  merchant?: { how: MerchantHow; text: string };
  direction?: 'in' | 'out';
  minCents?: Cents;
  maxCents?: Cents;
  accounts?: number[];
  owners?: string[];
  categories?: string[];
};

export type RuleThen = {
  category?: string;
  rename?: string;
  addTags?: string[];
  hide?: boolean;
  side?: string;
  split?: SplitShare[];
};

export type SmartRule = { id: number; name: string; enabled: boolean; when: RuleWhen; then: RuleThen };

export type SmartRuleRow = SmartRule & { summary: string };

export type PreviewLine = {
  id: number;
  day: string;
  payee: string;
  amountCents: Cents;
  account: string;
  changes: string[];
};

export type RulePreview = {
  summary: string;
  matched: number;
  wouldChange: number;
  closed: number;
  lines: PreviewLine[];
};

export const smartRules = () => invoke<SmartRuleRow[]>('smart_rules');

export const saveSmartRule = (rule: SmartRule) => invoke<SmartRuleRow>('save_smart_rule', { rule });

export const deleteSmartRule = (id: number) => invoke<null>('delete_smart_rule', { id });

export const moveSmartRule = (id: number, up: boolean) => invoke<null>('move_smart_rule', { id, up });

export const previewSmartRule = (rule: SmartRule) => invoke<RulePreview>('preview_smart_rule', { rule });

export const applySmartRule = (id: number) => invoke<number>('apply_smart_rule', { id });
