// api/goals/estate.ts: stock-option grants, the estate settings and report, the estate documents, the
// survivor outlook and the family timeline. Amounts are integer cents; shares and rates basis
// points (10,000 is 100%).
import { invoke } from '../../lib/ipc';
import type { Cents } from '../../lib/money';

export type OptionKind = 'iso' | 'nso';

export type StoredGrant = {
  name: string;
  kind: OptionKind;
  shares: number;
  strikeCents: Cents;
  grantDate: string;
  cliffMonths: number;
  vestMonths: number;
  exercised: number;
  priceCents: Cents;
};

export type YearVest = { year: number; shares: number; spreadCents: Cents };

export type GrantSummary = {
  index: number;
  name: string;
  kind: OptionKind;
  vested: number;
  unvested: number;
  exercisable: number;
  exercisableSpreadCents: Cents;
  nextVest: string | null;
  nextVestShares: number;
  years: YearVest[];
};

export type AmtHint = {
  wagesCents: Cents;
  filing: string;
  freeSpreadCents: Cents;
  isoSpreadCents: Cents;
  amtIfAllCents: Cents;
};

export type OptionsSummary = { grants: GrantSummary[]; amt: AmtHint | null };

export type HeirRow = { childId?: string; name: string; shareBp: number; relation: string };

export type EstateRow = {
  heirs: HeirRow[];
  charityBp: number;
  heirRateBp?: number;
  adminBp?: number;
  keepHome: boolean;
};

export type HeirResult = {
  name: string;
  shareBp: number;
  inheritedCents: Cents;
  inheritanceTaxCents: Cents;
  incomeTaxCents: Cents;
  netCents: Cents;
  iraPerYearCents: Cents;
};

export type EstateReport = {
  year: number;
  state: string;
  grossCents: Cents;
  debtsCents: Cents;
  finalReturnCents: Cents;
  adminCents: Cents;
  sellingCents: Cents;
  charityCents: Cents;
  federalExemptionCents: Cents;
  federalTaxCents: Cents;
  stateTaxCents: Cents;
  inheritanceTaxCents: Cents;
  heirIncomeTaxCents: Cents;
  heirsCents: Cents;
  netLegacyCents: Cents;
  heirs: HeirResult[];
  notes: string[];
  [more: string]: unknown;
};

export type ChildOption = { id: string; name: string; relation: string };
export type FirstDeath = { who: string; year: number; survivor: string };

export type EstateView = {
  report: EstateReport;
  year: number;
  age: number;
  firstYear: number;
  lastYear: number;
  firstAge: number;
  settings: EstateRow;
  heirsFromFamily: boolean;
  children: ChildOption[];
  hasHome: boolean;
  couple: boolean;
  firstDeath?: FirstDeath;
};

export type EstateDoc = {
  kind: string;
  person: string;
  status: string;
  reviewed: string;
  kept: string;
  contact: string;
  note: string;
};

export type WillPlan = {
  person: string;
  executor: string;
  backupExecutor: string;
  guardian: string;
  backupGuardian: string;
  gifts: string;
  rest: string;
  wishes: string;
};

export type EstateDocs = { docs: EstateDoc[]; wills: WillPlan[] };

export type SurvivorRow = {
  on?: boolean;
  person: number;
  deathAge?: number;
  spendingBp?: number;
  pensionBp?: number;
  finalCents?: Cents;
  insuranceCents?: Cents;
};

export type SurvivorYear = {
  year: number;
  age: number;
  socialSecurityCents: Cents;
  spendingCents: Cents;
  taxesCents: Cents;
  balanceCents: Cents;
};

export type SurvivorCase = {
  key: string;
  label: string;
  dies: number | null;
  deathYear: number | null;
  deathAge: number | null;
  survivor: string | null;
  successRate: number;
  depletedYear: number | null;
  finalCents: Cents;
  socialSecurityAfterCents: Cents;
  spendingAfterCents: Cents;
  taxesAfterCents: Cents;
  filingAfter: string;
  insuranceNeededCents: Cents;
  years: SurvivorYear[];
};

export type SurvivorOutlook = {
  settings: SurvivorRow;
  assumed: string[];
  assumedPartner: boolean;
  partners: string[];
  inPlan: boolean;
  cases: SurvivorCase[];
};

export type LifeEvent = {
  key: string;
  whoId: string;
  who: string;
  kind: 'adult' | 'child';
  label: string;
  year: number;
  age: string;
  date?: string;
};

export const optionsSummary = () => invoke<OptionsSummary>('options_summary');
export const optionGrants = () => invoke<StoredGrant[]>('option_grants');
// No index adds the grant; an index replaces the grant there.
export const saveOptionGrant = (index: number | null, grant: StoredGrant) =>
  invoke<OptionsSummary>('save_option_grant', { index, grant });
export const deleteOptionGrant = (index: number) => invoke<OptionsSummary>('delete_option_grant', { index });
// The number of income streams written into the plan.
export const addOptionsToPlan = () => invoke<number>('add_options_to_plan');

export const estateReport = (year: number | null) => invoke<EstateView>('estate_report', { year });
export const saveEstate = (settings: EstateRow) => invoke<null>('save_estate', { settings });

export const estateDocuments = () => invoke<EstateDocs>('estate_documents');
export const saveEstateDocuments = (docs: EstateDocs) => invoke<EstateDocs>('save_estate_documents', { docs });

export const survivorOutlook = () => invoke<SurvivorOutlook>('survivor_outlook');
// Null removes the settings.
export const saveSurvivor = (row: SurvivorRow | null) => invoke<SurvivorOutlook>('save_survivor', { row });

export const familyTimeline = () => invoke<LifeEvent[]>('family_timeline');
