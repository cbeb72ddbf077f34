// household.ts: the household editor's boxes and the record they make. The editor works on a
// copy of the loaded record: members it does not show travel back unchanged. Texts the program
// checks (birth dates, the state) go as typed, so that its one sentence names the problem.
import type { ChildRow, Household, HomeRow, PersonRow, StreamRow } from '../../api/household/household';
import type { Prefill } from '../../api/planning/plans';
import { centsForInput, parseAmount, type Cents, type Read } from '../money';
import { readWhole } from '../planning/plan';

export type PersonForm = { id: string; name: string; birthDate: string; retireAge: string; socialSecurity: string };
export type StreamForm = { label: string; person: string; annual: string; kind: string; contribution: string; row: StreamRow };
export type ChildForm = { name: string; birthYear: string; childcare: string; college: string; row: ChildRow };
export type HomeForm = { value: string; basis: string; mortgage: string; rate: string; yearsLeft: string; rentAfter: string };

export type HouseholdForm = {
  people: PersonForm[];
  streams: StreamForm[];
  children: ChildForm[];
  filing: string;
  state: string;
  spending: string;
  cash: string;
  taxable: string;
  traditional: string;
  roth: string;
  health: boolean;
  home: HomeForm | null;
};

const dollars = (cents: Cents) => centsForInput(cents);

// The kinds of income the program plans with, as stored, and their names for the user.
export const streamKinds: { kind: string; label: string }[] = [
  { kind: 'wages', label: 'Wages' },
  { kind: 'pension', label: 'Pension' },
  { kind: 'public_pension', label: 'Government pension' },
  { kind: 'military_pension', label: 'Military retired pay' },
  { kind: 'other', label: 'Other income' },
];

// The kind a stored text means, as the program reads it: trimmed and in lower case, and wages
// when absent or blank. A text the program does not know stays as it is, for it to refuse.
export function kindOf(stored: string | null | undefined): string {
  const read = (stored ?? '').trim();
  if (read === '') return 'wages';
  const lower = read.toLowerCase();
  return streamKinds.some((k) => k.kind === lower) ? lower : read;
}

// Savings, the employer's match, health savings and self-employment count only for wages.
export const wageKind = (kind: string) => kindOf(kind) === 'wages';

export function personForm(p?: PersonRow): PersonForm {
  return {
    id: p?.id ?? '',
    name: p?.name ?? '',
    birthDate: p?.birthDate ?? '',
    retireAge: p ? String(p.retireAge) : '65',
    socialSecurity: p ? dollars(p.ssAnnualCents) : '0.00',
  };
}

export function streamForm(s?: StreamRow): StreamForm {
  const row: StreamRow = s ?? {
    label: '',
    person: 0,
    annualCents: 0,
    selfEmployed: false,
    startYear: null,
    endYear: null,
    contributionCents: 0,
    kind: null,
    employerMatchCents: 0,
    hsaCents: 0,
  };
  return {
    label: row.label,
    person: String(row.person),
    annual: dollars(row.annualCents),
    kind: kindOf(row.kind),
    contribution: dollars(row.contributionCents),
    row,
  };
}

export function childForm(c?: ChildRow): ChildForm {
  const row: ChildRow = c ?? { name: '', birthYear: new Date().getFullYear(), childcareCents: 0, collegeCents: 0 };
  return {
    name: row.name,
    birthYear: String(row.birthYear),
    childcare: dollars(row.childcareCents),
    college: dollars(row.collegeCents),
    row,
  };
}

export function homeForm(h?: HomeRow | null): HomeForm {
  return {
    value: dollars(h?.valueCents ?? 0),
    basis: dollars(h?.basisCents ?? 0),
    mortgage: dollars(h?.mortgageBalanceCents ?? 0),
    rate: ((h?.mortgageRateBp ?? 0) / 100).toString(),
    yearsLeft: String(h?.mortgageYearsLeft ?? 0),
    rentAfter: dollars(h?.rentAfterCents ?? 0),
  };
}

export function formOf(h: Household): HouseholdForm {
  return {
    people: h.people.map(personForm),
    streams: h.streams.map(streamForm),
    children: h.children.map(childForm),
    filing: h.filing,
    state: h.state,
    spending: dollars(h.spendingCents),
    cash: dollars(h.cashCents),
    taxable: dollars(h.taxableCents),
    traditional: dollars(h.traditionalCents),
    roth: dollars(h.rothCents),
    health: h.health,
    home: h.home ? homeForm(h.home) : null,
  };
}

class Refused extends Error {}

function money(text: string, label: string): Cents {
  const read = text.trim() === '' ? ({ ok: true, value: 0 } as Read<Cents>) : parseAmount(text);
  if (!read.ok) throw new Refused(`${label}: ${read.error}`);
  return read.value;
}

function whole(text: string, label: string): number {
  const read = readWhole(text, `${label}: enter a whole number.`);
  if (!read.ok) throw new Refused(read.error);
  return read.value;
}

