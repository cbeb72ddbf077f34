// chart.tsx: the frame every chart of the screens is drawn in, as SVG by the page itself: a value
// axis that fits the values, labels along the bottom that keep clear of each other, both axes
// named, a key of the series, and the width of the space it is given. Then the bars-and-line
// chart over periods that the books' screens use. Every text in a chart is a text node.
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';

import { axisFor, labelsWithRoom, textWidth, yOf, type AxisChoice } from '../lib/chart';
import { formatCents, formatDollars, type Cents } from '../lib/money';

// One series in the key; `kind` is its colour class, `colour` an exact colour where the chart
// picks one per series.
export type Key = { name: string; kind: string; colour?: string };

// Where the drawing's parts go: `x(at)` for a place from 0 (left end) to 1 (right end) of the
// plotting area, `y(value)` on the value axis, `slot` the width of one of `count` slots.
export type Geometry = {
  width: number;
  height: number;
  left: number;
  right: number;
  top: number;
  bottom: number;
  x: (at: number) => number;
  y: (value: number) => number;
  slot: number;
};

// Labels along the bottom: each in the middle of its slot (bars), or the first and the last at
// the ends (lines through points).
export type Spread = 'slots' | 'points';
export const placeOf = (index: number, count: number, spread: Spread) =>
  spread === 'slots' ? (index + 0.5) / Math.max(1, count) : count <= 1 ? 0.5 : index / (count - 1);

type PlotProps = {
  title: string;
  xTitle: string;
  yTitle: string;
  labels: string[];
  spread?: Spread;
  // Where each label stands, from 0 to 1, on a time axis whose labels are not evenly spread.
  places?: number[];
  class?: string;
  // Every value drawn, so the axis takes them all in.
  values: number[];
  axis?: AxisChoice;
  tick?: (value: number) => string;
  keys: Key[];
  height?: number;
  // Most pixels a slot takes, so that a few bars don't stretch across a wide window.
  widest?: number;
  note?: ComponentChildren;
  children: (g: Geometry) => ComponentChildren;
};

// The width the chart's figure is given, followed as the window changes.
function useWidth(fallback: number): [preact.RefObject<HTMLElement>, number] {
  const ref = useRef<HTMLElement>(null);
  const [width, setWidth] = useState(fallback);
  useLayoutEffect(() => {
    const element = ref.current;
    if (element === null) return;
    const measure = () => setWidth(Math.max(280, Math.floor(element.clientWidth)));
    measure();
    const watch = new ResizeObserver(measure);
    watch.observe(element);
    return () => watch.disconnect();
  }, []);
  return [ref, width];
}

export const moneyTick = (value: number) => formatDollars(value);
export const countTick = (value: number) => String(value);

