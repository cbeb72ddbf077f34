import { describe, expect, it } from 'vitest';

import { feedbackInput, installCommand, messageLength, progressShare } from './services';

describe('feedback form', () => {
  const form = { stars: 0, message: ' hi ', category: '' as const, email: '', anonymous: false };
  it.each([
    [{}, { message: ' hi ', anonymous: false }],
    [{ stars: 4, category: 'praise' as const }, { message: ' hi ', anonymous: false, rating: 4, category: 'praise' }],
    [{ email: ' a@b.co ' }, { message: ' hi ', anonymous: false, email: 'a@b.co' }],
    [{ email: 'a@b.co', anonymous: true }, { message: ' hi ', anonymous: true }],
  ])('%o gives %o', (change, expected) => {
    expect(feedbackInput({ ...form, ...change })).toEqual(expected);
  });

  it('counts code points of the trimmed text', () => {
    expect(messageLength('  é😀 ')).toBe(2);
  });
});

describe('update progress', () => {
  it.each([
    [{ downloaded: 5, total: 10 }, 0.5],
    [{ downloaded: 12, total: 10 }, 1],
    [{ downloaded: 5, total: null }, undefined],
    [{ downloaded: 0, total: 0 }, undefined],
  ])('%o fills %s', (progress, share) => {
    expect(progressShare(progress)).toBe(share);
  });

  it('quotes a file name the shell would split', () => {
    expect(installCommand('/home/a/Updates/marlow-1.2.0.deb')).toBe('sudo apt install /home/a/Updates/marlow-1.2.0.deb');
    expect(installCommand("/home/o'k x/marlow-1.2.0.deb")).toBe("sudo apt install '/home/o'\\''k x/marlow-1.2.0.deb'");
  });
});