// A mortgage rate typed as a percentage ("6.5") in basis points; refused when not a number.
function basisPoints(text: string, label: string): number {
  const match = /^(-?)(\d+)(?:\.(\d{1,2}))?\s*%?$/.exec(text.trim());
  if (!match) throw new Refused(`${label}: enter a rate like 6.5.`);
  const points = Number(match[2]) * 100 + Number((match[3] ?? '').padEnd(2, '0'));
  return match[1] === '-' ? -points : points;
}

// The record the boxes make over `base`, or the first box that does not read.
export function householdOf(base: Household, form: HouseholdForm): Read<Household> {
  try {
    const people = form.people.map(
      (p, i): PersonRow => ({
        ...(base.people[i] ?? {}),
        id: p.id,
        name: p.name,
        birthDate: p.birthDate.trim(),
        retireAge: whole(p.retireAge, 'Retirement age'),
        ssAnnualCents: money(p.socialSecurity, 'Social Security a year'),
      }),
    );
    const streams = form.streams.map(
      (s): StreamRow => ({
        ...s.row,
        label: s.label,
        person: whole(s.person, 'Whose income'),
        annualCents: money(s.annual, 'Amount a year'),
        // A kind left as it was keeps its stored text, an absent one included.
        kind: s.kind === kindOf(s.row.kind) ? s.row.kind : s.kind,
        contributionCents: money(s.contribution, 'Pre-tax saving a year'),
      }),
    );
    const children = form.children.map(
      (c): ChildRow => ({
        ...c.row,
        name: c.name,
        birthYear: whole(c.birthYear, 'Birth year'),
        childcareCents: money(c.childcare, 'Childcare a year'),
        collegeCents: money(c.college, 'College a year'),
      }),
    );
    let home: HomeRow | null = null;
    if (form.home) {
      const before = base.home;
      home = {
        valueCents: money(form.home.value, 'Home value'),
        basisCents: money(form.home.basis, 'Price paid'),
        mortgageBalanceCents: money(form.home.mortgage, 'Mortgage balance'),
        mortgageRateBp: basisPoints(form.home.rate, 'Mortgage rate'),
        mortgageYearsLeft: whole(form.home.yearsLeft, 'Years left on the mortgage'),
        sellYear: before?.sellYear ?? null,
        sellingCostBp: before?.sellingCostBp ?? 600,
        replacementCostCents: before?.replacementCostCents ?? 0,
        rentAfterCents: money(form.home.rentAfter, 'Rent after selling'),
      };
    }
    return {
      ok: true,
      value: {
        ...base,
        people,
        streams,
        children,
        filing: form.filing,
        state: form.state.trim(),
        spendingCents: money(form.spending, 'Spending per year'),
        cashCents: money(form.cash, 'Cash'),
        taxableCents: money(form.taxable, 'Taxable investments'),
        traditionalCents: money(form.traditional, 'Traditional IRA and 401(k)'),
        rothCents: money(form.roth, 'Roth'),
        health: form.health,
        home,
      },
    };
  } catch (error) {
    if (error instanceof Refused) return { ok: false, error: error.message };
    throw error;
  }
}

// The owner's label for an id: the choice's label, or Joint for an id no one has.
export function ownerLabel(choices: { id: string; label: string }[], id: string | null | undefined): string {
  const found = choices.find((c) => c.id === id);
  return found ? found.label : 'Joint';
}

// The first and last day of the month holding `day` ("2026-03-15"), as "%Y-%m-%d".
export function monthOf(day: string): { from: string; to: string } {
  const [y, m] = day.split('-').map(Number);
  const last = new Date(Date.UTC(y, m, 0)).getUTCDate();
  const mm = String(m).padStart(2, '0');
  return { from: `${y}-${mm}-01`, to: `${y}-${mm}-${String(last).padStart(2, '0')}` };
}

// A bar's width as a share of the largest value, 0 to 1.
export function barShare(value: number, values: number[]): number {
  const top = Math.max(0, ...values);
  return top > 0 && value > 0 ? value / top : 0;
}

// The household with the books' four balances and, when the books have months of statements,
// their yearly spending (never below 0); everything else as it was.
export function householdFromBooks(h: Household, books: Prefill): Household {
  return {
    ...h,
    cashCents: books.cashCents,
    taxableCents: books.taxableCents,
    traditionalCents: books.traditionalCents,
    rothCents: books.rothCents,
    spendingCents: books.spendingCents === null ? h.spendingCents : Math.max(books.spendingCents, 0),
  };
}

// What planning from the books took, in a sentence, and where the people and their income are
// checked: on the Retirement page, or below where the notice stands on it.
export function fromBooksSaid(books: Prefill, formBelow = false): string {
  const accounts = `${books.accounts.length} ${books.accounts.length === 1 ? 'account' : 'accounts'}`;
  const spending = books.spendingCents === null ? 'no statements yet for spending' : `spending from ${books.spendingMonths} months of statements`;
  const check = formBelow ? 'below' : 'on the Retirement page';
  return `Your plan now starts from your books: the balances of ${accounts} and ${spending}. Check the people and their income ${check}.`;
}
