// lines_chart.tsx: running lines over days or periods, drawn as SVG by the page itself; marked
// points get a ring. Every text is a text node.
import { axisFor, yOf, type Axis } from '../lib/chart';
import { formatCents, type Cents } from '../lib/money';

// The value axis's lines and amounts, from x `from` to `to`.
export function AxisTicks({ axis, y, from, to }: { axis: Axis; y: (v: Cents) => number; from: number; to: number }) {
  return (
    <>
      {axis.ticks.map((tick) => (
        <g key={tick} class="tick">
          <line x1={from} x2={to} y1={y(tick)} y2={y(tick)} class={tick === 0 ? 'zero' : 'grid-line'} />
          <text x={from - 6} y={y(tick) + 4} text-anchor="end">
            {formatCents(tick)}
          </text>
        </g>
      ))}
    </>
  );
}

export type RunLine = { name: string; values: Cents[]; kind: string; marked?: boolean[] };

const height = 180;
const top = 10;
const bottom = height - 20;
const left = 90;

export function LinesChart({ title, lines, labels }: { title: string; lines: RunLine[]; labels?: string[] }) {
  const count = Math.max(1, ...lines.map((l) => l.values.length));
  const step = Math.max(6, Math.min(40, Math.floor(600 / count)));
  const width = left + 12 + step * count;
  const axis = axisFor(lines.flatMap((l) => l.values), 4);
  const y = (v: Cents) => yOf(v, axis, top, bottom);
  const x = (i: number) => left + step * i + step / 2;
  return (
    <figure class="chart">
      <svg role="img" aria-label={title} viewBox={`0 0 ${width} ${height}`} width={width} height={height}>
        <title>{title}</title>
        <AxisTicks axis={axis} y={y} from={left} to={width - 12} />
        {lines.map((line) => (
          <g key={line.name} class={`series ${line.kind}`}>
            <polyline fill="none" points={line.values.map((v, i) => `${x(i).toFixed(1)},${y(v).toFixed(1)}`).join(' ')} />
            {line.values.map((v, i) =>
              line.marked?.[i] ? (
                <circle key={i} class="marked" cx={x(i)} cy={y(v)} r={4}>
                  <title>{`${labels?.[i] ?? i + 1} ${line.name}: ${formatCents(v)} (recorded)`}</title>
                </circle>
              ) : null,
            )}
          </g>
        ))}
      </svg>
      <figcaption>
        {lines.map((line) => (
          <span key={line.name} class={`legend ${line.kind}`}>
            {line.name}
          </span>
        ))}
      </figcaption>
    </figure>
  );
}
