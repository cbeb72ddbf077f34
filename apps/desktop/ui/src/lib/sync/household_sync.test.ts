import { describe, expect, it } from 'vitest';

import { conflictTitle, folderReportText, reportText, valueText } from './household_sync';

describe('household sync texts', () => {
  it('shows conflict values as text', () => {
    expect([valueText('Milk'), valueText(null), valueText(''), valueText(12), valueText([1])]).toEqual([
      'Milk',
      '—',
      '—',
      '12',
      '[1]',
    ]);
  });

  it('names the field, or the setting, of a conflict', () => {
    const base = { id: 1, gid: 'g', kept: 1, lost: 2 };
    expect(conflictTitle({ ...base, table: 'txn', field: 'payee' })).toBe('Transaction payee');
    expect(conflictTitle({ ...base, table: 'setting', gid: 'budgets', field: 'Food' })).toBe('Setting budgets');
  });

  it('counts in words', () => {
    expect(reportText({ sent: 1, received: 0, conflicts: 2 })).toBe('Sent 1 change, received 0, 2 conflicts.');
    expect(
      folderReportText({
        sent: 0,
        files_read: 1,
        merge: { applied: 2, ignored: 1, conflicts: 1, too_new: 0, waiting: 0, settings_changed: [] },
        problems: [],
      }),
    ).toBe('Sent 0 changes, received 3, 1 conflict.');
  });
});
