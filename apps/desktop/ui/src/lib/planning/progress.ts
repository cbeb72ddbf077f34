// progress.ts: the plan-versus-actual chart's geometry: the plan path and its band from the
// month ends and the coming anniversaries, the books' savings as a line and the check-ins as
// dots, all over one time axis.
import type { PlanVsActual } from '../../api/planning/plans';

export type Dot = { x: number; y: number; label: string };
export type PvaChart = { plan: string; band: string; actual: string; checkIns: Dot[] };

const dayNumber = (text: string) => Date.parse(`${text.trim()}T00:00:00Z`) / 86_400_000;

export function pvaChart(reply: PlanVsActual, width: number, height: number): PvaChart {
  const path = [
    ...reply.months.map((m) => ({ x: dayNumber(m.end), plan: m.planCents, low: m.lowCents, high: m.highCents })),
    ...reply.aheadPath.map((p) => ({ x: dayNumber(p.date), plan: p.planCents, low: p.lowCents, high: p.highCents })),
  ].filter((p) => Number.isFinite(p.x));
  const checkIns = reply.checkIns
    .map((c) => ({ x: dayNumber(c.date), y: c.savingsCents, label: `${c.date.trim()}: ${c.note}` }))
    .filter((c) => Number.isFinite(c.x));
  const xs = [...path.map((p) => p.x), ...checkIns.map((c) => c.x)];
  const ys = [
    ...path.flatMap((p) => [p.low, p.high]),
    ...reply.months.map((m) => m.actualCents),
    ...checkIns.map((c) => c.y),
  ];
  if (xs.length === 0) return { plan: '', band: '', actual: '', checkIns: [] };
  const [x0, x1] = [Math.min(...xs), Math.max(...xs)];
  const [y0, y1] = [Math.min(0, ...ys), Math.max(...ys)];
  const sx = (x: number) => (x1 === x0 ? 0 : ((x - x0) / (x1 - x0)) * width);
  const sy = (y: number) => (y1 === y0 ? height : height - ((y - y0) / (y1 - y0)) * height);
  const line = (points: { x: number; y: number }[]) =>
    points.map((p, i) => `${i === 0 ? 'M' : 'L'}${sx(p.x).toFixed(1)},${sy(p.y).toFixed(1)}`).join(' ');
  const upper = path.map((p) => ({ x: p.x, y: p.high }));
  const lower = [...path].reverse().map((p) => ({ x: p.x, y: p.low }));
  return {
    plan: line(path.map((p) => ({ x: p.x, y: p.plan }))),
    band: path.length === 0 ? '' : `${line([...upper, ...lower])} Z`,
    actual: line(reply.months.map((m) => ({ x: dayNumber(m.end), y: m.actualCents }))),
    checkIns: checkIns.map((c) => ({ x: sx(c.x), y: sy(c.y), label: c.label })),
  };
}

// "Ahead by $1,200", "Behind by 3%"-like words for the status line.
export function statusWords(reply: PlanVsActual): string {
  if (reply.status === 'no data') return 'No readings since the start yet.';
  const share = `${Math.abs(Math.round(reply.aheadShare * 100))}%`;
  if (reply.status === 'on track') return 'On track with the plan.';
  return reply.status === 'ahead' ? `Ahead of the plan by ${share}.` : `Behind the plan by ${share}.`;
}
