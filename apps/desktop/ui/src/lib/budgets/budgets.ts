// budgets.ts: the budget screens' own logic: the picks a fill form gives, the split bar of needs
// and wants, the months a plan change covers and the words shown for a cell's source.
import type { BudgetFillRow, BudgetPick, GridSource } from '../../api/budgets/budgets';
import { parseAmount, type Cents, type Read } from '../money';

// One row of the fill form: ticked or not, with the amount as typed.
export type FillChoice = { ticked: boolean; text: string };

// The picks of the ticked rows, each amount read as typed; the first that does not read refuses
// the whole form, naming its category.
export function fillPicks(rows: BudgetFillRow[], choices: FillChoice[]): Read<BudgetPick[]> {
  const picks: BudgetPick[] = [];
  for (let i = 0; i < rows.length; i++) {
    const choice = choices[i];
    if (choice === undefined || !choice.ticked) continue;
    const amount = parseAmount(choice.text);
    if (!amount.ok) return { ok: false, error: `${rows[i].category}: ${amount.error}` };
    if (amount.value < 0) return { ok: false, error: `${rows[i].category}: a budget can't be negative.` };
    picks.push({ category: rows[i].category, monthlyCents: amount.value });
  }
  return { ok: true, value: picks };
}

// The sum of the picks, as the overall budget they would set.
export function picksTotal(picks: BudgetPick[]): Cents {
  return picks.reduce((sum, p) => sum + p.monthlyCents, 0);
}

// The needs' share of the split bar in whole per cent (0 to 100); 0 with nothing spent.
export function needsShare(needsCents: Cents, wantsCents: Cents): number {
  const total = needsCents + wantsCents;
  if (total <= 0) return 0;
  return Math.round((needsCents * 100) / total);
}

// Where a planned amount came from, in words.
export function sourceText(source: GridSource): string {
  switch (source) {
    case 'set':
      return 'set';
    case 'budget':
      return 'budget';
    case 'recurring':
      return 'recurring';
    case 'mixed':
      return 'mixed';
    default:
      return '';
  }
}

// The months ("2026-05") a plan change covers: those of the chosen month periods, or every month
// of the chosen years.
export function monthsOf(periods: string[], chosen: number[]): string[] {
  const out: string[] = [];
  for (const index of [...chosen].sort((a, b) => a - b)) {
    const label = periods[index];
    if (label === undefined) continue;
    if (/^\d{4}$/.test(label)) {
      for (let m = 1; m <= 12; m++) out.push(`${label}-${String(m).padStart(2, '0')}`);
    } else {
      out.push(label);
    }
  }
  return out;
}
