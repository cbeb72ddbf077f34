import { describe, expect, test } from 'vitest';

import type { BackupSettings } from '../../api/backups/backups';
import { counted, formOf, momentText, restoreRefusal, scheduleText, settingsOf, sizeText } from './backups';

const weekly: BackupSettings = { frequency: 'weekly', weekday: 0, dayOfMonth: 1, hour: 2, minute: 0, folder: null, keep: 10 };

describe('the schedule form', () => {
  test('round trip of the settings', () => {
    const folder = { ...weekly, folder: '/home/ann/Dropbox/Marlow', hour: 7, minute: 5 };
    for (const settings of [weekly, folder]) {
      expect(settingsOf(formOf(settings))).toEqual({ ok: true, settings });
    }
    expect(formOf(folder).time).toBe('07:05');
  });

  test('a blank folder is the default; numbers out of range go to the program', () => {
    const form = { ...formOf(weekly), folder: '   ', keep: '0', time: '24:00' };
    expect(settingsOf(form)).toEqual({ ok: true, settings: { ...weekly, keep: 0, hour: 24 } });
  });

  test('text that is no number is refused with the program\'s words', () => {
    expect(settingsOf({ ...formOf(weekly), time: '' })).toEqual({ ok: false, error: 'Pick a time of day.' });
    expect(settingsOf({ ...formOf(weekly), keep: 'ten' })).toEqual({ ok: false, error: 'Keep between 1 and 100 backups.' });
    expect(settingsOf({ ...formOf(weekly), keep: '-1' })).toEqual({ ok: false, error: 'Keep between 1 and 100 backups.' });
  });
});

describe('how backups read', () => {
  test('moments', () => {
    expect(momentText('2026-03-22T02:00:00')).toBe('Sun, Mar 22, 2026 at 02:00');
    expect(momentText('2026-12-31T23:59:59.123')).toBe('Thu, Dec 31, 2026 at 23:59');
    expect(momentText('soon')).toBe('soon');
  });

  test('sizes', () => {
    const cases: [number, string][] = [
      [0, '0 bytes'],
      [1, '1 byte'],
      [999, '999 bytes'],
      [1000, '1.0 KB'],
      [1500, '1.5 KB'],
      [999_949, '999.9 KB'],
      [999_950, '1.0 MB'],
      [12_345_678, '12.3 MB'],
      [2_100_000_000, '2.1 GB'],
    ];
    for (const [bytes, text] of cases) expect(sizeText(bytes)).toBe(text);
  });

  test('schedules', () => {
    expect(scheduleText(weekly)).toBe('Every Sunday at 02:00');
    expect(scheduleText({ ...weekly, frequency: 'daily', hour: 7 })).toBe('Every day at 07:00');
    expect(scheduleText({ ...weekly, frequency: 'monthly', dayOfMonth: 22 })).toBe('On the 22nd of every month at 02:00');
    expect(scheduleText({ ...weekly, frequency: 'monthly', dayOfMonth: 11 })).toBe('On the 11th of every month at 02:00');
    expect(scheduleText({ ...weekly, frequency: 'off' })).toBe('Off');
  });
});

describe('restoring', () => {
  test('a file over the program\'s limit is refused before sending', () => {
    expect(restoreRefusal(256 * 1024 * 1024)).toBeNull();
    expect(restoreRefusal(256 * 1024 * 1024 + 1)).toBe('That backup is too large to restore here.');
    expect(restoreRefusal(0)).toBeNull();
  });

  test('counts', () => {
    expect(counted(1, 'line', 'lines')).toBe('1 line');
    expect(counted(0, 'line', 'lines')).toBe('0 lines');
    expect(counted(12345, 'line', 'lines')).toBe('12,345 lines');
  });
});
