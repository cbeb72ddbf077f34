// api/household/household.ts: the household record, who owns accounts, lines and split parts, and the mine,
// yours and ours report. Amounts are integer cents.
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';
import type { QuickPlanResult } from '../planning/plan_result';

export type PersonRow = {
  id: string;
  name: string;
  birthDate: string;
  retireAge: number;
  ssAnnualCents: Cents;
  relationship?: string;
};

export type StreamRow = {
  id?: string;
  label: string;
  person: number;
  annualCents: Cents;
  selfEmployed: boolean;
  startYear: number | null;
  endYear: number | null;
  contributionCents: Cents;
  kind: string | null;
  employerMatchCents: Cents;
  hsaCents: Cents;
  [more: string]: unknown;
};

export type ChildRow = {
  id?: string;
  name: string;
  birthYear: number;
  childcareCents: Cents;
  collegeCents: Cents;
  [more: string]: unknown;
};

export type HomeRow = {
  valueCents: Cents;
  basisCents: Cents;
  mortgageBalanceCents: Cents;
  mortgageRateBp: number;
  mortgageYearsLeft: number;
  sellYear: number | null;
  sellingCostBp: number;
  replacementCostCents: Cents;
  rentAfterCents: Cents;
};

// The members the editor shows; the others travel unchanged.
export type Household = {
  people: PersonRow[];
  streams: StreamRow[];
  filing: string;
  state: string;
  spendingCents: Cents;
  cashCents: Cents;
  taxableCents: Cents;
  traditionalCents: Cents;
  rothCents: Cents;
  health: boolean;
  home: HomeRow | null;
  children: ChildRow[];
  [more: string]: unknown;
};

export type OwnerChoice = { id: string; label: string };

export type OwnerBudget = { category: string; budgetCents: Cents; monthlyCents: Cents; spentCents: Cents };

export type OwnerView = {
  id: string;
  label: string;
  incomeCents: Cents;
  spendingCents: Cents;
  holdsCents: Cents;
  owesCents: Cents;
  byCategory: Record<string, Cents>;
  budgets: OwnerBudget[];
};

export type MineYoursOurs = { from: string; to: string; months: number; owners: OwnerView[] };

export const household = () => invoke<Household>('household');
export const saveHousehold = (value: Household) => invoke<null>('save_household', { household: value });
export const householdIsSaved = () => invoke<boolean>('household_is_saved');
// The quick plan of an unsaved household; the program holds `runs` to 50..1000.
export const previewHousehold = (value: Household, runs: number) =>
  invoke<QuickPlanResult>('preview_household', { household: value, runs });

export const ownerChoices = () => invoke<OwnerChoice[]>('owner_choices');
export const setAccountOwner = (accountId: number, owner: string) =>
  invoke<null>('set_account_owner', { accountId, owner });
export const setTxnOwner = (id: number, owner: string | null) => invoke<null>('set_txn_owner', { id, owner });
export const setSplitOwners = (id: number, owners: (string | null)[]) =>
  invoke<null>('set_split_owners', { id, owners });
export const setTxnPrivate = (id: number, isPrivate: boolean) =>
  invoke<null>('set_txn_private', { id, private: isPrivate });
export const mineYoursOurs = (from: string, to: string) => invoke<MineYoursOurs>('mine_yours_ours', { from, to });
export const setOwnerBudget = (owner: string, category: string, monthlyCents: Cents | null) =>
  invoke<null>('set_owner_budget', { owner, category, monthlyCents });
