// api/library/scanners.ts: the Scan screen's commands: the scanners to pick from, scanning with one, the
// camera's pages filed, the remembered choice, and the desktop's scanning application. Pages
// travel as lists of bytes.
import { invoke } from '../../lib/ipc';
import type { FiledDoc } from './documents';

export type Scanner = {
  id: string;
  name: string;
  connection: string;
  feeder: boolean;
  duplex: boolean;
  glass: boolean;
};

export type Source = 'auto' | 'feeder' | 'glass';

export type ScanOptions = {
  source: Source;
  duplex: boolean;
  color: boolean;
  dpi: number;
};

export type ScanResult = {
  filed: FiledDoc[];
  pages: number;
  stopped: string | null;
};

// Looks for about three seconds.
export const listScanners = () => invoke<Scanner[]>('list_scanners');
// The remembered choice as the JSON text it was stored as, or null.
export const scannerChoice = () => invoke<string | null>('scanner_choice');
export const scanWithScanner = (scanner: Scanner, options: ScanOptions, stamp: string) =>
  invoke<ScanResult>('scan_with_scanner', { scanner, options, stamp });
export const fileScan = (pages: number[][], stamp: string) => invoke<FiledDoc[]>('file_scan', { pages, stamp });
// The application's name once it has started.
export const openScannerApp = () => invoke<string>('open_scanner_app');
