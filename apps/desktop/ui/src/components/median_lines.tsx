// median_lines.tsx: the median balance of a few plans by year, as lines in one chart with a key
// in the plans' own colours, and as a table of whole dollars.
import { formatDollars } from '../lib/money';
import type { Line } from '../lib/planning/scenarios';
import { LinesChart } from './lines_chart';
import { ListTable } from './list_table';

export function MedianLines({ lines, colours, label }: { lines: Line[]; colours: string[]; label: string }) {
  return (
    <>
      <LinesChart
        title={label}
        labels={(lines[0]?.points ?? []).map((p) => String(p.x))}
        xTitle="Year"
        yTitle="Median balance"
        lines={lines.map((l, i) => ({ name: l.name, values: l.points.map((p) => p.y), kind: `plan-${i}`, colour: colours[i % colours.length] }))}
      />
      <ListTable
        class="compare-table"
        heads={['Year', ...lines.map((l) => l.name)]}
        rows={lines[0]?.points ?? []}
        row={(p, row) => (
          <tr key={p.x}>
            <td>{p.x}</td>
            {lines.map((l, i) => (
              <td class="num" key={i}>
                {formatDollars(l.points[row]?.y ?? 0)}
              </td>
            ))}
          </tr>
        )}
      />
    </>
  );
}