export function Plot(props: PlotProps) {
  const { labels, spread = 'slots', keys, height = 260, tick = moneyTick } = props;
  const [ref, room] = useWidth(640);
  const axis = axisFor(props.values, props.axis);
  const tickTexts = axis.ticks.map(tick);
  // Room at the ends for the end labels of a line, which stand right at its ends.
  const end = spread === 'points' && props.places === undefined ? textWidth(labels[labels.length - 1] ?? '') / 2 + 4 : 0;
  const left = Math.max(24 + Math.max(...tickTexts.map((t) => textWidth(t))) + 8, textWidth(labels[0] ?? '') / 2 + 4);
  const right = Math.max(16, end);
  const top = 12;
  const bottom = height - 44;
  const count = Math.max(1, labels.length);
  const width = props.widest === undefined ? room : Math.min(room, left + right + props.widest * count);
  const span = width - left - right;
  const g: Geometry = {
    width,
    height,
    left,
    right,
    top,
    bottom,
    x: (at) => left + span * at,
    y: (value) => yOf(value, axis, top, bottom),
    slot: span / count,
  };
  const xs = labels.map((_, i) => g.x(props.places?.[i] ?? placeOf(i, labels.length, spread)));
  const shown = labelsWithRoom(xs, labels.map((l) => textWidth(l)));
  const finite = props.values.filter(Number.isFinite);
  return (
    <figure class={props.class === undefined ? 'chart' : `chart ${props.class}`} ref={ref}>
      <svg
        role="img"
        aria-label={props.title}
        viewBox={`0 0 ${width} ${height}`}
        width={width}
        height={height}
        xmlns="http://www.w3.org/2000/svg"
        data-low={finite.length === 0 ? undefined : Math.min(...finite)}
        data-high={finite.length === 0 ? undefined : Math.max(...finite)}
        data-axis-low={axis.low}
        data-axis-high={axis.high}
      >
        <title>{props.title}</title>
        {axis.ticks.map((value, i) => (
          <g key={value} class="tick">
            <line x1={left} x2={width - right} y1={g.y(value)} y2={g.y(value)} class={value === 0 ? 'zero' : 'grid-line'} />
            <text class="value" x={left - 6} y={g.y(value) + 4} text-anchor="end">
              {tickTexts[i]}
            </text>
          </g>
        ))}
        {props.children(g)}
        {shown.map((i) => (
          <text key={`${i}-${labels[i]}`} class="period" x={xs[i]} y={bottom + 16} text-anchor="middle">
            {labels[i]}
          </text>
        ))}
        <text class="axis-title x" x={left + span / 2} y={height - 6} text-anchor="middle">
          {props.xTitle}
        </text>
        <text class="axis-title y" transform={`translate(12 ${(top + bottom) / 2}) rotate(-90)`} text-anchor="middle">
          {props.yTitle}
        </text>
      </svg>
      <figcaption class="legend">
        {keys.map((key) => (
          <span key={key.name} class={`key ${key.kind}`} style={key.colour === undefined ? undefined : { '--c': key.colour }}>
            {key.name}
          </span>
        ))}
        {props.note}
      </figcaption>
    </figure>
  );
}

export type Bars = { name: string; values: Cents[]; kind: string };
export type Line = { name: string; values: Cents[]; kind: string };

type Props = { title: string; labels: string[]; bars?: Bars[]; line?: Line; xTitle: string; yTitle?: string };

// Bars side by side in each period's slot, and a line through the periods.
export function Chart({ title, labels, bars = [], line, xTitle, yTitle = 'Amount' }: Props) {
  return (
    <Plot
      title={title}
      xTitle={xTitle}
      yTitle={yTitle}
      labels={labels}
      values={[...bars.flatMap((b) => b.values), ...(line?.values ?? [])]}
      keys={[...bars, ...(line === undefined ? [] : [line])]}
      widest={bars.length === 0 ? undefined : 56 + 28 * bars.length}
    >
      {(g) => {
        const zero = g.y(0);
        const barWidth = Math.min(40, Math.max(3, (g.slot * 0.7) / Math.max(1, bars.length)));
        const centre = (index: number) => g.x(placeOf(index, labels.length, 'slots'));
        return (
          <>
            {bars.map((series, which) =>
              series.values.map((value, index) => (
                <rect
                  key={`${series.name}-${index}`}
                  class={`bar ${series.kind}`}
                  x={centre(index) - (barWidth * bars.length) / 2 + barWidth * which}
                  y={Math.min(zero, g.y(value))}
                  width={barWidth}
                  height={Math.abs(g.y(value) - zero)}
                >
                  <title>{`${labels[index]} ${series.name}: ${formatCents(value)}`}</title>
                </rect>
              )),
            )}
            {line === undefined || labels.length === 0 ? null : (
              <g class={`series ${line.kind}`}>
                <polyline points={line.values.map((value, index) => `${centre(index).toFixed(1)},${g.y(value).toFixed(1)}`).join(' ')} fill="none" />
                {line.values.map((value, index) => (
                  <circle key={index} cx={centre(index)} cy={g.y(value)} r={3}>
                    <title>{`${labels[index]} ${line.name}: ${formatCents(value)}`}</title>
                  </circle>
                ))}
              </g>
            )}
          </>
        );
      }}
    </Plot>
  );
}
