// api/services/application.ts: the application's own screens: About, the page's log lines, the log
// viewer, the terms, erase-all, the first-run checklist and the notice of where secrets are kept.
import { invoke } from '../../lib/ipc';

export type AppInfo = { build: string; commit: string; mode: string; name: string; version: string };

export type TermsAcceptance = { version: string; acceptedOn: string };

export type SetupStep = { key: string; title: string; done: boolean; page: string };

export type Setup = { steps: SetupStep[]; done: number; complete: boolean };

export const appInfo = () => invoke<AppInfo>('app_info');

export const clientLog = (level: 'error' | 'warn' | 'info' | 'debug', source: string, message: string) =>
  invoke<null>('client_log', { level, source, message });

export const logFolder = () => invoke<string | null>('log_folder');

export const logTail = (lines: number) => invoke<string>('log_tail', { lines });

export const termsAcceptance = () => invoke<TermsAcceptance | null>('terms_acceptance');

export const acceptTerms = (version: string) => invoke<TermsAcceptance>('accept_terms', { version });

export const eraseAllData = (confirm: string) => invoke<string>('erase_all_data', { confirm });

export const setupProgress = () => invoke<Setup>('setup_progress');

// The file that holds the database key and bank tokens when no secret service does, until the
// person has seen the notice; null otherwise.
export const secretsNotice = () => invoke<string | null>('secrets_notice');

export const dismissSecretsNotice = () => invoke<null>('dismiss_secrets_notice');
