import { readdirSync, readFileSync } from 'node:fs';

import { describe, expect, it } from 'vitest';

// The page's import graph, read from its sources: each module (a path under src/) and the modules
// its relative imports name. Type-only imports count: a circle of records is still a circle.
// `unread` holds the relative imports that name no module (style sheets and data files aside), so
// an edge the reader misses shows.
type Graph = { edges: Map<string, string[]>; unread: string[] };

const specifiers = /^(?:import|export)\s[^'";]*?\bfrom\s*'([^']+)'|^import\s*'([^']+)'/gm;

function graphOf(sources: Map<string, string>): Graph {
  const graph: Graph = { edges: new Map(), unread: [] };
  for (const [file, text] of sources) {
    const dir = file.split('/').slice(0, -1);
    const named: string[] = [];
    for (const match of text.matchAll(specifiers)) {
      const spec = match[1] ?? match[2];
      if (!spec.startsWith('.')) continue;
      const parts = [...dir];
      for (const part of spec.split('/')) {
        if (part === '..') parts.pop();
        else if (part !== '.') parts.push(part);
      }
      const base = parts.join('/');
      const found = [base, `${base}.ts`, `${base}.tsx`].find((name) => sources.has(name));
      if (found !== undefined) named.push(found);
      else if (!spec.endsWith('.css') && !spec.endsWith('.json')) graph.unread.push(`${file}: ${spec}`);
    }
    graph.edges.set(file, named);
  }
  return graph;
}

// Every circle met walking the graph, as the modules around it, the first one repeated at the end.
function circles(graph: Graph): string[][] {
  const found: string[][] = [];
  const done = new Set<string>();
  const path: string[] = [];
  const visit = (file: string) => {
    const at = path.indexOf(file);
    if (at >= 0) {
      found.push([...path.slice(at), file]);
      return;
    }
    if (done.has(file)) return;
    path.push(file);
    for (const next of graph.edges.get(file) ?? []) visit(next);
    path.pop();
    done.add(file);
  };
  for (const file of [...graph.edges.keys()].sort()) visit(file);
  return found;
}

// What each folder may import: records and logic below, the screens' pieces above.
const mayImport: Record<string, string[]> = {
  api: ['api', 'lib'],
  lib: ['api', 'lib'],
  components: ['api', 'lib', 'components'],
  screens: ['api', 'lib', 'components', 'screens'],
};

// The imports that cross the folders the wrong way, as "importer -> imported".
function wrongWay(graph: Graph): string[] {
  const folder = (file: string) => (file.includes('/') ? file.split('/')[0] : '');
  const wrong: string[] = [];
  for (const [file, named] of graph.edges) {
    const allowed = mayImport[folder(file)];
    if (allowed === undefined) continue;
    for (const other of named) if (!allowed.includes(folder(other))) wrong.push(`${file} -> ${other}`);
  }
  return wrong;
}

function pageSources(): Map<string, string> {
  const root = new URL('./', import.meta.url);
  const sources = new Map<string, string>();
  for (const name of readdirSync(root, { recursive: true })) {
    const file = String(name).replaceAll('\\', '/');
    if (/\.tsx?$/.test(file) && !file.endsWith('.d.ts')) sources.set(file, readFileSync(new URL(file, root), 'utf8'));
  }
  return sources;
}

describe('the import graph reader', () => {
  const fixture = (files: Record<string, string>) => graphOf(new Map(Object.entries(files)));

  it('follows relative imports of every form to the files they name', () => {
    const graph = fixture({
      'screens/books/a.tsx': [
        "import { x } from '../../api/books/b';",
        "import type {\n  Y,\n  Z,\n} from '../../lib/c';",
        "export { w } from './d';",
        "import '../../style.css';",
        "import { h } from 'preact/hooks';",
        "export const from = 'not/an/import';",
      ].join('\n'),
      'api/books/b.ts': '',
      'lib/c.ts': '',
      'screens/books/d.tsx': '',
    });
    expect(graph.edges.get('screens/books/a.tsx')).toEqual(['api/books/b.ts', 'lib/c.ts', 'screens/books/d.tsx']);
    expect(graph.unread).toEqual([]);
    expect(fixture({ 'a.ts': "import { b } from './gone';" }).unread).toEqual(['a.ts: ./gone']);
  });

  it('finds a circle, type-only imports included, and none in a graph that only fans in', () => {
    const circle = fixture({
      'api/a.ts': "import type { B } from './b';",
      'api/b.ts': "import type { C } from '../lib/c';",
      'lib/c.ts': "import type { A } from '../api/a';",
    });
    expect(circles(circle)).toEqual([['api/a.ts', 'api/b.ts', 'lib/c.ts', 'api/a.ts']]);
    const fan = fixture({
      'a.ts': "import { b } from './b';\nimport { c } from './c';",
      'b.ts': "import { c } from './c';",
      'c.ts': '',
    });
    expect(circles(fan)).toEqual([]);
  });

  it('names imports that go from api or logic up to a screen or a component', () => {
    const graph = fixture({
      'api/books/a.ts': "import { Row } from '../../components/row';\nimport type { M } from '../../lib/money';",
      'lib/books/b.ts': "import { Screen } from '../../screens/books/s';",
      'components/row.tsx': "import { s } from '../screens/books/s';",
      'screens/books/s.tsx': "import { Row } from '../../components/row';\nimport { a } from '../../api/books/a';",
      'lib/money.ts': '',
      'app.tsx': "import { Screen } from './screens/books/s';",
    });
    expect(wrongWay(graph).sort()).toEqual([
      'api/books/a.ts -> components/row.tsx',
      'components/row.tsx -> screens/books/s.tsx',
      'lib/books/b.ts -> screens/books/s.tsx',
    ]);
  });
});

describe("the page's imports", () => {
  const graph = graphOf(pageSources());

  it('all name modules the reader found', () => {
    expect(graph.edges.has('app.tsx')).toBe(true);
    expect(graph.unread).toEqual([]);
  });

  it('go round in no circle', () => {
    expect(circles(graph)).toEqual([]);
  });

  it('never go from api or logic up to a screen or a component', () => {
    expect(wrongWay(graph)).toEqual([]);
  });
});

// The screen table in app.tsx: each screen's area, its navigation group (its own, else its
// area's), and the folder its view is imported from.
function tableOf(app: string): { path: string; area: string; group: string | undefined; folder: string | undefined }[] {
  const folders = new Map<string, string>();
  for (const match of app.matchAll(/^import \{([^}]*)\} from '\.\/screens\/([^/']+)\/[^']+';/gm)) {
    for (const name of match[1].split(',')) folders.set(name.trim(), match[2]);
  }
  const areaGroups = new Map<string, string>();
  const groups = /const areaGroups: Record<Area, Group> = \{([^}]*)\}/.exec(app)?.[1] ?? '';
  for (const match of groups.matchAll(/(\w+): '(\w+)'/g)) areaGroups.set(match[1], match[2]);
  return [...app.matchAll(/\{ path: '([^']+)', title: [^\n]*?, area: '([^']+)',(?: group: '([^']+)',)? view: (\w+) \}/g)].map((entry) => ({
    path: entry[1],
    area: entry[2],
    group: entry[3] ?? areaGroups.get(entry[2]),
    folder: folders.get(entry[4]),
  }));
}

describe('the screen table', () => {
  const app = pageSources().get('app.tsx') ?? '';
  const table = tableOf(app);

  it('tags each screen with the area whose folder holds it', () => {
    expect(table.length).toBe([...app.matchAll(/\{ path: '/g)].length);
    expect(table.filter((screen) => screen.area !== screen.folder)).toEqual([]);
  });

  it('opens on Home, then keeps the screens of each navigation group together', () => {
    expect(table[0]?.path).toBe('home');
    expect(table.filter((screen) => screen.group === undefined)).toEqual([]);
    const runs = table.slice(1).map((screen) => screen.group).filter((group, i, all) => group !== all[i - 1]);
    expect(runs.filter((group, i) => runs.indexOf(group) !== i)).toEqual([]);
  });
});
