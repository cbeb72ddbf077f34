// kinds.ts: the kinds the books store (an account's, a document's) as a person reads them.

// The account kinds a statement's account is added under, and their names.
export const accountKinds: [string, string][] = [
  ['checking', 'Checking'],
  ['savings', 'Savings'],
  ['credit', 'Credit card'],
  ['investment', 'Brokerage'],
  ['retirement', 'Retirement'],
  ['loan', 'Loan'],
];

const named = new Map<string, string>([...accountKinds, ['property', 'Property'], ['other', 'Other'], ['document', 'Other document'], ['ssa', 'Social Security statement']]);

// A stored kind in words: the known ones by name, any other lower-case word with a capital
// ("paystub" is "Paystub"), a kind a person typed as it is.
export function kindText(kind: string): string {
  const known = named.get(kind);
  if (known !== undefined) return known;
  return kind === kind.toLowerCase() ? kind.charAt(0).toUpperCase() + kind.slice(1) : kind;
}
