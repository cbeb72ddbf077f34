// api.ts: the commands the screens call, with the program's argument keys and answer shapes.
// Amounts are integer cents throughout; days are "%Y-%m-%d" texts and months "%Y-%m".
import { invoke } from './ipc';
import type { Cents } from './money';

export type Side = 'personal' | 'business';

// ---- Transactions ----

export type SplitPart = { category: string; cents: Cents; side?: string };

export type TxnRow = {
  id: number;
  day: string;
  payee: string;
  memo: string;
  amountCents: Cents;
  category: string | null;
  account: string;
  note: string;
  tags: string[];
  splits: SplitPart[];
  refunded: boolean;
  partialRefund: boolean;
  side: Side;
  sideByHand: boolean;
  owner: string;
  ownerByHand: boolean;
  merchant?: string;
  hidden: boolean;
  byHand: boolean;
  private: boolean;
  // Per split part its own owner ("joint" or a person's id), null where it follows the line.
  splitOwners: (string | null)[];
};

// Handed out by set_category and sent back whole to take the change back.
export type CategoryUndo = {
  id: number;
  previous: string | null;
  also: number[];
  rulesBefore: unknown[] | null;
};

export type Recategorized = { category: string; alsoUpdated: number; undo: CategoryUndo };

export type TrashedTxn = {
  id: number;
  deletedAt: string;
  day: string;
  payee: string;
  cents: Cents;
  account: string;
};

export type HistoryEntry = { id: number; at: string; what: string; who: string; canUndo: boolean };

export const transactions = (from: string, to: string, onlyUncategorized: boolean) =>
  invoke<TxnRow[]>('transactions', { from, to, onlyUncategorized });
export const allTransactions = (from: string, to: string) => invoke<TxnRow[]>('all_transactions', { from, to });
export const addTransaction = (line: {
  accountId: number;
  day: string;
  cents: Cents;
  payee: string;
  category?: string;
  note: string;
}) => invoke<number>('add_transaction', line);
export const setCategory = (id: number, category: string, remember: boolean) =>
  invoke<Recategorized>('set_category', { id, category, remember });
export const undoCategory = (undo: CategoryUndo) => invoke<null>('undo_category', { undo });
export const setNoteTags = (id: number, note: string, tags: string) => invoke<null>('set_note_tags', { id, note, tags });
export const setSplits = (id: number, parts: SplitPart[], remember: boolean) =>
  invoke<number>('set_splits', { id, parts, remember });
export const setHidden = (id: number, hidden: boolean) => invoke<null>('set_hidden', { id, hidden });
export const deleteTransactions = (ids: number[]) => invoke<number>('delete_transactions', { ids });
export const recentlyDeleted = () => invoke<TrashedTxn[]>('recently_deleted');
export const restoreTransaction = (id: number) => invoke<null>('restore_transaction', { id });
export const transactionHistory = (id: number) => invoke<HistoryEntry[]>('transaction_history', { id });
export const undoHistory = (entry: number) => invoke<null>('undo_history', { entry });

// ---- Accounts ----

export type AccountRow = {
  id: number;
  name: string;
  kind: string;
  balanceCents: Cents;
  openingCents: Cents;
  amountsReversed: boolean | null;
  side: Side;
  owner: string;
  group: string | null;
  visibility: string;
};

// The labels a manual account is added under, in the program's order.
export const manualAccountKinds = [
  'Checking',
  'Savings',
  'Cash',
  'Brokerage',
  'Retirement',
  'HSA',
  '529 college savings',
] as const;

export const accounts = () => invoke<AccountRow[]>('accounts');
export const setOpeningBalance = (accountId: number, cents: Cents) =>
  invoke<null>('set_opening_balance', { accountId, cents });
export const setAccountGroup = (accountId: number, group: string | null) =>
  invoke<null>('set_account_group', { accountId, group });
export const addManualAccount = (name: string, kind: string, balanceCents: Cents) =>
  invoke<number>('add_manual_account', { name, kind, balanceCents });
export const setAccountSide = (accountId: number, side: Side) => invoke<null>('set_account_side', { accountId, side });
// True marks an account whose statements give charges as positive amounts; null leaves it to
// each file.
export const setAmountsReversed = (accountId: number, reversed: boolean | null) =>
  invoke<null>('set_amounts_reversed', { accountId, reversed });

