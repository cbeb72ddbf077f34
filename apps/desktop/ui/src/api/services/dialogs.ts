// api/services/dialogs.ts: the page's answer to the program's folder dialog, shown when the page runs in a
// browser (the window shows the system's own chooser instead).
import { invoke } from '../../lib/ipc';

// The event payload: one request the program waits on.
export type FolderRequest = { id: number; title: string; start: string | null };

export const folderRequestEvent = 'folder-dialog';

// A folder's full path, or null to cancel.
export const answerFolderDialog = (id: number, folder: string | null) =>
  invoke<null>('answer_folder_dialog', { id, folder });
