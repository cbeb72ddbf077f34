// ai.ts: what the AI settings and models pages show of the program's answers.
import type { ActivityEntry, DownloadProgress, FeatureEngine } from '../../api/ai/ai';

export const modes = [
  { value: 'local', label: 'On this computer' },
  { value: 'cloud', label: 'Osprey AI cloud' },
  { value: 'off', label: 'No AI' },
] as const;

export const featureLabels: Record<string, string> = {
  assistant: 'Assistant and what-if questions',
  categorize: 'Categories and statement names',
  explain: 'Plan explanations and suggestions',
};

// The mode to show: the stored one, or "On this computer" while none is stored.
export function shownMode(mode: string): string {
  return mode === 'off' || mode === 'cloud' ? mode : 'local';
}

// The features with one engine changed.
export function withEngine(features: FeatureEngine[], feature: string, engine: FeatureEngine['engine']): FeatureEngine[] {
  return features.map((f) => (f.feature === feature ? { ...f, engine } : f));
}

// "12 of 2,300 MB", or "" before a total is known.
export function progressText(p: DownloadProgress): string {
  if (p.totalMb === 0) return '';
  return `${p.downloadedMb.toLocaleString('en-US')} of ${p.totalMb.toLocaleString('en-US')} MB`;
}

// The share done, 0 to 100.
export function progressPercent(p: DownloadProgress): number {
  if (p.totalMb === 0) return 0;
  return Math.min(100, Math.floor((p.downloadedMb * 100) / p.totalMb));
}

// The outcome column of one logged call.
export function outcomeText(entry: ActivityEntry): string {
  return entry.ok ? 'Answered' : entry.error ?? 'Failed';
}
