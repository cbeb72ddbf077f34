import { describe, expect, test } from 'vitest';

import type { Scanner } from '../../api/library/scanners';
import { fitOptions, offered, readChoice, sourcesOf, stampOf } from './scanners';

const office: Scanner = { id: 'escl:http://10.0.0.5/eSCL', name: 'Office', connection: 'Network', feeder: true, duplex: false, glass: true };
const flatbed: Scanner = { ...office, id: 'icc:test:0', name: 'Flatbed', connection: 'This computer', feeder: false };

describe('the remembered choice', () => {
  test('reads what the scan command stores', () => {
    const text = JSON.stringify({ options: { color: false, dpi: 150, duplex: false, source: 'glass' }, scanner: office });
    expect(readChoice(text)).toEqual({ scanner: office, options: { source: 'glass', duplex: false, color: false, dpi: 150 } });
  });
  test.each([
    ['nothing stored', null],
    ['not JSON', '{"scanner":'],
    ['another shape', '[1,2]'],
    ['no options', JSON.stringify({ scanner: office })],
    ['an unknown source', JSON.stringify({ scanner: office, options: { color: true, dpi: 300, duplex: false, source: 'tray' } })],
    ['a negative resolution', JSON.stringify({ scanner: office, options: { color: true, dpi: -1, duplex: false, source: 'auto' } })],
    ['a scanner without its flags', JSON.stringify({ scanner: { id: 'x', name: 'y', connection: 'Network' }, options: { color: true, dpi: 300, duplex: false, source: 'auto' } })],
  ])('is none for %s', (_, text) => {
    expect(readChoice(text)).toBeNull();
  });
});

test('sources are offered only where the scanner has them', () => {
  expect(sourcesOf(office)).toEqual(['auto', 'feeder', 'glass']);
  expect(sourcesOf(flatbed)).toEqual(['auto', 'glass']);
  expect(sourcesOf({ ...office, glass: false })).toEqual(['auto', 'feeder']);
});

test.each([
  ['a source the scanner lacks', flatbed, { source: 'feeder', duplex: false, color: true, dpi: 300 }, { source: 'auto', duplex: false, color: true, dpi: 300 }],
  ['both sides without a duplex feeder', office, { source: 'feeder', duplex: true, color: true, dpi: 300 }, { source: 'feeder', duplex: false, color: true, dpi: 300 }],
  ['both sides on the glass', { ...office, duplex: true }, { source: 'glass', duplex: true, color: false, dpi: 600 }, { source: 'glass', duplex: false, color: false, dpi: 600 }],
  ['both sides kept', { ...office, duplex: true }, { source: 'feeder', duplex: true, color: true, dpi: 150 }, { source: 'feeder', duplex: true, color: true, dpi: 150 }],
  ['a resolution not offered', office, { source: 'auto', duplex: false, color: true, dpi: 1200 }, { source: 'auto', duplex: false, color: true, dpi: 600 }],
] as const)('options fit the scanner: %s', (_, scanner, options, want) => {
  expect(fitOptions(scanner, options)).toEqual(want);
});

test('the stamp is the local date and time to the minute', () => {
  expect(stampOf(new Date(2026, 2, 1, 14, 5, 59))).toBe('2026-03-01 14:05');
  expect(stampOf(new Date(2026, 11, 31, 0, 0))).toBe('2026-12-31 00:00');
});

test('the remembered scanner is offered when the search missed it, once', () => {
  expect(offered([flatbed], office)).toEqual([flatbed, office]);
  expect(offered([office, flatbed], office)).toEqual([office, flatbed]);
  expect(offered([flatbed], null)).toEqual([flatbed]);
});
