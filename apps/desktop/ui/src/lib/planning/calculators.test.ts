import { describe, expect, test } from 'vitest';

import type { RentBuyOutcome } from '../../api/planning/calculators';
import { breakEvenText, formatPovertyPercent, readAges, readForm, readRate, readWhole, worthBars } from './calculators';
import { parseAmount } from '../money';

describe('calculator inputs', () => {
  test('rates are signed percentages with at most two decimals, as basis points', () => {
    expect(readRate('6.5')).toEqual({ ok: true, value: 650 });
    expect(readRate(' -10 % ')).toEqual({ ok: true, value: -1000 });
    expect(readRate('+0.25')).toEqual({ ok: true, value: 25 });
    expect(readRate('-0')).toEqual({ ok: true, value: 0 });
    expect(readRate('22.125')).toEqual({ ok: false, error: 'Enter a rate like 6.5 or -2.' });
    expect(readRate('')).toEqual({ ok: false, error: 'Enter a rate like 6.5 or -2.' });
  });

  test('whole numbers take no sign or fraction', () => {
    expect(readWhole(' 1,000 ', 'hint')).toEqual({ ok: true, value: 1000 });
    expect(readWhole('0', 'hint')).toEqual({ ok: true, value: 0 });
    for (const text of ['10.5', '-1', '', 'ten', '99999999999999999999']) {
      expect(readWhole(text, 'hint')).toEqual({ ok: false, error: 'hint' });
    }
  });

  test('ages are whole years separated by commas or spaces', () => {
    expect(readAges('40, 38 12')).toEqual({ ok: true, value: [40, 38, 12] });
    expect(readAges('  ')).toEqual({ ok: true, value: [] });
    expect(readAges('40, 3.5')).toEqual({ ok: false, error: 'Enter ages like 40, 38, 12.' });
  });

  test('a form reads its fields in order and answers the first that does not read', () => {
    const readers = { price: parseAmount, rate: readRate };
    expect(readForm({ price: '$1,000', rate: '5' }, readers)).toEqual({ ok: true, value: { price: 100000, rate: 500 } });
    expect(readForm({ price: 'x', rate: 'y' }, readers)).toEqual({ ok: false, error: 'Enter an amount like 12.34.' });
    expect(readForm({ price: '1' }, readers)).toEqual({ ok: false, error: 'Enter a rate like 6.5 or -2.' });
  });
});

describe('calculator answers', () => {
  const outcome = (buy: number, rent: number, year: number | null): RentBuyOutcome => ({
    years: 10,
    buyNetWorthCents: buy,
    rentNetWorthCents: rent,
    buyAdvantageCents: buy - rent,
    monthlyPaymentCents: 0,
    breakEvenYear: year,
  });

  test('the two net worths as bars, the larger by size at full width', () => {
    expect(worthBars(outcome(50, 200, null)).map((b) => [b.key, b.width, b.negative])).toEqual([
      ['buy', 25, false],
      ['rent', 100, false],
    ]);
    expect(worthBars(outcome(-400, 100, null)).map((b) => [b.width, b.negative])).toEqual([
      [100, true],
      [25, false],
    ]);
    expect(worthBars(outcome(0, 0, null)).map((b) => b.width)).toEqual([0, 0]);
  });

  test('the break-even year, or never', () => {
    expect(breakEvenText(7)).toBe('year 7');
    expect(breakEvenText(null)).toBe('never');
  });

  test('the percent of the poverty line keeps its one decimal', () => {
    expect(formatPovertyPercent(191.7)).toBe('191.7%');
    expect(formatPovertyPercent(100)).toBe('100.0%');
  });
});
