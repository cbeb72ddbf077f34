import { describe, expect, it } from 'vitest';

import type { LinkedItem } from '../../api/banks/banks';
import { bankLook, outcomeText, reportText, statusText } from './banks';

const item = (over: Partial<LinkedItem>): LinkedItem => ({
  itemId: 'i',
  institution: 'Hill Bank',
  cursor: '',
  status: 'active',
  lastSynced: '',
  lastError: '',
  logo: '',
  color: '',
  logoChecked: false,
  ...over,
});

describe('banks', () => {
  it('says the state of a bank', () => {
    const cases: [Partial<LinkedItem>, string][] = [
      [{}, 'Not synced yet'],
      [{ lastSynced: '2026-03-15' }, 'Synced 2026-03-15'],
      [{ lastSynced: '2026-03-15', lastError: 'offline' }, 'Last sync failed: offline'],
      [{ status: 'paused', lastError: 'offline' }, 'Paused'],
      [{ status: 'login_required' }, 'Needs you to sign in again'],
    ];
    for (const [over, want] of cases) expect(statusText(item(over))).toBe(want);
  });

  it('sums up a sync', () => {
    expect(reportText({ added: 1, updated: 2, removed: 0, skipped: 0, reconciled: 1 })).toBe(
      '1 new line, 2 changed, 1 matched to imported lines',
    );
    expect(reportText({ added: 0, updated: 0, removed: 0, skipped: 0, reconciled: 0 })).toBe('Nothing new');
    expect(outcomeText({ bank: 'Hill', report: null, error: 'That bank is paused.' })).toBe('Hill: That bank is paused.');
  });

  it('takes only a picture and a colour of the expected form', () => {
    expect(bankLook(item({ logo: 'data:image/png;base64,iVBO=', color: '#aBc123' }))).toEqual({
      logo: 'data:image/png;base64,iVBO=',
      color: '#aBc123',
    });
    expect(bankLook(item({ logo: 'javascript:alert(1)', color: 'red;background:url(x)' }))).toEqual({});
    expect(bankLook(item({ logo: 'data:image/svg+xml;base64,PHN2Zz4=' }))).toEqual({});
  });
});
