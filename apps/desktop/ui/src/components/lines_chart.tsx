// lines_chart.tsx: running lines over days or periods in the charts' frame; marked points (a
// recorded month, say) get a ring.
import { formatCents, type Cents } from '../lib/money';
import { placeOf, Plot } from './chart';

export type RunLine = { name: string; values: Cents[]; kind: string; marked?: boolean[]; colour?: string };

type Props = {
  title: string;
  lines: RunLine[];
  labels: string[];
  xTitle: string;
  yTitle?: string;
  // Whether the value axis starts from zero; a line of balances fits its own range.
  zero?: boolean;
  note?: preact.ComponentChildren;
  height?: number;
};

export function LinesChart({ title, lines, labels, xTitle, yTitle = 'Amount', zero = false, note, height = 220 }: Props) {
  const count = Math.max(labels.length, ...lines.map((l) => l.values.length));
  const at = (i: number) => placeOf(i, count, 'points');
  return (
    <Plot
      title={title}
      xTitle={xTitle}
      yTitle={yTitle}
      labels={labels}
      spread="points"
      values={lines.flatMap((l) => l.values)}
      axis={{ count: 4, zero }}
      keys={lines}
      note={note}
      height={height}
    >
      {(g) =>
        lines.map((line) => (
          <g key={line.name} class={`series ${line.kind}`} style={line.colour === undefined ? undefined : { '--c': line.colour }}>
            <polyline fill="none" points={line.values.map((v, i) => `${g.x(at(i)).toFixed(1)},${g.y(v).toFixed(1)}`).join(' ')} />
            {line.values.map((v, i) =>
              line.marked?.[i] ? (
                <circle key={i} class="marked" cx={g.x(at(i))} cy={g.y(v)} r={4}>
                  <title>{`${labels[i] ?? i + 1} ${line.name}: ${formatCents(v)} (recorded)`}</title>
                </circle>
              ) : null,
            )}
          </g>
        ))
      }
    </Plot>
  );
}
