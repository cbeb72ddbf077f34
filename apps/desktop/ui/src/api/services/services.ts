// api/services/services.ts: the maker's services: feedback, and self-update with its settings.
import { invoke } from '../../lib/ipc';

export type FeedbackCategory = 'issue' | 'feature' | 'praise' | 'other';

export type FeedbackInput = {
  rating?: number;
  message: string;
  category?: FeedbackCategory;
  email?: string;
  anonymous: boolean;
};

// The feed's release: notes and date may be missing.
export type UpdateInfo = { version: string; notes: string | null; date: string | null };
export type UpdateProgress = { downloaded: number; total: number | null };
export type StagedUpdate = { version: string; file: string };
export type UpdateSettings = { available: boolean; channel: 'stable' | 'nightly'; autoCheck: boolean };

export const sendFeedback = (input: FeedbackInput) => invoke<null>('send_feedback', { input });
export const feedbackAvailable = () => invoke<boolean>('feedback_available');
export const checkForUpdate = () => invoke<UpdateInfo | null>('check_for_update');
export const installUpdate = () => invoke<StagedUpdate>('install_update');
export const pendingUpdate = () => invoke<UpdateInfo | null>('pending_update');
export const updateSettings = () => invoke<UpdateSettings>('update_settings');
export const setUpdateAutoCheck = (on: boolean) => invoke<UpdateSettings>('set_update_auto_check', { on });
