// dates.ts: days ("2026-10-05") and months ("2026-10") as the program writes them. Only the
// page's defaults come from here; what "today" means for the books is the program's own clock.

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

export function dayText(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function today(): string {
  return dayText(new Date());
}

// "2026-10" moved by `count` months (negative goes back).
export function addMonths(month: string, count: number): string {
  const [year, index] = month.split('-').map(Number);
  const total = year * 12 + (index - 1) + count;
  return `${pad(Math.floor(total / 12), 4)}-${pad((total % 12) + 1)}`;
}

export function monthOf(day: string): string {
  return day.slice(0, 7);
}

export function firstDay(month: string): string {
  return `${month}-01`;
}

export function lastDay(month: string): string {
  const [year, index] = month.split('-').map(Number);
  // Day 0 of the next month is this month's last day.
  return `${month}-${pad(new Date(year, index, 0).getDate())}`;
}

const monthNames = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
];

// "October 2026".
export function monthLabel(month: string): string {
  const [year, index] = month.split('-').map(Number);
  return `${monthNames[index - 1] ?? month} ${year}`;
}

// Whether the text is a real day in the program's form, "2026-10-05".
export function isDay(text: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (match === null) return false;
  const [year, month, date] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const check = new Date(Date.UTC(year, month - 1, date));
  return check.getUTCFullYear() === year && check.getUTCMonth() === month - 1 && check.getUTCDate() === date;
}

// The day `count` days after `day` (negative goes back).
export function addDays(day: string, count: number): string {
  const [year, month, date] = day.split('-').map(Number);
  const moved = new Date(Date.UTC(year, month - 1, date + count));
  return `${pad(moved.getUTCFullYear(), 4)}-${pad(moved.getUTCMonth() + 1)}-${pad(moved.getUTCDate())}`;
}

// How many days from `first` to `last`, both counted.
export function daysIn(first: string, last: string): number {
  const at = (day: string) => {
    const [year, month, date] = day.split('-').map(Number);
    return Date.UTC(year, month - 1, date);
  };
  return Math.round((at(last) - at(first)) / 86_400_000) + 1;
}
