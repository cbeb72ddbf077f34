// chart.ts: the arithmetic of the page's charts: a value axis with round steps that fits its
// values, the mapping of values to the drawing's height, and which labels along the bottom have
// room. Positions are pixels, never money.
import type { Cents } from './money';

export type Axis = { low: number; high: number; ticks: number[] };

// How the values of an axis are counted: `unit` is its smallest step (100 cents: whole dollars;
// 1 for counts), `zero` whether the axis must take in zero (bars stand on it; a line of balances
// need not).
export type AxisChoice = { count?: number; zero?: boolean; unit?: number };

// The tightest axis of round steps (1, 2, 2.5 or 5 times a power of ten units) that spans the
// values in between 2 and `count` + 3 steps; among equally tight ones, the fewer steps.
export function axisFor(values: number[], choice: AxisChoice | number = {}): Axis {
  const { count = 5, zero = true, unit = 100 } = typeof choice === 'number' ? { count: choice } : choice;
  const finite = values.filter(Number.isFinite);
  let low = finite.length === 0 ? 0 : Math.min(...finite);
  let high = finite.length === 0 ? 0 : Math.max(...finite);
  if (zero || finite.length === 0) {
    low = Math.min(0, low);
    high = Math.max(0, high);
  }
  // A flat series is drawn against zero; nothing at all gets one step above it.
  if (low === high) {
    low = Math.min(0, low);
    high = Math.max(0, high);
    if (low === high) high = low + unit;
  }
  let best: { low: number; high: number; step: number } | undefined;
  for (let power = unit; power <= (high - low) * 10; power *= 10) {
    for (const times of power === unit ? [1, 2, 5] : [1, 2, 2.5, 5]) {
      const step = times * power;
      const from = Math.floor(low / step) * step;
      const to = Math.ceil(high / step) * step;
      const steps = Math.round((to - from) / step);
      if (steps < 2 || steps > count + 3) continue;
      if (best === undefined || to - from < best.high - best.low || (to - from === best.high - best.low && step > best.step))
        best = { low: from, high: to, step };
    }
  }
  if (best === undefined) {
    const step = Math.max(unit, Math.ceil((high - low) / count / unit) * unit);
    best = { low: Math.floor(low / step) * step, high: Math.ceil(high / step) * step, step };
  }
  const ticks: number[] = [];
  for (let tick = best.low; tick <= best.high + best.step / 2; tick += best.step) ticks.push(Math.round(tick));
  return { low: best.low, high: best.high, ticks };
}

// The y of `value` on an axis drawn from `top` (its high end) to `bottom` (its low end).
export function yOf(value: Cents, axis: Axis, top: number, bottom: number): number {
  return bottom - ((value - axis.low) / (axis.high - axis.low)) * (bottom - top);
}

// Which of `count` labels along the bottom to write so that they don't overlap.
export function labelEvery(count: number, width: number, labelWidth = 56): number {
  if (count <= 0) return 1;
  return Math.max(1, Math.ceil((count * labelWidth) / Math.max(labelWidth, width)));
}

// About how wide a chart's label is drawn, in pixels, at the charts' 11 px type.
export function textWidth(text: string, size = 11): number {
  return Math.ceil(text.length * size * 0.62);
}

// Of labels centred at `xs`, those that keep `gap` pixels from the last one written, the first
// and the last always among them when they fit: indexes into the labels.
export function labelsWithRoom(xs: number[], widths: number[], gap = 8): number[] {
  const kept: number[] = [];
  const clear = (a: number, b: number) => Math.abs(xs[a] - xs[b]) >= (widths[a] + widths[b]) / 2 + gap;
  for (let i = 0; i < xs.length; i++) {
    if (kept.length === 0 || clear(kept[kept.length - 1], i)) kept.push(i);
  }
  const last = xs.length - 1;
  if (last > 0 && kept[kept.length - 1] !== last) {
    while (kept.length > 1 && !clear(kept[kept.length - 1], last)) kept.pop();
    if (kept.length === 0 || clear(kept[kept.length - 1], last)) kept.push(last);
  }
  return kept;
}
