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
