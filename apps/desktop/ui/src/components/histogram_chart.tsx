// histogram_chart.tsx: how many simulated futures ended in each range of final balances, as bars
// with a table beside them. Hand-drawn SVG; every text is a text node.
import type { HistogramBin } from '../api/planning/plan_result';
import { barShares } from '../lib/planning/plan';
import { formatDollars } from '../lib/planning/taxes';
import { ListTable, num } from './list_table';

const width = 420;
const height = 180;
const bottom = height - 24;
const top = 10;

export function HistogramChart({ bins }: { bins: HistogramBin[] }) {
  const shares = barShares(bins.map((b) => b.count));
  const slot = width / Math.max(1, bins.length);
  return (
    <div class="chart-with-table">
      <figure class="chart histogram">
        <svg role="img" aria-label="Final balances" viewBox={`0 0 ${width} ${height}`} width={width} height={height} xmlns="http://www.w3.org/2000/svg">
          <title>Final balances</title>
          <line class="zero" x1={0} x2={width} y1={bottom} y2={bottom} />
          {bins.map((bin, i) => {
            const h = shares[i] * (bottom - top);
            return (
              <rect key={i} class="bar final" x={slot * i + 2} y={bottom - h} width={slot - 4} height={h}>
                <title>{`${formatDollars(bin.fromCents)} to ${formatDollars(bin.toCents)}: ${bin.count}`}</title>
              </rect>
            );
          })}
        </svg>
      </figure>
      <div class="side-table">
        <ListTable
          class="grid histogram-table"
          heads={['Final balance', num('Futures')]}
          rows={bins}
          row={(bin, i) => (
            <tr key={i}>
              <td>
                {formatDollars(bin.fromCents)} to {formatDollars(bin.toCents)}
              </td>
              <td class="num">{bin.count}</td>
            </tr>
          )}
        />
      </div>
    </div>
  );
}
