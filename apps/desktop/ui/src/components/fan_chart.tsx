// fan_chart.tsx: the spread of simulated balances year by year: the 10th to 90th percentile
// band shaded, the median and the average-return path as lines, ages along the bottom and the
// plan's milestones marked, and one simulated future's balances drawn over it when one is open;
// a table of the same figures beside it. Hand-drawn SVG; every text is a text node.
import type { Milestone, YearPoint } from '../api/planning/plan_result';
import { bandPolygons, linePoints, valueLine, xOf, type Frame } from '../lib/planning/plan';
import { formatDollars, type Cents } from '../lib/money';
import { Plot, type Key } from './chart';
import { ListTable, num } from './list_table';

type Props = { points: YearPoint[]; milestones: Milestone[]; future?: Cents[] };

export function FanChart({ points, milestones, future }: Props) {
  const count = points.length;
  const shown = future?.slice(0, count) ?? [];
  const indexOfYear = new Map(points.map((p, i) => [p.year, i]));
  const keys: Key[] = [
    { name: '10th to 90th percentile', kind: 'fan-band' },
    { name: 'Median', kind: 'fan-median' },
    { name: 'Average return', kind: 'fan-average' },
    ...(milestones.length > 0 ? [{ name: 'Milestone', kind: 'milestone' }] : []),
    ...(shown.length > 0 ? [{ name: 'The open future', kind: 'fan-future' }] : []),
  ];
  return (
    <div class="chart-with-table">
      <Plot
        title="Savings across simulated futures"
        xTitle="Age"
        yTitle="Savings"
        labels={points.map((p) => String(p.age))}
        spread="points"
        values={[...points.flatMap((p) => [p.p10Cents, p.p90Cents, p.balanceCents, p.p50Cents]), ...shown]}
        keys={keys}
        height={300}
      >
        {(g) => {
          const frame: Frame = { left: g.left, right: g.right, top: g.top, bottom: g.bottom, width: g.width };
          return (
            <>
              {bandPolygons(points, frame, g.y).map((polygon, i) => (
                <polygon key={points[i].year} class="fan-band" data-year={points[i].year} points={polygon}>
                  <title>{`Age ${points[i].age}: ${formatDollars(points[i].p10Cents)} to ${formatDollars(points[i].p90Cents)}`}</title>
                </polygon>
              ))}
              <polyline class="fan-median" fill="none" points={linePoints(points, frame, g.y, (p) => p.p50Cents)} />
              <polyline class="fan-average" fill="none" points={linePoints(points, frame, g.y, (p) => p.balanceCents)} />
              {shown.length > 0 ? <polyline class="fan-future" fill="none" points={valueLine(shown, count, frame, g.y)} /> : null}
              {milestones.map((m) => {
                const i = indexOfYear.get(m.year);
                if (i === undefined) return null;
                const x = xOf(i, count, frame);
                return (
                  <g key={m.key} class="milestone-mark" data-key={m.key}>
                    <line x1={x} x2={x} y1={g.top} y2={g.bottom} />
                    <circle cx={x} cy={g.top + 4} r={4}>
                      <title>{`${m.label}: ${m.year}, age ${m.age}`}</title>
                    </circle>
                  </g>
                );
              })}
            </>
          );
        }}
      </Plot>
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
