import { describe, expect, it } from 'vitest';

import { loggedAt, pendingLabel, statusText } from './assistants';

describe('assistants page words', () => {
  it('names each status and falls back to the stored word', () => {
    expect(statusText('pending')).toBe('Waiting for you');
    expect(statusText('failed')).toBe('Failed');
    expect(statusText('odd' as never)).toBe('odd');
  });
  it('writes log times in UTC and a clock before 1970 as a dash', () => {
    expect(loggedAt(1773460800)).toBe('2026-03-14 04:00');
    expect(loggedAt(0)).toBe('—');
  });
  it('counts waiting suggestions', () => {
    expect(pendingLabel(0)).toBe('');
    expect(pendingLabel(1)).toBe('1 suggestion waiting');
    expect(pendingLabel(3)).toBe('3 suggestions waiting');
  });
});
