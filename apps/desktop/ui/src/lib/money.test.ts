import { describe, expect, test } from 'vitest';

import { centsForInput, formatCents, formatPercent, parseAmount, parsePercent } from './money';

describe('formatCents', () => {
  test.each([
    [0, '$0.00'],
    [5, '$0.05'],
    [-5, '-$0.05'],
    [99, '$0.99'],
    [100000, '$1,000.00'],
    [123456, '$1,234.56'],
    [-123456, '-$1,234.56'],
    [-123456789, '-$1,234,567.89'],
    [10000000000000, '$100,000,000,000.00'],
    [Number.MAX_SAFE_INTEGER, '$90,071,992,547,409.91'],
  ])('%d cents is %s', (cents, text) => {
    expect(formatCents(cents)).toBe(text);
  });

  test('the widest cents print exactly, the most negative included', () => {
    expect(formatCents(-9223372036854775808n)).toBe('-$92,233,720,368,547,758.08');
  });

  test('refuses a number that is not whole cents instead of rounding it', () => {
    expect(() => formatCents(1.5)).toThrow(RangeError);
  });
});

describe('parseAmount', () => {
  test.each([
    ['12.34', 1234],
    [' 12.3 ', 1230],
    ['-12.34', -1234],
    ['(12.34)', -1234],
    ['$1,234.56', 123456],
    ['-$1,234.56', -123456],
    ['$ -5', -500],
    ['(-5)', 500],
    ['+5', 500],
    ['5.', 500],
    ['.5', 50],
    ['0.07', 7],
    ['-0', 0],
    ['1000000.01', 100000001],
  ])('%s reads as %d cents', (text, cents) => {
    expect(parseAmount(text)).toEqual({ ok: true, value: cents });
  });

  test.each(['', '   ', '$', '.', '1.234', '1.2.3', '1 234', '- 5', 'abc', '12e3', '٣'])('%j is refused', (text) => {
    expect(parseAmount(text)).toEqual({ ok: false, error: 'Enter an amount like 12.34.' });
  });

  test('an amount past what the page holds exactly is refused', () => {
    expect(parseAmount('100000000000000')).toEqual({ ok: false, error: 'That amount is too large.' });
  });
});

test('centsForInput writes a plain amount the reader takes back', () => {
  for (const cents of [0, 5, -5, 123456, -100, 99]) {
    const text = centsForInput(cents);
    expect(text).toMatch(/^-?\d+\.\d\d$/);
    expect(parseAmount(text)).toEqual({ ok: true, value: cents });
  }
});

describe('percentages and basis points', () => {
  test.each([
    ['60', 6000],
    ['33.33', 3333],
    ['12.5', 1250],
    ['12.5%', 1250],
    ['100', 10000],
  ])('%s%% is %d basis points', (text, points) => {
    expect(parsePercent(text)).toEqual({ ok: true, value: points });
    expect(formatPercent(points)).toBe(text.replace('%', ''));
  });

  test.each(['', '-5', '1.234', 'half'])('%j is refused', (text) => {
    expect(parsePercent(text).ok).toBe(false);
  });
});
