// services.ts: what the feedback form and the update card work out before and after the
// commands: the form's argument, the message count, and the download's progress.
import type { FeedbackCategory, FeedbackInput, UpdateProgress } from '../../api/services/services';

export const messageLimit = 5000;

// Characters as the program counts them: code points of the trimmed text.
export function messageLength(text: string): number {
  return [...text.trim()].length;
}

export type FeedbackForm = {
  stars: number; // 0: no rating
  message: string;
  category: FeedbackCategory | '';
  email: string;
  anonymous: boolean;
};

// The command's argument: no rating for 0 stars, no address when sent anonymously or left empty.
export function feedbackInput(form: FeedbackForm): FeedbackInput {
  const input: FeedbackInput = { message: form.message, anonymous: form.anonymous };
  if (form.stars > 0) input.rating = form.stars;
  if (form.category !== '') input.category = form.category;
  if (!form.anonymous && form.email.trim() !== '') input.email = form.email.trim();
  return input;
}

// The bar's fill from 0 to 1, or undefined while the total is not known (the bar then moves
// without a total).
export function progressShare(progress: UpdateProgress): number | undefined {
  if (progress.total === null || progress.total <= 0) return undefined;
  return Math.min(1, progress.downloaded / progress.total);
}

// The package manager's command for a staged package.
export function installCommand(file: string): string {
  return `sudo apt install ${/^[\w./+-]+$/.test(file) ? file : `'${file.replaceAll("'", "'\\''")}'`}`;
}
