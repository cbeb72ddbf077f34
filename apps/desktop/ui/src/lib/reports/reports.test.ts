import { describe, expect, test } from 'vitest';

import { csvField, plainAmount, rangeText, reportCsv, reportDoc, subtitleOf, type ShownReport } from './reports';

const shown: ShownReport = {
  title: 'Cash flow',
  range: rangeText('2026-01-01', '2026-03-31'),
  side: null,
  business: false,
  headline: 'Kept $1,234.56',
  columns: ['Period', 'In', 'Out'],
  rows: [
    ['2026-01', { cents: 123456 }, { cents: -5 }],
    ['=cmd|x', { cents: 0 }, { cents: -100000000 }],
  ],
  madeOn: '2026-03-15',
};

describe('the report document', () => {
  test('holds the headline, the shown rows in the money form and the day it was made', () => {
    expect(reportDoc(shown)).toEqual({
      title: 'Cash flow',
      subtitle: '2026-01-01 to 2026-03-31',
      blocks: [
        { type: 'big', text: 'Kept $1,234.56' },
        {
          type: 'table',
          columns: ['Period', 'In', 'Out'],
          rows: [
            ['2026-01', '$1,234.56', '-$0.05'],
            ['=cmd|x', '$0.00', '-$1,000,000.00'],
          ],
        },
        { type: 'note', text: 'Made on 2026-03-15.' },
      ],
    });
  });

  test.each([
    [false, 'business', '2026-01-01 to 2026-03-31'],
    [true, null, '2026-01-01 to 2026-03-31, both sides'],
    [true, 'personal', '2026-01-01 to 2026-03-31, the personal side only'],
    [true, 'business', '2026-01-01 to 2026-03-31, the business side only'],
  ] as const)('business %s, side %s: the subtitle names what is shown', (business, side, want) => {
    expect(subtitleOf({ range: shown.range, side, business })).toBe(want);
  });
});

describe('the report CSV', () => {
  test.each([
    ['Groceries', 'Groceries'],
    ['Smith, J', '"Smith, J"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['=SUM(A1)', "'=SUM(A1)"],
    ['=HYPERLINK("x")', `"'=HYPERLINK(""x"")"`],
    ['+1 555', "'+1 555"],
    ['-', "'-"],
    ['@home', "'@home"],
    ['\tTab', "'\tTab"],
    ['-12.50', '-12.50'],
    ['+3', '+3'],
    ['-.5e3', '-.5e3'],
    ['-inf', '-inf'],
    ['Café → ok', 'Café → ok'],
    ['', ''],
  ])('%j is written %j', (text, want) => {
    expect(csvField(text)).toBe(want);
  });

  test.each([
    [-1234, '-12.34'],
    [7, '0.07'],
    [-5, '-0.05'],
    [0, '0.00'],
    [900719925474099, '9007199254740.99'],
  ])('%i cents are %s', (cents, want) => {
    expect(plainAmount(cents)).toBe(want);
  });

  test('holds the shown table with plain amounts, every line ended by CR LF', () => {
    expect(reportCsv(shown)).toBe("Period,In,Out\r\n2026-01,1234.56,-0.05\r\n'=cmd|x,0.00,-1000000.00\r\n");
    expect(reportCsv({ columns: ['A'], rows: [] })).toBe('A\r\n');
  });
});
