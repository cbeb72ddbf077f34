// chart.tsx: bars and a line over periods, drawn as SVG by the page itself. Every text in it
// (labels, amounts) is a text node.
import { axisFor, labelEvery, yOf } from '../lib/chart';
import { formatCents, type Cents } from '../lib/money';

export type Bars = { name: string; values: Cents[]; kind: string };
export type Line = { name: string; values: Cents[]; kind: string };

type Props = { title: string; labels: string[]; bars?: Bars[]; line?: Line };

const height = 260;
const top = 12;
const bottom = height - 28;
const left = 110;
const right = 12;

export function Chart({ title, labels, bars = [], line }: Props) {
  const count = labels.length;
  const slot = Math.max(18, Math.min(64, Math.floor(720 / Math.max(1, count))));
  const width = left + right + slot * count;
  const axis = axisFor([...bars.flatMap((b) => b.values), ...(line?.values ?? [])]);
  const y = (value: Cents) => yOf(value, axis, top, bottom);
  const zero = y(0);
  const barWidth = Math.max(3, (slot * 0.7) / Math.max(1, bars.length));
  const every = labelEvery(count, width - left - right);
  const centre = (index: number) => left + slot * index + slot / 2;
  const points = line?.values.map((value, index) => `${centre(index).toFixed(1)},${y(value).toFixed(1)}`).join(' ');
  return (
    <figure class="chart">
      <svg
        role="img"
        aria-label={title}
        viewBox={`0 0 ${width} ${height}`}
        width={width}
        height={height}
        xmlns="http://www.w3.org/2000/svg"
      >
        <title>{title}</title>
        {axis.ticks.map((tick) => (
          <g key={tick} class="tick">
            <line x1={left} x2={width - right} y1={y(tick)} y2={y(tick)} class={tick === 0 ? 'zero' : 'grid-line'} />
            <text x={left - 6} y={y(tick) + 4} text-anchor="end">
              {formatCents(tick)}
            </text>
          </g>
        ))}
        {bars.map((series, which) =>
          series.values.map((value, index) => {
            const x = left + slot * index + (slot - barWidth * bars.length) / 2 + barWidth * which;
            return (
              <rect
                key={`${series.name}-${index}`}
                class={`bar ${series.kind}`}
                x={x}
                y={Math.min(zero, y(value))}
                width={barWidth}
                height={Math.abs(y(value) - zero)}
              >
                <title>{`${labels[index]} ${series.name}: ${formatCents(value)}`}</title>
              </rect>
            );
          }),
        )}
        {line === undefined || count === 0 ? null : (
          <g class={`series ${line.kind}`}>
            <polyline points={points} fill="none" />
            {line.values.map((value, index) => (
              <circle key={index} cx={centre(index)} cy={y(value)} r={3}>
                <title>{`${labels[index]} ${line.name}: ${formatCents(value)}`}</title>
              </circle>
            ))}
          </g>
        )}
        {labels.map((label, index) =>
          index % every === 0 ? (
            <text key={label} class="period" x={centre(index)} y={height - 8} text-anchor="middle">
              {label}
            </text>
          ) : null,
        )}
      </svg>
      <figcaption class="legend">
        {bars.map((series) => (
          <span key={series.name} class={`key ${series.kind}`}>
            {series.name}
          </span>
        ))}
        {line === undefined ? null : <span class={`key ${line.kind}`}>{line.name}</span>}
      </figcaption>
    </figure>
  );
}
