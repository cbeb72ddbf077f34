// plan.ts: what the plan pages do besides calling the engine: reading the quick-plan form and the
// explorers' boxes, the chance of success as a percentage, the outcomes of futures and stress
// paths in words, and the geometry of the fan chart, the histogram and the history bars.
// Positions are pixels, never money.
import type { BreakEven, FutureSummary, QuickPlanRequest, StressRow, WithdrawalOrder } from '../../api/planning/plans';
import type { YearPoint } from '../../api/planning/plan_result';
import type { FilingStatus } from '../../api/planning/taxes';
import { parseAmount, parsePercent, type Read } from '../money';
import { formatDollars, readYear } from './taxes';

export type PlanForm = {
  currentYear: string;
  age: string;
  retireAge: string;
  filing: FilingStatus;
  state: string;
  salary: string;
  contribution: string;
  spending: string;
  cash: string;
  taxable: string;
  traditional: string;
  roth: string;
  socialSecurity: string;
  runs: string;
};

// A whole number typed into the form (an age, a count), signs allowed; else the hint.
export function readWhole(text: string, hint: string): Read<number> {
  const trimmed = text.trim();
  if (!/^[+-]?\d{1,9}$/.test(trimmed)) return { ok: false, error: hint };
  return { ok: true, value: Number(trimmed) };
}

// An amount of the form; an empty box is nothing.
function money(text: string): Read<number> {
  return text.trim() === '' ? { ok: true, value: 0 } : parseAmount(text);
}

// The request of the form, or the first box that does not read.
export function requestOf(form: PlanForm): Read<QuickPlanRequest> {
  const year = readYear(form.currentYear);
  if (!year.ok) return year;
  const age = readWhole(form.age, 'Enter your age in whole years.');
  if (!age.ok) return age;
  const retire = readWhole(form.retireAge, 'Enter the age you plan to retire at, in whole years.');
  if (!retire.ok) return retire;
  const runs = readWhole(form.runs, 'Enter how many futures to simulate, like 500.');
  if (!runs.ok) return runs;
  const amounts = [
    form.salary,
    form.contribution,
    form.spending,
    form.cash,
    form.taxable,
    form.traditional,
    form.roth,
    form.socialSecurity,
  ].map(money);
  const refused = amounts.find((a) => !a.ok);
  if (refused && !refused.ok) return refused;
  const [salary, contribution, spending, cash, taxable, traditional, roth, ss] = amounts.map((a) => (a.ok ? a.value : 0));
  return {
    ok: true,
    value: {
      currentYear: year.value,
      age: age.value,
      retireAge: retire.value,
      filing: form.filing,
      state: form.state.trim(),
      salaryCents: salary,
      contributionCents: contribution,
      spendingCents: spending,
      cashCents: cash,
      taxableCents: taxable,
      traditionalCents: traditional,
      rothCents: roth,
      ssAnnualCents: ss,
      runs: Math.max(0, runs.value),
    },
  };
}

// How many simulated futures every screen runs for a plan's chance of success: the program's plan
// summary runs 300, so the plan's card and its own run send the same and one plan shows one figure
// wherever it appears.
export const kPlanRuns = 300;

// A share as a whole percentage: 0.8924 is "89%"; nothing for a figure the engine could not form.
export function percent(share: number | null): string {
  return share === null ? '—' : `${Math.round(share * 100)}%`;
}

// One decimal: 0.04 is "4.0%".
export function percentOne(share: number | null): string {
  return share === null ? '—' : `${(share * 100).toFixed(1)}%`;
}

export type Frame = { left: number; right: number; top: number; bottom: number; width: number };

// The x of year `index` of `count`, spread across the frame.
export function xOf(index: number, count: number, frame: Frame): number {
  const span = frame.width - frame.left - frame.right;
  return count <= 1 ? frame.left + span / 2 : frame.left + (span * index) / (count - 1);
}

type Y = (value: number) => number;

function at(points: YearPoint[], i: number, pick: (p: YearPoint) => number): number {
  return pick(points[Math.max(0, Math.min(points.length - 1, i))]);
}

