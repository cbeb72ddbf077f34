// share_bars.tsx: amounts drawn as bars, each as long as its share of the largest (a share from
// 0 to 1 that the screen works out), beside its label and the amount itself.
import { Amount } from './common';
import type { Cents } from '../lib/money';

export type ShareBar = { key: string; label: string; cents: Cents; share: number };

export function ShareBars({ label, bars }: { label: string; bars: ShareBar[] }) {
  return (
    <ul class="bars" aria-label={label}>
      {bars.map((bar) => (
        <li key={bar.key} data-bar={bar.key}>
          <span class="bar-label">{bar.label}</span>
          <span class="bar" style={{ width: `${(Math.min(1, Math.max(0, bar.share)) * 100).toFixed(1)}%` }} />
          <Amount cents={bar.cents} />
        </li>
      ))}
    </ul>
  );
}
