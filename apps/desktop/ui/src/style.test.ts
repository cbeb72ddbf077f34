import { readFileSync } from 'node:fs';

import { describe, expect, it } from 'vitest';

// A rule left open (a merge that dropped a closing brace) nests every later rule inside it,
// and the browser then matches none of them.
describe('the style sheet', () => {
  it('closes every block it opens', () => {
    const text = readFileSync(new URL('./style.css', import.meta.url), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
    let line = 1;
    const opened: number[] = [];
    for (const c of text) {
      if (c === '\n') line += 1;
      if (c === '{') opened.push(line);
      if (c === '}') {
        expect(opened.length, `a closing brace without an opening one at line ${line}`).toBeGreaterThan(0);
        opened.pop();
      }
    }
    expect(opened, 'blocks opened but never closed, by line').toEqual([]);
  });
});
