// api/assistants/assistants.ts: the Assistants page: whether outside AI assistants may read the books and
// suggest changes, the log of their calls, the suggestions waiting for the person and the
// Claude Desktop connection. Every text an assistant sent is shown as text.
import { invoke } from '../../lib/ipc';

export type LogEntry = { at: number; tool: string; ok: boolean };

export type ProposalStatus = 'pending' | 'approved' | 'declined' | 'failed';

// The change itself, tagged by kind; only what the page shows is typed beyond the kind.
export type ProposedChange = { kind: string } & Record<string, unknown>;

export type Proposal = {
  id: string;
  at: number;
  change: ProposedChange;
  summary: string;
  reason: string;
  status: ProposalStatus;
  result: string | null;
  batch?: string;
};

export type AssistantAccess = {
  enabled: boolean;
  log: LogEntry[];
  suggest: boolean;
  proposals: Proposal[];
};

export type AssistantSetup = {
  command: string;
  args: string[];
  configJson: string;
  claudeConfigPath: string | null;
  claudeHasMarlow: boolean;
  warning: string | null;
};

export type AssistantsPage = { access: AssistantAccess; setup: AssistantSetup };

export const assistantsPage = () => invoke<AssistantsPage>('assistants_page');
export const setAssistantAccess = (on: boolean) =>
  invoke<AssistantsPage>('set_assistant_access', { on });
export const setAssistantSuggestions = (on: boolean) =>
  invoke<AssistantsPage>('set_assistant_suggestions', { on });
export const decideSuggestion = (id: string, approve: boolean) =>
  invoke<AssistantsPage>('decide_suggestion', { id, approve });
export const clearAssistantLog = () => invoke<AssistantsPage>('clear_assistant_log');
export const pendingSuggestions = () => invoke<number>('pending_suggestions');
export const addToClaudeDesktop = () => invoke<AssistantsPage>('add_to_claude_desktop');
