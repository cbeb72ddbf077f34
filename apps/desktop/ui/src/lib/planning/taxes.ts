// taxes.ts: what the Taxes page shows besides the commands' answers: the filing statuses and the
// 51 jurisdictions by name, and tax figures as whole dollars and percentages.
import type { FilingStatus } from '../../api/planning/taxes';
import { formatCents, type Cents } from '../money';

export const filingStatuses: { value: FilingStatus; label: string }[] = [
  { value: 'single', label: 'Single' },
  { value: 'married_joint', label: 'Married filing jointly' },
  { value: 'married_separate', label: 'Married filing separately' },
  { value: 'head_of_household', label: 'Head of household' },
];

export const states: [code: string, name: string][] = [
  ['AK', 'Alaska'], ['AL', 'Alabama'], ['AR', 'Arkansas'], ['AZ', 'Arizona'], ['CA', 'California'],
  ['CO', 'Colorado'], ['CT', 'Connecticut'], ['DC', 'District of Columbia'], ['DE', 'Delaware'],
  ['FL', 'Florida'], ['GA', 'Georgia'], ['HI', 'Hawaii'], ['IA', 'Iowa'], ['ID', 'Idaho'],
  ['IL', 'Illinois'], ['IN', 'Indiana'], ['KS', 'Kansas'], ['KY', 'Kentucky'], ['LA', 'Louisiana'],
  ['MA', 'Massachusetts'], ['MD', 'Maryland'], ['ME', 'Maine'], ['MI', 'Michigan'], ['MN', 'Minnesota'],
  ['MO', 'Missouri'], ['MS', 'Mississippi'], ['MT', 'Montana'], ['NC', 'North Carolina'],
  ['ND', 'North Dakota'], ['NE', 'Nebraska'], ['NH', 'New Hampshire'], ['NJ', 'New Jersey'],
  ['NM', 'New Mexico'], ['NV', 'Nevada'], ['NY', 'New York'], ['OH', 'Ohio'], ['OK', 'Oklahoma'],
  ['OR', 'Oregon'], ['PA', 'Pennsylvania'], ['RI', 'Rhode Island'], ['SC', 'South Carolina'],
  ['SD', 'South Dakota'], ['TN', 'Tennessee'], ['TX', 'Texas'], ['UT', 'Utah'], ['VA', 'Virginia'],
  ['VT', 'Vermont'], ['WA', 'Washington'], ['WI', 'Wisconsin'], ['WV', 'West Virginia'], ['WY', 'Wyoming'],
];

// The name of a state code in any letter case; the code itself when it is not one of the 51.
export function stateName(code: string): string {
  const upper = code.trim().toUpperCase();
  return states.find(([known]) => known === upper)?.[1] ?? code;
}

// Cents as whole dollars, rounded half away from zero: "$13,170", "-$5".
export function formatDollars(cents: Cents): string {
  const big = BigInt(cents);
  const magnitude = big < 0n ? -big : big;
  const dollars = ((magnitude + 50n) / 100n) * 100n;
  return formatCents(big < 0n ? -dollars : dollars).slice(0, -3);
}

// A rate as a percentage with at most two decimals: 0.2082 is "20.82%", 0.22 "22%".
export function formatRate(rate: number): string {
  const text = (rate * 100).toFixed(2).replace(/\.?0+$/, '');
  return `${text === '-0' ? '0' : text}%`;
}

// A year typed into the by-rate form: four digits, else the hint.
export function readYear(text: string): { ok: true; value: number } | { ok: false; error: string } {
  const trimmed = text.trim();
  if (!/^\d{4}$/.test(trimmed)) return { ok: false, error: 'Enter a year like 2026.' };
  return { ok: true, value: Number(trimmed) };
}
