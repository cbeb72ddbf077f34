import { describe, expect, it } from 'vitest';

import { outcomeText, progressPercent, progressText, shownMode, withEngine } from './ai';

describe('AI pages', () => {
  it('shows an empty or unknown mode as on this computer', () => {
    expect(['', 'local', 'cloud', 'off', 'other'].map(shownMode)).toEqual(['local', 'local', 'cloud', 'off', 'local']);
  });

  it('changes one feature only', () => {
    const features = [
      { feature: 'assistant', engine: 'cloud' as const },
      { feature: 'categorize', engine: 'local' as const },
    ];
    expect(withEngine(features, 'categorize', 'cloud')).toEqual([
      { feature: 'assistant', engine: 'cloud' },
      { feature: 'categorize', engine: 'cloud' },
    ]);
  });

  it('writes the download progress', () => {
    const cases = [
      { p: { running: true, downloadedMb: 0, totalMb: 0, error: '' }, text: '', percent: 0 },
      { p: { running: true, downloadedMb: 1150, totalMb: 2300, error: '' }, text: '1,150 of 2,300 MB', percent: 50 },
      { p: { running: false, downloadedMb: 2301, totalMb: 2300, error: '' }, text: '2,301 of 2,300 MB', percent: 100 },
    ];
    for (const c of cases) {
      expect(progressText(c.p)).toBe(c.text);
      expect(progressPercent(c.p)).toBe(c.percent);
    }
  });

  it('shows a failed call by its error', () => {
    const entry = { at: '', task: 'explain', ok: false, millis: 3, promptChars: 1, replyChars: 0, error: 'no model', engine: 'local' as const };
    expect(outcomeText(entry)).toBe('no model');
    expect(outcomeText({ ...entry, ok: true, error: null })).toBe('Answered');
  });
});
