// main.tsx: starts the page: the frame, the event stream, and the display of command failures
// that no screen handled.
import { render } from 'preact';

import { clientLog } from './api/services/application';
import { App } from './app';
import { showError } from './lib/errors';
import { IpcError, hasToken, invoke, listen, startEvents } from './lib/ipc';
import './style.css';

declare global {
  interface Window {
    __MARLOW__: { invoke: typeof invoke; listen: typeof listen };
  }
}

// The page's IPC entry, as scripts running in the page reach it.
window.__MARLOW__ = { invoke, listen };

addEventListener('unhandledrejection', (event) => {
  if (event.reason instanceof IpcError) {
    event.preventDefault();
    showError(event.reason.message);
  }
});

// The page's own faults go into the program's log beside its other lines.
addEventListener('error', (event) => {
  clientLog('error', 'page', event.message).catch(() => {});
});

if (hasToken()) startEvents(showError);
else showError('This page has no valid access key for Marlow. Open it from the address Marlow printed, or from its window.');

render(<App />, document.getElementById('root')!);
