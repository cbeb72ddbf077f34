// median_lines.tsx: the median balance of a few plans by year, as lines over a shared scale and
// as a table of whole dollars.
import type { Line } from '../lib/planning/scenarios';
import { linePaths } from '../lib/planning/scenarios';
import { ListTable } from './list_table';

export function MedianLines({ lines, colours, label }: { lines: Line[]; colours: string[]; label: string }) {
  const paths = linePaths(lines, 600, 200);
  return (
    <>
      <svg class="compare-chart" viewBox="0 0 600 200" role="img" aria-label={label}>
        {paths.map((d, i) => (
          <path key={i} d={d} fill="none" stroke={colours[i % colours.length]} stroke-width="2" />
        ))}
      </svg>
      <ListTable
        class="compare-table"
        heads={['Year', ...lines.map((l) => l.name)]}
        rows={lines[0]?.points ?? []}
        row={(p, row) => (
          <tr key={p.x}>
            <td>{p.x}</td>
            {lines.map((l, i) => (
              <td class="num" key={i}>
                ${Math.round(l.points[row]?.y ?? 0).toLocaleString('en-US')}
              </td>
            ))}
          </tr>
        )}
      />
    </>
  );
}