// ---- Categories ----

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

// ---- Merchants ----

export type MerchantName = { name: string; lines: number };
export type LookalikeGroup = { key: string; names: MerchantName[]; suggested: string };

export const merchantLookalikes = () => invoke<LookalikeGroup[]>('merchant_lookalikes');
export const mergeMerchants = (names: string[], into: string) => invoke<number>('merge_merchants', { names, into });
export const dismissLookalike = (key: string) => invoke<null>('dismiss_lookalike', { key });

// ---- Saved views and watch lists ----

// A view has a number of recent days, or both dates.
export type SavedView = {
  name: string;
  query: string;
  onlyUncategorized: boolean;
  side: string;
  days?: number;
  from?: string;
  to?: string;
};

export type WatchList = { name: string; query: string };

export const savedViews = () => invoke<SavedView[]>('saved_views');
export const saveView = (view: SavedView) => invoke<SavedView[]>('save_view', { view });
export const deleteView = (name: string) => invoke<SavedView[]>('delete_view', { name });
export const watchLists = () => invoke<WatchList[]>('watch_lists');
export const saveWatchLists = (lists: WatchList[]) => invoke<WatchList[]>('save_watch_lists', { lists });

// ---- Smart rules ----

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

// ---- Month close, cash flow and forecast ----

export type CloseCheck = { kind: 'uncategorized' | 'quiet_account' | 'unusual_amount'; text: string };

export type CloseReport = {
  month: string;
  closed: boolean;
  finished: boolean;
  incomeCents: Cents;
  spendingCents: Cents;
  netCents: Cents;
  count: number;
  issues: CloseCheck[];
  summary: string;
};

export type PeriodRow = { period: string; incomeCents: Cents; spendingCents: Cents; netCents: Cents; count: number };

export type ForecastMonth = {
  month: string;
  incomeCents: Cents;
  spendingCents: Cents;
  netCents: Cents;
  balanceCents: Cents;
};

export type Forecast = {
  startBalanceCents: Cents;
  historyMonths: number;
  seasonalIncome: boolean;
  months: ForecastMonth[];
};

export type Grain = 'week' | 'month' | 'quarter' | 'year';

export const monthCloseCheck = (month: string) => invoke<CloseReport>('month_close_check', { month });
export const closeMonth = (month: string) => invoke<CloseReport>('close_month', { month });
export const reopenMonth = (month: string) => invoke<CloseReport>('reopen_month', { month });
export const forecast = (months: number) => invoke<Forecast>('forecast', { months });
// One period's money out (or in, with `income`) per category, the period of `grain` holding `day`.
export const categoryTotals = (day: string, grain: Grain, income: boolean, side = '') =>
  invoke<{ category: string; cents: Cents }[]>('categories', { day, grain, income, side });
// An empty side counts both; the side counts only while the business side is on.
export const cashFlow = (from: string, to: string, grain: Grain, side = '') =>
  invoke<PeriodRow[]>('cash_flow', { from, to, grain, side });

// ---- The application ----

export type AppInfo = { build: string; commit: string; mode: string; name: string; version: string };
export type TermsAcceptance = { version: string; acceptedOn: string };
export type SetupStep = { key: string; title: string; done: boolean; page: string };
export type Setup = { steps: SetupStep[]; done: number; complete: boolean };

export const appInfo = () => invoke<AppInfo>('app_info');
export const clientLog = (level: 'error' | 'warn' | 'info' | 'debug', source: string, message: string) =>
  invoke<null>('client_log', { level, source, message });
export const logFolder = () => invoke<string | null>('log_folder');
export const logTail = (lines: number) => invoke<string>('log_tail', { lines });
export const termsAcceptance = () => invoke<TermsAcceptance | null>('terms_acceptance');
export const acceptTerms = (version: string) => invoke<TermsAcceptance>('accept_terms', { version });
export const eraseAllData = (confirm: string) => invoke<string>('erase_all_data', { confirm });
export const setupProgress = () => invoke<Setup>('setup_progress');
