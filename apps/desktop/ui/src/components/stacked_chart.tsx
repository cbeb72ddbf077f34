// stacked_chart.tsx: one bar per period with its classes stacked, assets above zero and debts
// below, and a line through each period's net figure. Drawn as SVG; texts are text nodes.
import { axisFor, yOf } from '../lib/chart';
import { formatCents, type Cents } from '../lib/money';
import { AxisTicks } from './lines_chart';

export type StackedBar = { label: string; segments: { name: string; from: Cents; to: Cents; kind: string }[]; net: Cents };

const height = 280;
const top = 12;
const bottom = height - 28;
const left = 110;

export function StackedChart({ title, bars }: { title: string; bars: StackedBar[] }) {
  const slot = Math.max(14, Math.min(56, Math.floor(720 / Math.max(1, bars.length))));
  const width = left + 12 + slot * bars.length;
  const axis = axisFor(bars.flatMap((b) => [b.net, ...b.segments.map((s) => s.to)]));
  const y = (v: Cents) => yOf(v, axis, top, bottom);
  const centre = (i: number) => left + slot * i + slot / 2;
  const every = Math.max(1, Math.ceil((bars.length * 56) / Math.max(56, width - left)));
  return (
    <figure class="chart">
      <svg role="img" aria-label={title} viewBox={`0 0 ${width} ${height}`} width={width} height={height}>
        <title>{title}</title>
        <AxisTicks axis={axis} y={y} from={left} to={width - 12} />
        {bars.map((bar, i) =>
          bar.segments.map((s) => (
            <rect
              key={`${bar.label}-${s.kind}-${s.name}`}
              class={`bar ${s.kind}`}
              x={centre(i) - slot * 0.35}
              width={slot * 0.7}
              y={Math.min(y(s.from), y(s.to))}
              height={Math.abs(y(s.from) - y(s.to))}
            >
              <title>{`${bar.label} ${s.name}: ${formatCents(Math.abs(s.to - s.from))}`}</title>
            </rect>
          )),
        )}
        <g class="series net">
          <polyline fill="none" points={bars.map((b, i) => `${centre(i).toFixed(1)},${y(b.net).toFixed(1)}`).join(' ')} />
        </g>
        {bars.map((bar, i) =>
          i % every === 0 ? (
            <text key={bar.label} class="period" x={centre(i)} y={height - 8} text-anchor="middle">
              {bar.label}
            </text>
          ) : null,
        )}
      </svg>
    </figure>
  );
}
