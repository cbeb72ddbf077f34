// api/books/categories.ts: the category list and pickers, adding, renaming, merging, hiding and grouping.
import { invoke } from '../../lib/ipc';

export type CategoryKind = 'income' | 'expense' | 'transfer';

export type CategoryRow = {
  name: string;
  kind: CategoryKind;
  lines: number;
  hidden: boolean;
  group: string | null;
  locked: boolean;
};

export type MergeResult = { moved: number; rulesRewritten: number };

export const categoryList = () => invoke<CategoryRow[]>('category_list');

export const categoryChoices = () => invoke<string[]>('category_choices');

export const addCategory = (name: string, kind: CategoryKind, group: string | null) =>
  invoke<null>('add_category', { name, kind, group });

export const renameCategory = (oldName: string, newName: string) =>
  invoke<null>('rename_category', { old: oldName, new: newName });

export const mergeCategory = (from: string, into: string, rewriteRules: boolean) =>
  invoke<MergeResult>('merge_category', { from, into, rewriteRules });

export const setCategoryHidden = (name: string, hidden: boolean) =>
  invoke<null>('set_category_hidden', { name, hidden });

export const setCategoryGroup = (name: string, group: string | null) =>
  invoke<null>('set_category_group', { name, group });
