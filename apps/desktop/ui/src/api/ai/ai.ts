// api/ai/ai.ts: the AI settings page's commands (engines, consent, notice, cloud status, activity
// log) and the models page's (the built-in model, its download, the person's own model server).
import { invoke } from '../../lib/ipc';

export type Engine = 'local' | 'cloud';
export type FeatureEngine = { feature: string; engine: Engine };
export type AiSettings = { mode: string; features: FeatureEngine[]; consented: boolean; minimize: boolean };
export type AiSettingsInput = { mode: string; features: FeatureEngine[]; consent: boolean; minimize: boolean | null };
export type AiNotice = { kind: string; message: string };
export type CloudStatus = { mode: string; notice: AiNotice | null };
export type ActivityEntry = {
  at: string;
  task: string;
  ok: boolean;
  millis: number;
  promptChars: number;
  replyChars: number;
  error: string | null;
  engine: Engine;
};

export const aiSettings = () => invoke<AiSettings>('ai_settings');
export const setAiSettings = (input: AiSettingsInput) => invoke<AiSettings>('set_ai_settings', { input });
export const aiNotice = () => invoke<AiNotice | null>('ai_notice');
export const aiCloudStatus = () => invoke<CloudStatus>('ai_cloud_status');
export const aiActivity = () => invoke<ActivityEntry[]>('ai_activity');
export const clearAiActivity = () => invoke<null>('clear_ai_activity');

export type ModelStatus = { ramGb: number; id: string; name: string; sizeMb: number; installed: boolean; path: string; downloadable: boolean };
export type DownloadProgress = { running: boolean; downloadedMb: number; totalMb: number; error: string };
export type ModelSettings = { endpoint: string; name: string };

export const modelStatus = () => invoke<ModelStatus>('model_status');
export const startModelDownload = (id: string) => invoke<null>('start_model_download', { id });
export const modelProgress = () => invoke<DownloadProgress>('model_progress');
export const cancelModelDownload = (discard: boolean) => invoke<null>('cancel_model_download', { discard });
export const removeModel = (id: string) => invoke<null>('remove_model', { id });
export const modelSettings = () => invoke<ModelSettings>('model_settings');
export const setModel = (endpoint: string, name: string) => invoke<ModelSettings>('set_model', { endpoint, name });
