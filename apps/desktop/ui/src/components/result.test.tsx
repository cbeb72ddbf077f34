// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { expect, test } from 'vitest';

import { IpcError } from '../lib/ipc';
import { Result, useAsk } from './result';

type Out = { resolve: (value: string) => void; reject: (error: Error) => void };

test('useAsk shows the newest ask, and gives an older one that answers after it undefined', async () => {
  const out = new Map<string, Out>();
  const given: (string | undefined)[] = [];
  let ask: (name: string) => void = () => undefined;
  function Asker() {
    const asked = useAsk<string>(false);
    ask = (name) =>
      void asked.run(() => new Promise((resolve, reject) => out.set(name, { resolve, reject }))).then((value) => given.push(value));
    return (
      <p>
        {asked.busy ? 'busy ' : ''}
        <Result of={asked}>{(text) => text}</Result>
      </p>
    );
  }
  const root = document.createElement('div');
  await act(() => render(<Asker />, root));
  const step = (work: () => void) => act(async () => (work(), await new Promise((resolve) => setTimeout(resolve, 0))));
  await step(() => ask('a'));
  await step(() => ask('b'));
  await step(() => out.get('a')?.resolve('a!'));
  expect(root.textContent).toBe('busy ');
  await step(() => out.get('b')?.resolve('b!'));
  await step(() => ask('c'));
  await step(() => ask('d'));
  await step(() => out.get('d')?.resolve('d!'));
  await step(() => out.get('c')?.reject(new IpcError('no c')));
  expect(root.textContent).toBe('d!');
  expect(given).toEqual([undefined, 'b!', 'd!', undefined]);
  render(null, root);
});
