import { describe, expect, test } from 'vitest';

import type { FiledDoc, FilingEntry, InboxReport } from '../../api/library/documents';
import { benefitBars, entryOutcome, fieldsText, filedSummary, inboxSummary, payShares } from './documents';

const doc: FiledDoc = {
  original: 'power.pdf',
  name: '2026-02-15 City Power bill.pdf',
  kind: 'Bill',
  filedAs: 'Bills/City Power/2026/2026-02-15 City Power bill.pdf',
  documentId: 1,
  imported: null,
  duplicate: false,
  note: null,
  pages: null,
};

const report = {
  account: 'Acme',
  parsed: 3,
  added: 1,
  skippedDuplicates: 2,
  uncategorized: 0,
  totalCents: -450,
  periodEnd: '2026-01-05',
  filedAs: null,
  statementBalanceCents: null,
  balanceAfterCents: null,
  reconciled: null,
  differenceCents: null,
  closingDayBalanceCents: null,
};

describe('an Inbox run', () => {
  test.each([
    [{ filed: [], failed: [], more: false, waiting: [] }, ['Nothing to file: the Inbox is empty.']],
    [
      { filed: [], failed: [], more: false, waiting: ['nov.pdf'] },
      ['Waiting for nov.pdf to finish copying; it is filed on a later run.'],
    ],
    [
      { filed: [{ ...doc, duplicate: true }], failed: [], more: false, waiting: [] },
      ['power.pdf is already in the library, removed from the Inbox.'],
    ],
    [
      { filed: [doc, { ...doc, original: 'old.pdf', duplicate: true }], failed: [['x.txt', 'That file is empty.']], more: true, waiting: [] },
      ["1 filed, 1 couldn't be filed; more wait for the next run.", 'old.pdf is already in the library, removed from the Inbox.'],
    ],
  ] as [InboxReport, string[]][])('%#', (run, want) => {
    expect(inboxSummary(run)).toEqual(want);
  });
});

describe('filed documents', () => {
  test('where each went and what it brought', () => {
    expect(filedSummary(doc)).toBe('Filed as Bills/City Power/2026/2026-02-15 City Power bill.pdf');
    expect(filedSummary({ ...doc, duplicate: true })).toBe('Already filed');
    expect(filedSummary({ ...doc, filedAs: null, pages: 'page 2 of 3' })).toBe('Kept in the vault · page 2 of 3');
    expect(filedSummary({ ...doc, imported: report })).toContain('1 line added to Acme, 2 already there');
    expect(filedSummary({ ...doc, imported: { ...report, added: 4, skippedDuplicates: 0 } })).toContain('4 lines added to Acme');
  });
  test('fields of a vault row', () => {
    const row = { id: 1, name: 'x', kind: 'Bill', year: 2026, added: '2026-03-15', size: 10, hasText: true };
    expect(fieldsText({ ...row, fields: [] })).toBe('');
    expect(fieldsText({ ...row, fields: [{ label: 'Amount due', cents: 4250 }, { label: 'Total', cents: -5 }] })).toMatch(/^Amount due .*42\.50; Total /);
  });
});

describe('log entries', () => {
  const entry: FilingEntry = {
    at: '2026-03-15 12:00',
    source: 'Inbox',
    original: 'a.pdf',
    name: 'a.pdf',
    kind: 'Bill',
    filedAs: 'Bills/a.pdf',
    account: null,
    added: 0,
    already: 0,
    duplicate: false,
    note: null,
    error: null,
  };
  test('each outcome', () => {
    expect(entryOutcome(entry)).toBe('Bills/a.pdf');
    expect(entryOutcome({ ...entry, error: 'That file is empty.' })).toBe("Couldn't file: That file is empty.");
    expect(entryOutcome({ ...entry, duplicate: true })).toBe('Already filed');
    expect(entryOutcome({ ...entry, account: 'Acme', added: 2, already: 1 })).toBe('Bills/a.pdf: 2 added to Acme, 1 already there');
  });
});

describe('charts', () => {
  const stub = {
    employer: 'Acme',
    payDate: null,
    frequency: 'semimonthly',
    periodsPerYear: 24,
    grossCents: 300000,
    netCents: 200000,
    federalTaxCents: 30000,
    stateTaxCents: 10000,
    socialSecurityCents: 18600,
    medicareCents: 4350,
    retirementCents: 30000,
    benefitsCents: 7050,
    annualGrossCents: 7200000,
    annualRetirementCents: 720000,
    incomeTaxRateBp: 1333,
  };
  test('one period split into its parts', () => {
    const shares = payShares(stub);
    expect(shares.map((s) => s.label)).toEqual(['Taxes', 'Retirement', 'Benefits', 'Net pay']);
    expect(shares[0].cents).toBe(62950);
    expect(shares.reduce((sum, s) => sum + s.part, 0)).toBeCloseTo(1);
    expect(payShares({ ...stub, grossCents: 0, netCents: 0, federalTaxCents: 0, stateTaxCents: 0, socialSecurityCents: 0, medicareCents: 0, retirementCents: 0, benefitsCents: 0 }).every((s) => s.part === 0)).toBe(true);
  });
  test('benefits against the largest', () => {
    const bars = benefitBars({ monthlyAt62Cents: 150000, monthlyAtFullRetirementCents: null, fullRetirementAge: 67, monthlyAt70Cents: 300000 });
    expect(bars.map((b) => [b.label, b.part])).toEqual([
      ['At 62', 0.5],
      ['At 67', 0],
      ['At 70', 1],
    ]);
  });
});
