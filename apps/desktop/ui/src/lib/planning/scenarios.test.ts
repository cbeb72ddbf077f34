import { describe, expect, it } from 'vitest';

import type { CompareColumn, PlanCard } from '../../api/planning/scenarios';
import type { QuickPlanResult } from '../../api/planning/plan_result';
import { cardChance, linePaths, p50Lines, toggleCompare } from './scenarios';

const card = (successRate: number | null, problem: string | null = null): PlanCard => ({
  id: 1,
  name: 'A',
  updated: '',
  successRate,
  problem,
  viewing: false,
});

const column = (name: string, years: [number, number][]): CompareColumn => ({
  name,
  descriptions: [],
  result: { years: years.map(([year, p50Cents]) => ({ year, p50Cents })) } as unknown as QuickPlanResult,
});

describe('plan cards', () => {
  it('shows the chance, or why there is none', () => {
    expect(cardChance(card(0.874))).toBe('87%');
    expect(cardChance(card(null, 'Add at least one person.'))).toBe('Add at least one person.');
    expect(cardChance(card(null))).toBe('Not simulated yet');
  });
});

describe('comparison', () => {
  it('keeps at most three plans, in the order picked', () => {
    let chosen: number[] = [];
    for (const id of [4, 2, 7, 9]) chosen = toggleCompare(chosen, id);
    expect(chosen).toEqual([4, 2, 7]);
    expect(toggleCompare(chosen, 2)).toEqual([4, 7]);
  });

  it('draws each plan over the years all of them have', () => {
    const lines = p50Lines([
      column('Base plan', [
        [2026, 100],
        [2027, 200],
        [2028, 300],
      ]),
      column('Move west', [
        [2027, 400],
        [2028, 0],
      ]),
    ]);
    expect(lines.map((l) => l.points.map((p) => p.x))).toEqual([
      [2027, 2028],
      [2027, 2028],
    ]);
    expect(lines[1].points[0].y).toBe(4);
    const [base, west] = linePaths(lines, 100, 50);
    expect(base).toBe('M0.0,25.0 L100.0,12.5');
    expect(west).toBe('M0.0,0.0 L100.0,50.0');
    expect(p50Lines([])).toEqual([]);
  });
});
