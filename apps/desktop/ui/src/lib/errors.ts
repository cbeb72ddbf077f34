// errors.ts: the messages the error display shows. A command's message is kept exactly as the
// program gave it and is only ever rendered as text.

export type Shown = { id: number; message: string };

let next = 1;
let shown: Shown[] = [];
const watchers = new Set<(list: Shown[]) => void>();

function publish() {
  for (const watcher of watchers) watcher(shown);
}

// A message already on show is not shown twice: a screen's several requests often meet the same
// refusal.
export function showError(message: string) {
  if (shown.some((entry) => entry.message === message)) return;
  shown = [...shown, { id: next++, message }];
  publish();
}

export function dismissError(id: number) {
  shown = shown.filter((entry) => entry.id !== id);
  publish();
}

// Every message goes: a page's messages are about that page, and go when the person leaves it.
export function clearErrors() {
  if (shown.length === 0) return;
  shown = [];
  publish();
}

export function watchErrors(watcher: (list: Shown[]) => void): () => void {
  watchers.add(watcher);
  watcher(shown);
  return () => {
    watchers.delete(watcher);
  };
}
