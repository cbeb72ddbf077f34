// ipc.ts: the page's only way to the program. Commands go out as POST /ipc/<name> with the JSON
// arguments; events come back on one authenticated server-sent-event stream, /events. Every
// request carries the access token that the program put in the address fragment.

const tokenKey = 'marlow.token';

// A command's refusal, or a failure to reach the program. `message` is the text to show as is;
// `kind` names a refusal the page acts on ("no_date_column"), never the wording.
export class IpcError extends Error {
  readonly kind?: string;
  constructor(message: string, kind?: string) {
    super(message);
    this.name = 'IpcError';
    this.kind = kind;
  }
}

// Takes the token out of the address (so it is not left in history or shown) and keeps it for
// this tab only, so that a reload still works.
function takeToken(): string | null {
  const fragment = new URLSearchParams(location.hash.slice(1));
  const fromAddress = fragment.get('token');
  if (fromAddress !== null) {
    sessionStorage.setItem(tokenKey, fromAddress);
    history.replaceState(history.state, '', location.pathname + location.search);
  }
  return sessionStorage.getItem(tokenKey);
}

const token = takeToken();

function headers(): Record<string, string> {
  return token === null ? {} : { Authorization: `Bearer ${token}` };
}

function refusal(status: number): string {
  switch (status) {
    case 401:
      return 'This page has no valid access key for Marlow. Open it from the address Marlow printed, or from its window.';
    case 403:
      return 'Marlow refused this page.';
    default:
      return `Marlow answered with status ${status}.`;
  }
}

const unreachable = 'Marlow could not be reached. Is it still running?';

type Answer = { ok: true; value: unknown } | { ok: false; error: string; kind?: string };

// A file's content travels raw rather than as a JSON list of numbers (several bytes of text per
// byte, and far more memory in the program while it is read): the body is the bytes, and the
// other arguments ride percent-encoded in the header Marlow-Args.
function fileBytes(value: unknown): Uint8Array<ArrayBuffer> | null {
  if (value instanceof Uint8Array) return Uint8Array.from(value);
  if (!Array.isArray(value) || !value.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)) {
    return null;
  }
  return Uint8Array.from(value as number[]);
}

function request(args: Record<string, unknown>): RequestInit {
  const { bytes, ...rest } = args;
  const raw = fileBytes(bytes);
  if (raw === null) {
    return {
      method: 'POST',
      headers: { ...headers(), 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    };
  }
  return {
    method: 'POST',
    headers: {
      ...headers(),
      'Content-Type': 'application/octet-stream',
      'Marlow-Args': encodeURIComponent(JSON.stringify(rest)),
    },
    body: raw,
  };
}

// Runs a command. Resolves with its value; rejects with an IpcError holding the command's
// message unchanged.
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  let response: Response;
  try {
    response = await fetch(`/ipc/${encodeURIComponent(name)}`, request(args));
  } catch {
    throw new IpcError(unreachable);
  }
  if (!response.ok) throw new IpcError(refusal(response.status));
  const answer = (await response.json()) as Answer;
  if (!answer.ok) throw new IpcError(answer.error, answer.kind);
  return answer.value as T;
}

type Handler = (payload: unknown) => void;
const handlers = new Map<string, Set<Handler>>();
let streaming = false;

// One server-sent event: "event:" names it, "data:" lines carry its JSON payload.
function deliver(block: string) {
  let name = 'message';
  const data: string[] = [];
  for (const line of block.split('\n')) {
    if (line.startsWith(':')) continue;
    const colon = line.indexOf(':');
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? '' : line.slice(colon + 1);
    if (value.startsWith(' ')) value = value.slice(1);
    if (field === 'event') name = value;
    else if (field === 'data') data.push(value);
  }
  const listeners = handlers.get(name);
  if (!listeners || data.length === 0) return;
  let payload: unknown;
  try {
    payload = JSON.parse(data.join('\n'));
  } catch {
    return;
  }
  for (const handler of [...listeners]) handler(payload);
}

type StreamFailure = (message: string) => void;
let onStreamFailure: StreamFailure = () => {};

// Reads the event stream for the life of the page, reconnecting after a dropped connection. A
// refusal (no valid token) is final.
async function stream() {
  let pause = 500;
  for (;;) {
    try {
      const response = await fetch('/events', { headers: headers(), cache: 'no-store' });
      if (response.status === 401 || response.status === 403) {
        onStreamFailure(refusal(response.status));
        return;
      }
      if (response.ok && response.body) {
        pause = 500;
        const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
        let buffered = '';
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          buffered += value.replace(/\r\n?/g, '\n');
          let end: number;
          while ((end = buffered.indexOf('\n\n')) >= 0) {
            deliver(buffered.slice(0, end));
            buffered = buffered.slice(end + 2);
          }
        }
      }
    } catch {
      // The program went away or restarted; try again below.
    }
    await new Promise((resolve) => setTimeout(resolve, pause));
    pause = Math.min(pause * 2, 10_000);
  }
}

// Opens the event stream once; `failed` hears a refusal that ends it.
export function startEvents(failed: StreamFailure) {
  onStreamFailure = failed;
  if (streaming) return;
  streaming = true;
  void stream();
}

// Calls `handler` with the payload of each `event`; the returned function stops it.
export function listen(event: string, handler: Handler): () => void {
  let set = handlers.get(event);
  if (!set) handlers.set(event, (set = new Set()));
  set.add(handler);
  return () => {
    set?.delete(handler);
  };
}

export function hasToken(): boolean {
  return token !== null;
}
