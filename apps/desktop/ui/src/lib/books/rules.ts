// rules.ts: a smart rule as its editor holds it (texts as typed) and as the program takes it.
// Whether the rule makes sense is the program's to say; this only reads amounts and shares.
import type { MerchantHow, SmartRule, SmartRuleRow, SplitShare } from '../../api/books/smart_rules';
import { centsForInput, formatPercent, parseAmount, parsePercent, type Read } from '../money';

export type ShareDraft = { category: string; percent: string; side: string };

export type RuleDraft = {
  id: number;
  name: string;
  enabled: boolean;
  merchantHow: MerchantHow;
  merchantText: string;
  direction: '' | 'in' | 'out';
  minAmount: string;
  maxAmount: string;
  accounts: number[];
  categories: string;
  uncategorized: boolean;
  owners: string;
  category: string;
  rename: string;
  addTags: string;
  hide: boolean;
  side: '' | 'personal' | 'business';
  split: ShareDraft[];
};

export const emptyDraft = (): RuleDraft => ({
  id: 0,
  name: '',
  enabled: true,
  merchantHow: 'contains',
  merchantText: '',
  direction: '',
  minAmount: '',
  maxAmount: '',
  accounts: [],
  categories: '',
  uncategorized: false,
  owners: '',
  category: '',
  rename: '',
  addTags: '',
  hide: false,
  side: '',
  split: [],
});

// "a, b,, c" as the list a, b, c.
export function listOf(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

function optionalAmount(text: string): Read<number | undefined> {
  if (text.trim() === '') return { ok: true, value: undefined };
  return parseAmount(text);
}

export function ruleOf(draft: RuleDraft): Read<SmartRule> {
  const min = optionalAmount(draft.minAmount);
  if (!min.ok) return min;
  const max = optionalAmount(draft.maxAmount);
  if (!max.ok) return max;
  const split: SplitShare[] = [];
  for (const share of draft.split) {
    if (share.category.trim() === '' && share.percent.trim() === '') continue;
    const points = parsePercent(share.percent);
    if (!points.ok) return points;
    split.push({
      category: share.category.trim(),
      basisPoints: points.value,
      ...(share.side === '' ? {} : { side: share.side }),
    });
  }
  const categories = listOf(draft.categories);
  // The empty name stands for lines without a category.
  if (draft.uncategorized) categories.push('');
  const when: SmartRule['when'] = {
    ...(draft.merchantText.trim() === '' ? {} : { merchant: { how: draft.merchantHow, text: draft.merchantText } }),
    ...(draft.direction === '' ? {} : { direction: draft.direction }),
    ...(min.value === undefined ? {} : { minCents: min.value }),
    ...(max.value === undefined ? {} : { maxCents: max.value }),
    accounts: draft.accounts,
    owners: listOf(draft.owners),
    categories,
  };
  const then: SmartRule['then'] = {
    ...(draft.category.trim() === '' ? {} : { category: draft.category }),
    ...(draft.rename.trim() === '' ? {} : { rename: draft.rename }),
    addTags: listOf(draft.addTags),
    hide: draft.hide,
    ...(draft.side === '' ? {} : { side: draft.side }),
    split,
  };
  return { ok: true, value: { id: draft.id, name: draft.name, enabled: draft.enabled, when, then } };
}

export function draftOf(rule: SmartRuleRow | SmartRule): RuleDraft {
  const { when, then } = rule;
  const categories = when.categories ?? [];
  const side = then.side === 'personal' || then.side === 'business' ? then.side : '';
  return {
    id: rule.id,
    name: rule.name,
    enabled: rule.enabled,
    merchantHow: when.merchant?.how ?? 'contains',
    merchantText: when.merchant?.text ?? '',
    direction: when.direction ?? '',
    minAmount: when.minCents === undefined ? '' : centsForInput(when.minCents),
    maxAmount: when.maxCents === undefined ? '' : centsForInput(when.maxCents),
    accounts: when.accounts ?? [],
    categories: categories.filter((name) => name !== '').join(', '),
    uncategorized: categories.includes(''),
    owners: (when.owners ?? []).join(', '),
    category: then.category ?? '',
    rename: then.rename ?? '',
    addTags: (then.addTags ?? []).join(', '),
    hide: then.hide ?? false,
    side,
    split: (then.split ?? []).map((share) => ({
      category: share.category,
      percent: formatPercent(share.basisPoints),
      side: share.side ?? '',
    })),
  };
}
