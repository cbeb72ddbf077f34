// backups.ts: the Backups page's own logic: the schedule form and its settings, and how moments,
// sizes and the schedule read on the page.
import type { BackupSettings, Frequency } from '../../api/backups/backups';

export const weekdays = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

// The schedule as the form holds it: the time as "HH:MM", the rest as typed.
export type ScheduleForm = {
  frequency: Frequency;
  weekday: number;
  dayOfMonth: number;
  time: string;
  keep: string;
  folder: string; // blank: the default folder
};

const pad = (n: number) => String(n).padStart(2, '0');

export function formOf(settings: BackupSettings): ScheduleForm {
  return {
    frequency: settings.frequency,
    weekday: settings.weekday,
    dayOfMonth: settings.dayOfMonth,
    time: `${pad(settings.hour)}:${pad(settings.minute)}`,
    keep: String(settings.keep),
    folder: settings.folder ?? '',
  };
}

// The settings the form asks for. Numbers that are out of range go to the program as typed, so
// that its own message answers them; only text that is no number at all is refused here.
export function settingsOf(form: ScheduleForm): { ok: true; settings: BackupSettings } | { ok: false; error: string } {
  const time = /^(\d{1,2}):(\d{2})$/.exec(form.time.trim());
  if (time === null) return { ok: false, error: 'Pick a time of day.' };
  const keep = form.keep.trim();
  if (!/^\d{1,9}$/.test(keep)) return { ok: false, error: 'Keep between 1 and 100 backups.' };
  const folder = form.folder.trim();
  return {
    ok: true,
    settings: {
      frequency: form.frequency,
      weekday: form.weekday,
      dayOfMonth: form.dayOfMonth,
      hour: Number(time[1]),
      minute: Number(time[2]),
      folder: folder === '' ? null : folder,
      keep: Number(keep),
    },
  };
}

const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// "Sun, Mar 22, 2026 at 02:00" of "2026-03-22T02:00:00"; the text itself when it is no moment.
export function momentText(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(iso);
  if (m === null) return iso;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const weekday = weekdays[new Date(Date.UTC(year, month - 1, day)).getUTCDay()].slice(0, 3);
  return `${weekday}, ${months[month - 1]} ${day}, ${year} at ${m[4]}:${m[5]}`;
}

// "812 bytes", "1.5 KB", "12.3 MB", "2.1 GB" (units of 1,000).
export function sizeText(bytes: number): string {
  if (bytes < 1000) return `${bytes} ${bytes === 1 ? 'byte' : 'bytes'}`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let value = bytes / 1000;
  let unit = 0;
  while (value >= 999.95 && unit < units.length - 1) {
    value /= 1000;
    unit++;
  }
  return `${value.toFixed(1)} ${units[unit]}`;
}

const ordinal = (n: number) => {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  return `${n}${['th', 'st', 'nd', 'rd'][n % 10] ?? 'th'}`;
};

// "Every day at 07:00", "Every Sunday at 02:00", "On the 1st of every month at 02:00", "Off".
export function scheduleText(settings: BackupSettings): string {
  const at = `at ${pad(settings.hour)}:${pad(settings.minute)}`;
  switch (settings.frequency) {
    case 'off':
      return 'Off';
    case 'daily':
      return `Every day ${at}`;
    case 'weekly':
      return `Every ${weekdays[settings.weekday] ?? 'week'} ${at}`;
    case 'monthly':
      return `On the ${ordinal(settings.dayOfMonth)} of every month ${at}`;
  }
}

// The program takes a file sent raw up to 256 MiB; a larger one is refused here, before sending.
export const maxRestoreBytes = 256 * 1024 * 1024;
export const tooLargeToRestore = 'That backup is too large to restore here.';

export function restoreRefusal(size: number): string | null {
  return size > maxRestoreBytes ? tooLargeToRestore : null;
}

// "1 line added", "3 lines added", … for the restore's report.
export function counted(n: number, one: string, many: string): string {
  return `${n.toLocaleString('en-US')} ${n === 1 ? one : many}`;
}
