// chart.ts: the arithmetic of the page's charts: a value axis with round steps of whole dollars,
// and the mapping of cents to the drawing's height. Positions are pixels, never money.
import type { Cents } from './money';

export type Axis = { low: Cents; high: Cents; ticks: Cents[] };

// A step of 1, 2 or 5 times a power of ten dollars, so that about `count` steps span the values;
// the axis always takes in zero.
export function axisFor(values: Cents[], count = 5): Axis {
  let low = Math.min(0, ...values);
  let high = Math.max(0, ...values);
  if (low === high) high = low + 100;
  const rough = (high - low) / Math.max(1, count);
  let power = 100;
  while (power * 10 < rough) power *= 10;
  const step = [1, 2, 5, 10].map((m) => m * power).find((candidate) => candidate >= rough) ?? power * 10;
  low = Math.floor(low / step) * step;
  high = Math.ceil(high / step) * step;
  const ticks: Cents[] = [];
  for (let tick = low; tick <= high; tick += step) ticks.push(tick);
  return { low, high, ticks };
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
