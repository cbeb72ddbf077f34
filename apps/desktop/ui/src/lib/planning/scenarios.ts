// scenarios.ts: the Plans page's own logic: the card's chance, the comparison's picks and the
// p50 lines drawn over each other.
import type { CompareColumn, PlanCard } from '../../api/planning/scenarios';

// "87%", or the problem when the plan could not be simulated.
export function cardChance(card: PlanCard): string {
  if (card.successRate === null) return card.problem ?? 'Not simulated yet';
  return `${Math.round(card.successRate * 100)}%`;
}

// Up to three plans chosen for the comparison, in the order they were picked.
export function toggleCompare(chosen: number[], id: number): number[] {
  if (chosen.includes(id)) return chosen.filter((c) => c !== id);
  return chosen.length >= 3 ? chosen : [...chosen, id];
}

export type Line = { name: string; points: { x: number; y: number }[] };

// One line per column: its p50 balance (dollars) by year, over the years every column has.
export function p50Lines(columns: CompareColumn[]): Line[] {
  if (columns.length === 0) return [];
  const shared = columns
    .map((c) => new Set(c.result.years.map((y) => y.year)))
    .reduce((a, b) => new Set([...a].filter((year) => b.has(year))));
  return columns.map((c) => ({
    name: c.name,
    points: c.result.years.filter((y) => shared.has(y.year)).map((y) => ({ x: y.year, y: y.p50Cents / 100 })),
  }));
}

// The SVG path of a line in a box of the given size, over the ranges of all lines.
export function linePaths(lines: Line[], width: number, height: number): string[] {
  const xs = lines.flatMap((l) => l.points.map((p) => p.x));
  const ys = lines.flatMap((l) => l.points.map((p) => p.y));
  if (xs.length === 0) return lines.map(() => '');
  const [x0, x1] = [Math.min(...xs), Math.max(...xs)];
  const [y0, y1] = [Math.min(0, ...ys), Math.max(...ys)];
  const sx = (x: number) => (x1 === x0 ? 0 : ((x - x0) / (x1 - x0)) * width);
  const sy = (y: number) => (y1 === y0 ? height : height - ((y - y0) / (y1 - y0)) * height);
  return lines.map((l) =>
    l.points.map((p, i) => `${i === 0 ? 'M' : 'L'}${sx(p.x).toFixed(1)},${sy(p.y).toFixed(1)}`).join(' '),
  );
}
