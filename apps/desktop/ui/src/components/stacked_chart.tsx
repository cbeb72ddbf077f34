// stacked_chart.tsx: one bar per period with its classes stacked, assets above zero and debts
// below, and a line through each period's net figure, in the charts' frame; the key names each
// class that has a segment.
import { formatCents, type Cents } from '../lib/money';
import { placeOf, Plot, type Key } from './chart';

export type StackedBar = { label: string; segments: { name: string; from: Cents; to: Cents; kind: string }[]; net: Cents };

export function StackedChart({ title, bars, xTitle }: { title: string; bars: StackedBar[]; xTitle: string }) {
  const keys: Key[] = [];
  for (const bar of bars)
    for (const s of bar.segments) if (!keys.some((k) => k.kind === s.kind)) keys.push({ name: s.name, kind: s.kind });
  const net: Key = { name: 'Net worth', kind: 'net' };
  return (
    <Plot
      title={title}
      xTitle={xTitle}
      yTitle="Amount"
      labels={bars.map((b) => b.label)}
      values={bars.flatMap((b) => [b.net, ...b.segments.flatMap((s) => [s.from, s.to])])}
      keys={[...keys, net]}
      height={300}
    >
      {(g) => {
        const centre = (i: number) => g.x(placeOf(i, bars.length, 'slots'));
        const width = Math.min(48, g.slot * 0.7);
        return (
          <>
            {bars.map((bar, i) =>
              bar.segments.map((s) => (
                <rect
                  key={`${bar.label}-${s.kind}-${s.name}`}
                  class={`bar ${s.kind}`}
                  x={centre(i) - width / 2}
                  width={width}
                  y={Math.min(g.y(s.from), g.y(s.to))}
                  height={Math.abs(g.y(s.from) - g.y(s.to))}
                >
                  <title>{`${bar.label} ${s.name}: ${formatCents(Math.abs(s.to - s.from))}`}</title>
                </rect>
              )),
            )}
            <g class="series net">
              <polyline fill="none" points={bars.map((b, i) => `${centre(i).toFixed(1)},${g.y(b.net).toFixed(1)}`).join(' ')} />
            </g>
          </>
        );
      }}
    </Plot>
  );
}
