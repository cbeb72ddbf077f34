// fan_chart.tsx: the spread of simulated balances year by year: the 10th to 90th percentile
// band shaded, the median and the average-return path as lines, ages along the bottom and the
// plan's milestones marked, and one simulated future's balances drawn over it when one is open;
// a table of the same figures beside it. Hand-drawn SVG; every text is a text node.
import type { Milestone, YearPoint } from '../api/planning/plan_result';
import type { Cents } from '../lib/money';
import { axisFor, labelEvery, yOf } from '../lib/chart';
import { bandPolygons, linePoints, valueLine, xOf, type Frame } from '../lib/planning/plan';
import { formatDollars } from '../lib/planning/taxes';
import { ListTable, num } from './list_table';

const height = 300;
const top = 14;
const bottom = height - 30;
const left = 96;
const right = 14;

type Props = { points: YearPoint[]; milestones: Milestone[]; future?: Cents[] };

export function FanChart({ points, milestones, future }: Props) {
  const count = points.length;
  const width = Math.max(520, left + right + 14 * count);
  const frame: Frame = { left, right, top, bottom, width };
  const shown = future?.slice(0, count) ?? [];
  const axis = axisFor([...points.flatMap((p) => [p.p10Cents, p.p90Cents, p.balanceCents, p.p50Cents]), ...shown]);
  const y = (value: number) => yOf(value, axis, top, bottom);
  const every = labelEvery(count, width - left - right, 32);
  const indexOfYear = new Map(points.map((p, i) => [p.year, i]));
  return (
    <div class="chart-with-table">
      <figure class="chart fan">
        <svg
          role="img"
          aria-label="Savings across simulated futures"
          viewBox={`0 0 ${width} ${height}`}
          width={width}
          height={height}
          xmlns="http://www.w3.org/2000/svg"
        >
          <title>Savings across simulated futures</title>
          {axis.ticks.map((tick) => (
            <g key={tick} class="tick">
              <line x1={left} x2={width - right} y1={y(tick)} y2={y(tick)} class={tick === 0 ? 'zero' : 'grid-line'} />
              <text x={left - 6} y={y(tick) + 4} text-anchor="end">
                {formatDollars(tick)}
              </text>
            </g>
          ))}
          {bandPolygons(points, frame, y).map((polygon, i) => (
            <polygon key={points[i].year} class="fan-band" data-year={points[i].year} points={polygon}>
              <title>{`Age ${points[i].age}: ${formatDollars(points[i].p10Cents)} to ${formatDollars(points[i].p90Cents)}`}</title>
            </polygon>
          ))}
          <polyline class="fan-median" fill="none" points={linePoints(points, frame, y, (p) => p.p50Cents)} />
          <polyline class="fan-average" fill="none" points={linePoints(points, frame, y, (p) => p.balanceCents)} />
          {shown.length > 0 ? <polyline class="fan-future" fill="none" points={valueLine(shown, count, frame, y)} /> : null}
          {milestones.map((m) => {
            const i = indexOfYear.get(m.year);
            if (i === undefined) return null;
            const x = xOf(i, count, frame);
            return (
              <g key={m.key} class="milestone-mark" data-key={m.key}>
                <line x1={x} x2={x} y1={top} y2={bottom} />
                <circle cx={x} cy={top + 4} r={4}>
                  <title>{`${m.label}: ${m.year}, age ${m.age}`}</title>
                </circle>
              </g>
            );
          })}
          {points.map((p, i) =>
            i % every === 0 ? (
              <text key={p.year} class="period" x={xOf(i, count, frame)} y={height - 10} text-anchor="middle">
                {p.age}
              </text>
            ) : null,
          )}
        </svg>
        <figcaption class="legend">
          <span class="key fan-band">10th to 90th percentile</span>
          <span class="key fan-median">Median</span>
          <span class="key fan-average">Average return</span>
          <span class="key milestone">Milestone</span>
          {shown.length > 0 ? <span class="key fan-future">The open future</span> : null}
          <span class="quiet">Ages along the bottom.</span>
        </figcaption>
      </figure>
      <div class="side-table">
        <ListTable
          class="grid fan-table"
          heads={[num('Age'), num('10th'), num('Median'), num('90th'), ...(shown.length > 0 ? [num('Open future')] : [])]}
          rows={points}
          row={(p, i) => (
            <tr key={p.year}>
              <td class="num">{p.age}</td>
              <td class="num">{formatDollars(p.p10Cents)}</td>
              <td class="num">{formatDollars(p.p50Cents)}</td>
              <td class="num">{formatDollars(p.p90Cents)}</td>
              {shown.length > 0 ? <td class="num">{i < shown.length ? formatDollars(shown[i]) : '—'}</td> : null}
            </tr>
          )}
        />
      </div>
    </div>
  );
}
