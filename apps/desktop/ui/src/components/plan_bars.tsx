// plan_bars.tsx: two bar charts of the plan pages, each with a table beside it: the simulated
// futures by outcome (those that ran out in their own colour), and the final balance of every
// stretch of history by its start year (failed windows in their own colour). Hand-drawn SVG;
// every text is a text node.
import type { BacktestWindow, FutureGroup } from '../api/planning/plans';
import { labelEvery } from '../lib/chart';
import { barShares, windowBars } from '../lib/planning/plan';
import { formatDollars } from '../lib/planning/taxes';
import { ListTable, num } from './list_table';

const height = 180;
const bottom = height - 24;
const top = 10;

export function GroupBars({ groups }: { groups: FutureGroup[] }) {
  const width = 460;
  const shares = barShares(groups.map((g) => g.members.length));
  const slot = width / Math.max(1, groups.length);
  return (
    <div class="chart-with-table">
      <figure class="chart groups">
        <svg role="img" aria-label="Futures by outcome" viewBox={`0 0 ${width} ${height}`} width={width} height={height} xmlns="http://www.w3.org/2000/svg">
          <title>Futures by outcome</title>
          <line class="zero" x1={0} x2={width} y1={bottom} y2={bottom} />
          {groups.map((group, i) => {
            const h = shares[i] * (bottom - top);
            return (
              <rect key={i} class={group.ranOut ? 'bar ran-out' : 'bar final'} x={slot * i + 2} y={bottom - h} width={slot - 4} height={h}>
                <title>{`${group.label}: ${group.members.length}`}</title>
              </rect>
            );
          })}
        </svg>
        <figcaption class="legend">
          <span class="key final">Lasted, by final balance</span>
          <span class="key ran-out">Ran out of money</span>
        </figcaption>
      </figure>
      <div class="side-table">
        <ListTable
          class="grid group-table"
          heads={['Outcome', num('Futures')]}
          rows={groups}
          row={(group, i) => (
            <tr key={i} class={group.ranOut ? 'ran-out' : undefined}>
              <td>{group.label}</td>
              <td class="num">{group.members.length}</td>
            </tr>
          )}
        />
      </div>
    </div>
  );
}

export function WindowBars({ windows }: { windows: BacktestWindow[] }) {
  const bars = windowBars(windows);
  const width = Math.max(460, 8 * bars.length);
  // Room at both ends for the first and last year's label.
  const pad = 16;
  const slot = (width - 2 * pad) / Math.max(1, bars.length);
  const every = labelEvery(bars.length, width, 40);
  return (
    <div class="chart-with-table">
      <figure class="chart windows">
        <svg role="img" aria-label="Final balance by start year" viewBox={`0 0 ${width} ${height}`} width={width} height={height} xmlns="http://www.w3.org/2000/svg">
          <title>Final balance by start year</title>
          <line class="zero" x1={0} x2={width} y1={bottom} y2={bottom} />
          {bars.map((bar, i) => {
            const h = Math.max(bar.failed ? 3 : 0, bar.share * (bottom - top));
            return (
              <rect key={bar.startYear} class={bar.failed ? 'bar ran-out' : 'bar final'} data-year={bar.startYear} x={pad + slot * i + 1} y={bottom - h} width={Math.max(1, slot - 2)} height={h}>
                <title>{`${bar.startYear}: ${bar.failed ? 'ran out' : formatDollars(bar.finalCents)}`}</title>
              </rect>
            );
          })}
          {bars.map((bar, i) =>
            i % every === 0 ? (
              <text key={bar.startYear} class="period" x={pad + slot * i + slot / 2} y={height - 8} text-anchor="middle">
                {bar.startYear}
              </text>
            ) : null,
          )}
        </svg>
        <figcaption class="legend">
          <span class="key final">Lasted</span>
          <span class="key ran-out">Ran out of money</span>
          <span class="quiet">Start years along the bottom.</span>
        </figcaption>
      </figure>
      <div class="side-table">
        <ListTable
          class="grid window-table"
          heads={[num('Start'), num('Final balance'), num('Ran out')]}
          rows={windows}
          row={(w) => (
            <tr key={w.startYear} class={w.succeeded ? undefined : 'ran-out'}>
              <td class="num">{w.startYear}</td>
              <td class="num">{formatDollars(w.finalCents)}</td>
              <td class="num">{w.depletedYear ?? '—'}</td>
            </tr>
          )}
        />
      </div>
    </div>
  );
}
