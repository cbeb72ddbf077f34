// folder_dialog.tsx: the program's folder dialog as the page shows it in a browser: the request's
// title, a path field started at the request's folder, Choose and Cancel. Requests are answered
// one at a time, oldest first; a refused path keeps the dialog open with the refusal.
import { useEffect, useState } from 'preact/hooks';

import * as dialogsApi from '../api/services/dialogs';
import type { FolderRequest } from '../api/services/dialogs';
import { IpcError, listen } from '../lib/ipc';

export function FolderDialog() {
  const [waiting, setWaiting] = useState<FolderRequest[]>([]);
  // What was typed, for the request it was typed into; a new request starts at its own folder.
  const [typed, setTyped] = useState<{ id: FolderRequest['id']; path: string } | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  useEffect(
    () =>
      listen(dialogsApi.folderRequestEvent, (payload) =>
        setWaiting((list) => [...list, payload as FolderRequest]),
      ),
    [],
  );
  const request = waiting.length > 0 ? waiting[0] : null;
  useEffect(() => setRefusal(null), [request?.id]);
  if (request === null) return null;
  const path = typed !== null && typed.id === request.id ? typed.path : (request.start ?? '');
  const setPath = (text: string) => setTyped({ id: request.id, path: text });

  const answer = async (folder: string | null) => {
    try {
      await dialogsApi.answerFolderDialog(request.id, folder);
    } catch (error) {
      // A cancel the program no longer waits for still closes the dialog.
      if (folder !== null) return setRefusal(error instanceof IpcError ? error.message : String(error));
    }
    setWaiting((list) => list.filter((entry) => entry.id !== request.id));
  };
  return (
    <div class="dialog-backdrop">
      <form
        class="dialog folder-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="folder-dialog-title"
        onSubmit={(e) => {
          e.preventDefault();
          void answer(path.trim());
        }}
      >
        <h2 id="folder-dialog-title">{request.title}</h2>
        <label>
          Folder
          <input name="folder" size={50} value={path} onInput={(e) => setPath(e.currentTarget.value)} autoFocus />
        </label>
        {refusal !== null ? (
          <p class="problem" role="alert">
            {refusal}
          </p>
        ) : null}
        <div class="form-row">
          <button type="submit" disabled={path.trim() === ''}>
            Choose
          </button>
          <button type="button" onClick={() => void answer(null)}>
            Cancel
          </button>
        </div>
      </form>
    </div>
  );
}
