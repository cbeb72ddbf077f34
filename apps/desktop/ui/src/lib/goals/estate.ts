// estate.ts: the pure side of the estate screens: grant forms read into grants, optional
// percentages, and the family timeline grouped by year.
import type { LifeEvent, StoredGrant } from '../../api/goals/estate';
import { centsForInput, formatPercent, parseAmount, parsePercent, type Read } from '../money';

export type GrantForm = {
  name: string;
  kind: 'iso' | 'nso';
  shares: string;
  strike: string;
  grantDate: string;
  cliffMonths: string;
  vestMonths: string;
  exercised: string;
  price: string;
};

export function emptyGrantForm(): GrantForm {
  return { name: '', kind: 'iso', shares: '', strike: '', grantDate: '', cliffMonths: '12', vestMonths: '48', exercised: '0', price: '' };
}

export function grantFormOf(g: StoredGrant): GrantForm {
  return {
    name: g.name,
    kind: g.kind,
    shares: String(g.shares),
    strike: centsForInput(g.strikeCents),
    grantDate: g.grantDate,
    cliffMonths: String(g.cliffMonths),
    vestMonths: String(g.vestMonths),
    exercised: String(g.exercised),
    price: centsForInput(g.priceCents),
  };
}

function whole(text: string, what: string): Read<number> {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed) || !Number.isSafeInteger(Number(trimmed))) {
    return { ok: false, error: `Enter ${what} as a whole number.` };
  }
  return { ok: true, value: Number(trimmed) };
}

// The grant the form describes; the program checks the ranges and the date.
export function grantOf(form: GrantForm): Read<StoredGrant> {
  const shares = whole(form.shares, 'the shares');
  if (!shares.ok) return shares;
  const strike = parseAmount(form.strike);
  if (!strike.ok) return strike;
  const cliff = whole(form.cliffMonths, 'the cliff months');
  if (!cliff.ok) return cliff;
  const vest = whole(form.vestMonths, 'the vesting months');
  if (!vest.ok) return vest;
  const exercised = whole(form.exercised, 'the exercised shares');
  if (!exercised.ok) return exercised;
  const price = parseAmount(form.price);
  if (!price.ok) return price;
  return {
    ok: true,
    value: {
      name: form.name,
      kind: form.kind,
      shares: shares.value,
      strikeCents: strike.value,
      grantDate: form.grantDate.trim(),
      cliffMonths: cliff.value,
      vestMonths: vest.value,
      exercised: exercised.value,
      priceCents: price.value,
    },
  };
}

// A blank box is "not set".
export function optionalPercent(text: string): Read<number | undefined> {
  if (text.trim() === '') return { ok: true, value: undefined };
  return parsePercent(text);
}

export function percentBox(basisPoints: number | undefined): string {
  return basisPoints === undefined ? '' : formatPercent(basisPoints);
}

export type TimelineYear = { year: number; adults: LifeEvent[]; children: LifeEvent[] };

// The events in their order, grouped by year, adults apart from children.
export function byYear(events: LifeEvent[]): TimelineYear[] {
  const years: TimelineYear[] = [];
  for (const event of events) {
    let last = years[years.length - 1];
    if (last === undefined || last.year !== event.year) {
      last = { year: event.year, adults: [], children: [] };
      years.push(last);
    }
    (event.kind === 'adult' ? last.adults : last.children).push(event);
  }
  return years;
}
