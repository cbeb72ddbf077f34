// median_lines.tsx: the median balance of a few plans by year, as lines over a shared scale and
// as a table of whole dollars.
import type { Line } from '../lib/planning/scenarios';
import { linePaths } from '../lib/planning/scenarios';

export function MedianLines({ lines, colours, label }: { lines: Line[]; colours: string[]; label: string }) {
  const paths = linePaths(lines, 600, 200);
  return (
    <>
      <svg class="compare-chart" viewBox="0 0 600 200" role="img" aria-label={label}>
        {paths.map((d, i) => (
          <path key={i} d={d} fill="none" stroke={colours[i % colours.length]} stroke-width="2" />
        ))}
      </svg>
      <table class="compare-table">
        <thead>
          <tr>
            <th>Year</th>
            {lines.map((l, i) => (
              <th key={i}>{l.name}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {(lines[0]?.points ?? []).map((p, row) => (
            <tr key={p.x}>
              <td>{p.x}</td>
              {lines.map((l, i) => (
                <td class="num" key={i}>
                  ${Math.round(l.points[row]?.y ?? 0).toLocaleString('en-US')}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}
