// groups.ts: the accounts page's sections: one per account group, in the program's order of group
// names, with the accounts in no group last under "Not in a group".
import type { AccountRow } from '../../api/books/accounts';
import type { Cents } from '../money';

export const ungrouped = 'Not in a group';

export type Section = { name: string | null; accounts: AccountRow[]; totalCents: Cents };

// Names compare by their lower-case form; equal forms keep the order they came in.
export function groupOrder(names: string[]): string[] {
  return names
    .map((name, index) => ({ name, key: name.toLowerCase(), index }))
    .sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : a.index - b.index))
    .map((entry) => entry.name);
}

const total = (rows: AccountRow[]) => rows.reduce((sum, row) => sum + row.balanceCents, 0);

// Without any group there is one section without a name.
export function sections(rows: AccountRow[]): Section[] {
  const byGroup = new Map<string, AccountRow[]>();
  const loose: AccountRow[] = [];
  for (const row of rows) {
    if (row.group === null) {
      loose.push(row);
      continue;
    }
    const members = byGroup.get(row.group);
    if (members) members.push(row);
    else byGroup.set(row.group, [row]);
  }
  if (byGroup.size === 0) return rows.length === 0 ? [] : [{ name: null, accounts: rows, totalCents: total(rows) }];
  const out: Section[] = groupOrder([...byGroup.keys()]).map((name) => {
    const members = byGroup.get(name)!;
    return { name, accounts: members, totalCents: total(members) };
  });
  if (loose.length > 0) out.push({ name: ungrouped, accounts: loose, totalCents: total(loose) });
  return out;
}

export function netWorth(rows: AccountRow[]): Cents {
  return total(rows);
}
