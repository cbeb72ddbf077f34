// scanners.ts: the Scan screen's own logic: the remembered choice read back, the sources a
// scanner offers, the default stamp, and the scanners to offer.
import type { ScanOptions, Scanner, Source } from '../../api/library/scanners';

export type Choice = { scanner: Scanner; options: ScanOptions };

export const resolutions = [150, 300, 600];

export const defaultOptions: ScanOptions = { source: 'auto', duplex: false, color: true, dpi: 300 };

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function readScanner(v: unknown): Scanner | null {
  if (!isObject(v)) return null;
  const { id, name, connection, feeder, duplex, glass } = v;
  if (typeof id !== 'string' || typeof name !== 'string' || typeof connection !== 'string') return null;
  if (typeof feeder !== 'boolean' || typeof duplex !== 'boolean' || typeof glass !== 'boolean') return null;
  return { id, name, connection, feeder, duplex, glass };
}

function readOptions(v: unknown): ScanOptions | null {
  if (!isObject(v)) return null;
  const { source, duplex, color, dpi } = v;
  if (source !== 'auto' && source !== 'feeder' && source !== 'glass') return null;
  if (typeof duplex !== 'boolean' || typeof color !== 'boolean') return null;
  if (typeof dpi !== 'number' || !Number.isInteger(dpi) || dpi < 0) return null;
  return { source, duplex, color, dpi };
}

// The stored choice; null when there is none or it is not one this page wrote.
export function readChoice(text: string | null): Choice | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(value)) return null;
  const scanner = readScanner(value.scanner);
  const options = readOptions(value.options);
  return scanner && options ? { scanner, options } : null;
}

// The sources to offer: automatic, then the feeder and the glass where the scanner has them.
export function sourcesOf(scanner: Scanner): Source[] {
  const out: Source[] = ['auto'];
  if (scanner.feeder) out.push('feeder');
  if (scanner.glass) out.push('glass');
  return out;
}

export const sourceLabels: Record<Source, string> = { auto: 'Automatic', feeder: 'Document feeder', glass: 'Glass' };

// The options fitted to what the scanner has: a source it lacks becomes automatic, both sides
// only with a duplex feeder, a resolution not offered the nearest offered one.
export function fitOptions(scanner: Scanner, options: ScanOptions): ScanOptions {
  const source = sourcesOf(scanner).includes(options.source) ? options.source : 'auto';
  const duplex = options.duplex && scanner.duplex && source !== 'glass';
  const dpi = resolutions.reduce((best, r) => (Math.abs(r - options.dpi) < Math.abs(best - options.dpi) ? r : best));
  return { source, duplex, color: options.color, dpi };
}

const pad = (n: number) => String(n).padStart(2, '0');

// "2026-03-01 14:05" in local time.
export function stampOf(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())} ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

// The found scanners, with the remembered one added when the search did not find it this time.
export function offered(found: Scanner[], remembered: Scanner | null): Scanner[] {
  if (remembered === null || found.some((s) => s.id === remembered.id)) return found;
  return [...found, remembered];
}
