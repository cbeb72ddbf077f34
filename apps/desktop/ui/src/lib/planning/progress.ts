// progress.ts: the plan-versus-actual chart's geometry: the plan path and its band from the
// month ends and the coming anniversaries, the books' savings as a line and the check-ins as
// dots, all over one time axis.
import type { PlanVsActual } from '../../api/planning/plans';

export type Dot = { x: number; y: number; label: string };
export type PvaChart = { plan: string; band: string; actual: string; checkIns: Dot[] };

// A moment of the chart: `at` from 0 (its first day) to 1 (its last), and an amount.
type At = { at: number; value: number };
export type PvaPoints = {
  values: number[];
  plan: At[];
  upper: At[];
  lower: At[];
  actual: At[];
  checkIns: (At & { label: string })[];
  // Where the time axis is labelled: month starts over a short span, year starts over a long one.
  ticks: { at: number; label: string }[];
};

const dayNumber = (text: string) => Date.parse(`${text.trim()}T00:00:00Z`) / 86_400_000;

export function pvaPoints(reply: PlanVsActual): PvaPoints {
  const path = [
    ...reply.months.map((m) => ({ x: dayNumber(m.end), plan: m.planCents, low: m.lowCents, high: m.highCents })),
    ...reply.aheadPath.map((p) => ({ x: dayNumber(p.date), plan: p.planCents, low: p.lowCents, high: p.highCents })),
  ].filter((p) => Number.isFinite(p.x));
  const checkIns = reply.checkIns
    .map((c) => ({ x: dayNumber(c.date), y: c.savingsCents, label: `${c.date.trim()}: ${c.note}` }))
    .filter((c) => Number.isFinite(c.x));
  const xs = [...path.map((p) => p.x), ...checkIns.map((c) => c.x)];
  const values = [...path.flatMap((p) => [p.low, p.high]), ...reply.months.map((m) => m.actualCents), ...checkIns.map((c) => c.y)];
  if (xs.length === 0) return { values: [], plan: [], upper: [], lower: [], actual: [], checkIns: [], ticks: [] };
  const [x0, x1] = [Math.min(...xs), Math.max(...xs)];
  const at = (x: number) => (x1 === x0 ? 0 : (x - x0) / (x1 - x0));
  const ticks: { at: number; label: string }[] = [];
  const first = new Date(x0 * 86_400_000);
  const monthly = x1 - x0 <= 550;
  let year = first.getUTCFullYear();
  let month = monthly ? first.getUTCMonth() : 0;
  for (;;) {
    const start = Date.UTC(year, month, 1) / 86_400_000;
    if (start > x1) break;
    if (start >= x0) ticks.push({ at: at(start), label: monthly ? `${year}-${String(month + 1).padStart(2, '0')}` : String(year) });
    month += monthly ? 1 : 12;
    year += Math.floor(month / 12);
    month %= 12;
  }
  return {
    values,
    plan: path.map((p) => ({ at: at(p.x), value: p.plan })),
    upper: path.map((p) => ({ at: at(p.x), value: p.high })),
    lower: [...path].reverse().map((p) => ({ at: at(p.x), value: p.low })),
    actual: reply.months.map((m) => ({ at: at(dayNumber(m.end)), value: m.actualCents })),
    checkIns: checkIns.map((c) => ({ at: at(c.x), value: c.y, label: c.label })),
    ticks,
  };
}

// The chart's paths and dots through `x` (a place from 0 to 1 to pixels) and `y` (an amount).
export function pvaChart(points: PvaPoints, x: (at: number) => number, y: (value: number) => number): PvaChart {
  const line = (list: At[]) => list.map((p, i) => `${i === 0 ? 'M' : 'L'}${x(p.at).toFixed(1)},${y(p.value).toFixed(1)}`).join(' ');
  return {
    plan: line(points.plan),
    band: points.plan.length === 0 ? '' : `${line([...points.upper, ...points.lower])} Z`,
    actual: line(points.actual),
    checkIns: points.checkIns.map((c) => ({ x: x(c.at), y: y(c.value), label: c.label })),
  };
}

// "Ahead by $1,200", "Behind by 3%"-like words for the status line.
export function statusWords(reply: PlanVsActual): string {
  if (reply.status === 'no data') return 'No readings since the start yet.';
  const share = `${Math.abs(Math.round(reply.aheadShare * 100))}%`;
  if (reply.status === 'on track') return 'On track with the plan.';
  return reply.status === 'ahead' ? `Ahead of the plan by ${share}.` : `Behind the plan by ${share}.`;
}
