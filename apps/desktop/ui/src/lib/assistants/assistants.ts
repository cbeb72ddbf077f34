// assistants.ts: the words of the Assistants page: a proposal's status and a log entry's time.
import type { ProposalStatus } from '../../api/assistants/assistants';

const statusWords: Record<ProposalStatus, string> = {
  pending: 'Waiting for you',
  approved: 'Approved',
  declined: 'Declined',
  failed: 'Failed',
};

export function statusText(status: ProposalStatus): string {
  return statusWords[status] ?? status;
}

// Seconds since 1970 as "YYYY-MM-DD HH:MM" in UTC; 0 (a clock before 1970) as "—".
export function loggedAt(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds <= 0) return '—';
  const text = new Date(seconds * 1000).toISOString();
  return `${text.slice(0, 10)} ${text.slice(11, 16)}`;
}

// "1 suggestion" / "3 suggestions" waiting, for the navigation; empty for none.
export function pendingLabel(count: number): string {
  if (count <= 0) return '';
  return `${count} suggestion${count === 1 ? '' : 's'} waiting`;
}
