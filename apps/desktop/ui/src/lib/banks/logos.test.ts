import { describe, expect, it } from 'vitest';

import { type Brand, brandOf, brandsOf, showable } from './logos';

const brands: Brand[] = [
  { key: 'chase', name: 'Chase', match: ['chase', 'chase bank'] },
  { key: 'att', name: 'AT&T', match: ['at&t'] },
  { key: 'bank-x', name: 'Bank X', match: ['chase bank online'] },
];

describe('logos', () => {
  it('finds the brand whose match begins a word of the text', () => {
    const cases: [string, string | undefined][] = [
      ['CHASE CREDIT CRD AUTOPAY', 'chase'],
      ['Online purchase', undefined],
      ['Chase Bank', 'chase'],
      ['CHASE BANK ONLINE PMT', 'bank-x'], // the longest match wins
      ['AT&T Mobility', 'att'],
      ['Chasebank', 'chase'],
      ['XCHASE', undefined],
      ['', undefined],
    ];
    for (const [text, key] of cases) expect(brandOf(text, brands), text).toBe(key);
  });

  it('names each brand once, in key order', () => {
    expect(brandsOf(['Chase', 'AT&T', 'CHASE PAYMENT', 'Cafe'], brands)).toEqual(['att', 'chase']);
  });

  it('finds the built-in brands', () => {
    expect(brandOf('CHASE CREDIT CRD AUTOPAY')).toBe('chase');
  });

  it('shows only pictures written as data addresses', () => {
    expect(showable('data:image/png;base64,iVBORw0KGgo=')).toBe(true);
    expect(showable('data:image/svg+xml;base64,PHN2Zz4=')).toBe(true);
    expect(showable('data:text/html;base64,PGI+')).toBe(false);
    expect(showable('https://example.com/icon.png')).toBe(false);
    expect(showable('data:image/png;base64,iVBO"><script>')).toBe(false);
  });
});
