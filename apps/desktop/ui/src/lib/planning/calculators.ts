// calculators.ts: what the Calculators page reads and shows besides the commands' answers: whole
// numbers, rates and lists of ages typed in, the kinds of care, and the rent-or-buy bars.
import type { CareKind, RentBuyOutcome } from '../../api/planning/calculators';
import type { Read } from '../money';
import type { Cents } from '../money';

// A whole number of zero or more, without sign or fraction; `hint` when it is not one.
export function readWhole(text: string, hint: string): Read<number> {
  const trimmed = text.trim().replaceAll(',', '');
  if (!/^\d+$/.test(trimmed)) return { ok: false, error: hint };
  const value = Number(trimmed);
  if (!Number.isSafeInteger(value)) return { ok: false, error: hint };
  return { ok: true, value };
}

const rateHint = 'Enter a rate like 6.5 or -2.';

// A percentage typed with an optional sign, at most two decimals and an optional "%", as basis
// points: "6.5" is 650, "-2" is -200.
export function readRate(text: string): Read<number> {
  const match = /^([+-]?)(\d+)(?:\.(\d{1,2}))?\s*%?$/.exec(text.trim());
  if (!match) return { ok: false, error: rateHint };
  const points = Number(match[2]) * 100 + Number((match[3] ?? '').padEnd(2, '0'));
  if (!Number.isSafeInteger(points)) return { ok: false, error: rateHint };
  return { ok: true, value: match[1] === '-' && points !== 0 ? -points : points };
}

// Basis points as the fraction the stock-pay commands take: 2200 is 0.22.
export function fractionOf(basisPoints: number): number {
  return basisPoints / 10000;
}

const agesHint = 'Enter ages like 40, 38, 12.';

// Ages separated by commas or spaces, each a whole number of years.
export function readAges(text: string): Read<number[]> {
  const parts = text.split(/[\s,]+/).filter((part) => part !== '');
  if (parts.length === 0) return { ok: true, value: [] };
  const ages: number[] = [];
  for (const part of parts) {
    if (!/^\d{1,3}$/.test(part)) return { ok: false, error: agesHint };
    ages.push(Number(part));
  }
  return { ok: true, value: ages };
}

// A percentage of the poverty line as the estimate rounds it: 191.7 is "191.7%".
export function formatPovertyPercent(percent: number): string {
  return `${percent.toFixed(1)}%`;
}

export const careKinds: { value: CareKind; label: string }[] = [
  { value: 'nursing_home_private', label: 'Nursing home, private room' },
  { value: 'nursing_home_semi_private', label: 'Nursing home, shared room' },
  { value: 'assisted_living', label: 'Assisted living' },
  { value: 'adult_day', label: 'Adult day care' },
  { value: 'caregiver', label: 'Home caregiver' },
];

export type WorthBar = { key: 'buy' | 'rent'; label: string; cents: Cents; width: number; negative: boolean };

// The two net worths as bars, the larger (by size) at full width.
export function worthBars(outcome: RentBuyOutcome): WorthBar[] {
  const largest = Math.max(Math.abs(outcome.buyNetWorthCents), Math.abs(outcome.rentNetWorthCents), 1);
  const bar = (key: WorthBar['key'], label: string, cents: Cents): WorthBar => ({
    key,
    label,
    cents,
    width: (100 * Math.abs(cents)) / largest,
    negative: cents < 0,
  });
  return [bar('buy', 'Buy', outcome.buyNetWorthCents), bar('rent', 'Rent', outcome.rentNetWorthCents)];
}

// When buying comes out ahead: "year 7", or "never".
export function breakEvenText(year: number | null): string {
  return year === null ? 'never' : `year ${year}`;
}

// One field's reader: the typed text in, the value or the hint out.
export type Reader<T> = (text: string) => Read<T>;

type Values<S> = { [K in keyof S]: S[K] extends Reader<infer T> ? T : never };

// Reads every field of a form in the readers' order; the first that does not read answers.
export function readForm<S extends Record<string, Reader<unknown>>>(texts: Record<string, string>, readers: S): Read<Values<S>> {
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(readers)) {
    const got = readers[key](texts[key] ?? '');
    if (!got.ok) return got;
    out[key] = got.value;
  }
  return { ok: true, value: out as Values<S> };
}
