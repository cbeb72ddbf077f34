// plan_bars.tsx: two bar charts of the plan pages, each with a table beside it: the simulated
// futures by outcome (those that ran out in their own colour), and the final balance of every
// stretch of history by its start year (failed windows in their own colour). In the charts'
// frame.
import type { BacktestWindow, FutureGroup } from '../api/planning/plans';
import { formatDollars } from '../lib/money';
import { countTick, Plot } from './chart';
import { ListTable, num } from './list_table';

export function GroupBars({ groups }: { groups: FutureGroup[] }) {
  return (
    <div class="chart-with-table">
      <Plot
        title="Futures by outcome"
        xTitle="Outcome"
        yTitle="Futures"
        labels={groups.map((g) => g.label)}
        values={groups.map((g) => g.members.length)}
        axis={{ unit: 1, count: 4 }}
        tick={countTick}
        keys={[
          { name: 'Lasted, by final balance', kind: 'final' },
          { name: 'Ran out of money', kind: 'ran-out' },
        ]}
        height={220}
      >
        {(g) =>
          groups.map((group, i) => (
            <rect
              key={i}
              class={group.ranOut ? 'bar ran-out' : 'bar final'}
              x={g.x(i / groups.length) + 2}
              y={g.y(group.members.length)}
              width={Math.max(1, g.slot - 4)}
              height={g.y(0) - g.y(group.members.length)}
            >
              <title>{`${group.label}: ${group.members.length}`}</title>
            </rect>
          ))
        }
      </Plot>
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
  return (
    <div class="chart-with-table">
      <Plot
        title="Final balance by start year"
        xTitle="Start year"
        yTitle="Final balance"
        labels={windows.map((w) => String(w.startYear))}
        values={windows.map((w) => Math.max(0, w.finalCents))}
        keys={[
          { name: 'Lasted', kind: 'final' },
          { name: 'Ran out of money', kind: 'ran-out' },
        ]}
        height={220}
      >
        {(g) =>
          windows.map((w, i) => {
            // A window that ran out stands as a sliver at zero, so it still shows.
            const h = Math.max(w.succeeded ? 0 : 3, g.y(0) - g.y(Math.max(0, w.finalCents)));
            return (
              <rect
                key={w.startYear}
                class={w.succeeded ? 'bar final' : 'bar ran-out'}
                data-year={w.startYear}
                x={g.x(i / windows.length) + 1}
                y={g.y(0) - h}
                width={Math.max(1, g.slot - 2)}
                height={h}
              >
                <title>{`${w.startYear}: ${w.succeeded ? formatDollars(w.finalCents) : 'ran out'}`}</title>
              </rect>
            );
          })
        }
      </Plot>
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
