// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, test } from 'vitest';

import { watchErrors, type Shown } from '../lib/errors';
import { IpcError } from '../lib/ipc';
import { useLoad } from './common';

type Out = { resolve: (value: string) => void; reject: (error: Error) => void };

// The asks sent so far, by the month they were for.
const out = new Map<string, Out>();

function read(month: string): Promise<string> {
  return new Promise((resolve, reject) => out.set(month, { resolve, reject }));
}

function Month({ month, inline }: { month: string; inline: boolean }) {
  const [value, , refusal, pending] = useLoad(() => read(month), [month], inline);
  // As screens do: a refusal in place of the figures, else the figures, marked while a newer ask is out.
  return <p>{refusal ?? `${pending ? 'waiting ' : ''}${value ?? '-'}`}</p>;
}

const root = document.createElement('div');

// Runs a script: "show m" shows month m, "answer m" / "refuse m" settles its ask with "m!" or a
// refusal "no m", "leave" takes the component away. Gives what was on screen at the end and the
// errors shown.
async function run(script: string[], inline = true): Promise<{ text: string; errors: string[] }> {
  let errors: Shown[] = [];
  const stop = watchErrors((list) => (errors = list));
  for (const step of script) {
    const [verb, month] = step.split(' ');
    await act(async () => {
      if (verb === 'show') render(<Month month={month} inline={inline} />, root);
      else if (verb === 'answer') out.get(month)?.resolve(`${month}!`);
      else if (verb === 'refuse') out.get(month)?.reject(new IpcError(`no ${month}`));
      else if (verb === 'leave') render(null, root);
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
  }
  stop();
  return { text: root.textContent ?? '', errors: errors.map((entry) => entry.message) };
}

afterEach(() => {
  render(null, root);
  out.clear();
});

describe('useLoad', () => {
  test.each([
    { what: 'shows each answer that comes in turn', script: ['show a', 'answer a', 'show b', 'answer b'], text: 'b!' },
    { what: 'waits, showing the older answer, until the newest one comes', script: ['show a', 'answer a', 'show b'], text: 'waiting a!' },
    { what: 'keeps the newer answer when an older one arrives after it', script: ['show a', 'show b', 'answer b', 'answer a'], text: 'b!' },
    { what: 'keeps waiting for the newest ask when an older one answers first', script: ['show a', 'show b', 'answer a'], text: 'waiting -' },
    { what: 'drops an older refusal that arrives after the newer answer', script: ['show a', 'show b', 'answer b', 'refuse a'], text: 'b!' },
    { what: 'shows the newest refusal in place', script: ['show a', 'show b', 'refuse b', 'answer a'], text: 'no b' },
  ])('$what', async ({ script, text }) => {
    expect((await run(script)).text).toBe(text);
  });

  test('shows no error for a refusal that arrives after the component went away', async () => {
    expect((await run(['show a', 'leave', 'refuse a'], false)).errors).toEqual([]);
    expect((await run(['show b', 'refuse b'], false)).errors).toEqual(['no b']);
  });
});