// The fan's shaded band as one polygon per year: from halfway to the year before to halfway to
// the next, between the 90th and the 10th percentile.
export function bandPolygons(points: YearPoint[], frame: Frame, y: Y): string[] {
  const n = points.length;
  const xs = (i: number) => xOf(i, n, frame);
  const mid = (i: number, j: number, pick: (p: YearPoint) => number) => (at(points, i, pick) + at(points, j, pick)) / 2;
  return points.map((_, i) => {
    const x0 = i === 0 ? xs(0) : (xs(i - 1) + xs(i)) / 2;
    const x1 = i === n - 1 ? xs(i) : (xs(i) + xs(i + 1)) / 2;
    const high0 = i === 0 ? points[0].p90Cents : mid(i - 1, i, (p) => p.p90Cents);
    const high1 = i === n - 1 ? points[i].p90Cents : mid(i, i + 1, (p) => p.p90Cents);
    const low0 = i === 0 ? points[0].p10Cents : mid(i - 1, i, (p) => p.p10Cents);
    const low1 = i === n - 1 ? points[i].p10Cents : mid(i, i + 1, (p) => p.p10Cents);
    const corners: [number, number][] = [
      [x0, y(high0)],
      [xs(i), y(points[i].p90Cents)],
      [x1, y(high1)],
      [x1, y(low1)],
      [xs(i), y(points[i].p10Cents)],
      [x0, y(low0)],
    ];
    return corners.map(([x, v]) => `${x.toFixed(1)},${v.toFixed(1)}`).join(' ');
  });
}

// A polyline through one figure of every year.
export function linePoints(points: YearPoint[], frame: Frame, y: Y, pick: (p: YearPoint) => number): string {
  return valueLine(points.map(pick), points.length, frame, y);
}

// A polyline through `values`, the first of them at year 0 of `count` (a simulated future's
// balances drawn over the fan: the same years, as far as the future has them).
export function valueLine(values: number[], count: number, frame: Frame, y: Y): string {
  return values
    .slice(0, count)
    .map((v, i) => `${xOf(i, count, frame).toFixed(1)},${y(v).toFixed(1)}`)
    .join(' ');
}

// A share typed as a percentage ("90", "62.5%") as a fraction (0.9, 0.625); else the hint.
export function readShare(text: string, hint: string): Read<number> {
  const read = parsePercent(text);
  return read.ok ? { ok: true, value: read.value / 10000 } : { ok: false, error: hint };
}

// Several shares typed with commas or spaces between them ("0, 40 60, 100").
export function readShares(text: string, hint: string): Read<number[]> {
  const parts = text.split(/[\s,]+/).filter((part) => part !== '');
  if (parts.length === 0) return { ok: false, error: hint };
  const shares: number[] = [];
  for (const part of parts) {
    const read = readShare(part, hint);
    if (!read.ok) return read;
    shares.push(read.value);
  }
  return { ok: true, value: shares };
}

// How a simulated future ended, in a few words.
export function futureOutcome(future: FutureSummary): string {
  if (future.depletedYear === null) return `Lasted, ending with ${formatDollars(future.finalCents)}`;
  const age = future.depletedAge === null ? '' : ` at age ${future.depletedAge}`;
  return `Ran out in ${future.depletedYear}${age}`;
}

// A stress path's outcome: it lasted, or the year it ran out.
export function stressOutcome(row: StressRow): string {
  if (row.succeeded) return `Lasted, ending with ${formatDollars(row.finalCents)}`;
  return row.depletedYear === null ? 'Ran out' : `Ran out in ${row.depletedYear}`;
}

// The age at which claiming later catches up, to one decimal; "never" when it does not pay more.
export function breakEvenText(b: BreakEven): string {
  return b.age === null ? 'never' : `age ${b.age.toFixed(1)}`;
}

const orderNames: Record<WithdrawalOrder, string> = {
  standard: 'Cash, taxable, pre-tax, then Roth',
  traditional_first: 'Pre-tax first',
  roth_first: 'Roth first',
  blended: 'Blended',
};

export function orderName(order: WithdrawalOrder): string {
  return orderNames[order] ?? order;
}
