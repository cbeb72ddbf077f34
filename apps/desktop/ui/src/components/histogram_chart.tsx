// histogram_chart.tsx: how many simulated futures ended in each range of final balances, as bars
// in the charts' frame with a table beside them.
import type { HistogramBin } from '../api/planning/plan_result';
import { formatDollars, shortDollars } from '../lib/money';
import { countTick, Plot } from './chart';
import { ListTable, num } from './list_table';

export function HistogramChart({ bins }: { bins: HistogramBin[] }) {
  return (
    <div class="chart-with-table">
      <Plot
        title="Final balances"
        xTitle="Final balance, from"
        yTitle="Futures"
        labels={bins.map((bin) => shortDollars(bin.fromCents))}
        values={bins.map((bin) => bin.count)}
        axis={{ unit: 1, count: 4 }}
        tick={countTick}
        keys={[{ name: 'Futures ending in the range', kind: 'final' }]}
        height={220}
      >
        {(g) =>
          bins.map((bin, i) => (
            <rect key={i} class="bar final" x={g.x(i / bins.length) + 2} y={g.y(bin.count)} width={Math.max(1, g.slot - 4)} height={g.y(0) - g.y(bin.count)}>
              <title>{`${formatDollars(bin.fromCents)} to ${formatDollars(bin.toCents)}: ${bin.count}`}</title>
            </rect>
          ))
        }
      </Plot>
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
