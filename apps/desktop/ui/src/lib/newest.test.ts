import { describe, expect, test } from 'vitest';

import { newestOnly } from './newest';

type Pending = { resolve: (value: string) => void; reject: (error: Error) => void };

// Lets every answer already given run its handlers.
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

// Runs a script against one slot: "ask a" sends an ask named a, "answer a" / "refuse a" settles
// it, "drop" and "close" act on the slot. Gives what reached the caller, in order: "a" for an
// answer taken, "!a" for a refusal.
async function run(script: string[]): Promise<string[]> {
  const slot = newestOnly();
  const out = new Map<string, Pending>();
  const heard: string[] = [];
  for (const step of script) {
    const [verb, name] = step.split(' ');
    if (verb === 'ask') {
      const work = new Promise<string>((resolve, reject) => out.set(name, { resolve, reject }));
      slot.ask(work).then(
        (value) => heard.push(value),
        (error: Error) => heard.push(`!${error.message}`),
      );
    } else if (verb === 'answer') out.get(name)?.resolve(name);
    else if (verb === 'refuse') out.get(name)?.reject(new Error(name));
    else if (verb === 'drop') slot.drop();
    else if (verb === 'close') slot.close();
    await settled();
  }
  return heard;
}

describe('a slot of asks', () => {
  test.each([
    { what: 'takes answers that come before the next ask', script: ['ask a', 'answer a', 'ask b', 'answer b'], heard: ['a', 'b'] },
    { what: 'drops an older answer that arrives after a newer one', script: ['ask a', 'ask b', 'answer b', 'answer a'], heard: ['b'] },
    { what: 'drops an older answer that arrives first, once a newer ask started', script: ['ask a', 'ask b', 'answer a', 'answer b'], heard: ['b'] },
    { what: 'drops an older refusal and hands on the newest one', script: ['ask a', 'ask b', 'refuse a', 'refuse b'], heard: ['!b'] },
    { what: 'drops what is out when dropped, and takes later asks', script: ['ask a', 'drop', 'answer a', 'ask b', 'answer b'], heard: ['b'] },
    { what: 'takes nothing once closed', script: ['ask a', 'close', 'answer a', 'ask b', 'answer b'], heard: [] },
  ])('$what', async ({ script, heard }) => {
    expect(await run(script)).toEqual(heard);
  });

  test('ends a waiting caller once the work settled, whether its answer was taken or dropped', async () => {
    const slot = newestOnly();
    let answerA!: (value: string) => void;
    const taken: string[] = [];
    const ended: string[] = [];
    const a = slot.answer(new Promise<string>((resolve) => (answerA = resolve)), (v) => taken.push(v), () => taken.push('!'));
    const b = slot.answer(Promise.reject(new Error('b')), (v) => taken.push(v), (e) => taken.push(`!${(e as Error).message}`));
    void a.then(() => ended.push('a'));
    await b;
    answerA('a');
    await a;
    expect(taken).toEqual(['!b']);
    expect(ended).toEqual(['a']);
  });
});
