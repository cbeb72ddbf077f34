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

// One line per column: its p50 balance (cents) by year, over the years every column has.
export function p50Lines(columns: CompareColumn[]): Line[] {
  if (columns.length === 0) return [];
  const shared = columns
    .map((c) => new Set(c.result.years.map((y) => y.year)))
    .reduce((a, b) => new Set([...a].filter((year) => b.has(year))));
  return columns.map((c) => ({
    name: c.name,
    points: c.result.years.filter((y) => shared.has(y.year)).map((y) => ({ x: y.year, y: y.p50Cents })),
  }));
}
