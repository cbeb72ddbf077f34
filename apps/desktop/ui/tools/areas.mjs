#!/usr/bin/env node
// areas.mjs: moves the page's api modules, logic files and screens into their area folders with
// git mv, then points every relative import at the files' new places. Run from apps/desktop/ui.
// Safe to run again (after a merge that brought files in their old places or imports written
// against the old places): what is already in place is left alone.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const areas = {
  api: {
    books: ['accounts', 'categories', 'merchants', 'month_close', 'smart_rules', 'transactions', 'views', 'forecast', 'totals'],
    import: ['statement_import', 'past_balances'],
    budgets: ['budgets'],
    business: ['business', 'sides'],
    household: ['household'],
    planning: ['plans', 'scenarios', 'calculators', 'taxes'],
    goals: ['goals', 'estate'],
    reports: ['reports', 'overview'],
    library: ['documents', 'scanners'],
    ai: ['ai'],
    ask: ['ask', 'ask_changes', 'whatif'],
    assistants: ['assistants'],
    sync: ['household_sync'],
    banks: ['banks', 'connections'],
    backups: ['backups'],
    services: ['services', 'application', 'dialogs'],
  },
  lib: {
    '': ['chart', 'dates', 'errors', 'ipc', 'money', 'virtual', 'logic'],
    books: ['groups', 'rules', 'search', 'splits'],
    budgets: ['budgets'],
    business: ['business'],
    household: ['household'],
    planning: ['calculators', 'plan', 'progress', 'scenarios', 'taxes'],
    goals: ['goals', 'estate'],
    reports: ['reports', 'overview'],
    library: ['documents', 'scanners'],
    ai: ['ai'],
    ask: ['ask'],
    assistants: ['assistants'],
    sync: ['household_sync'],
    banks: ['banks'],
    backups: ['backups'],
    services: ['services'],
  },
  screens: {
    books: ['accounts', 'transactions', 'categories', 'merchants', 'rules', 'close', 'cashflow'],
    import: ['import'],
    budgets: ['budgets', 'bills'],
    business: ['business'],
    household: ['household', 'mine_yours'],
    planning: ['taxes', 'retirement', 'plans', 'plan_results', 'plan_check', 'progress', 'calculators'],
    goals: ['goals', 'debts', 'returns', 'investments', 'student_loans', 'stock_options', 'estate', 'estate_documents', 'survivor', 'family_timeline'],
    reports: ['overview', 'recap', 'net_worth', 'exports'],
    library: ['documents', 'scan', 'camera'],
    ai: ['ai_settings', 'models'],
    ask: ['ask', 'whatif'],
    assistants: ['assistants'],
    sync: ['household_sync'],
    banks: ['banks', 'connections'],
    backups: ['backups'],
    services: ['home', 'services', 'about'],
  },
};

const src = path.resolve('src');
if (!fs.existsSync(path.join(src, 'app.tsx'))) throw new Error('run this from apps/desktop/ui');

// Old place → new place, both relative to src/, for every file (a logic file's Vitest file too).
const moves = new Map();
for (const [kind, table] of Object.entries(areas)) {
  for (const [area, names] of Object.entries(table)) {
    for (const name of names) {
      const from = kind === 'lib' ? '' : kind;
      for (const ext of kind === 'screens' ? ['.tsx'] : ['.ts', '.test.ts']) {
        moves.set(path.join(from, name + ext), path.join(kind, area, name + ext));
      }
    }
  }
}

for (const [from, to] of moves) {
  const a = path.join(src, from);
  const b = path.join(src, to);
  if (!fs.existsSync(a) || a === b) continue;
  if (fs.existsSync(b)) throw new Error(`both ${from} and ${to} exist`);
  fs.mkdirSync(path.dirname(b), { recursive: true });
  execFileSync('git', ['mv', a, b]);
}
const back = new Map([...moves].map(([from, to]) => [to, from]));

function sources(dir, out = []) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) sources(full, out);
    else if (/\.tsx?$/.test(entry.name) && !entry.name.endsWith('.d.ts')) out.push(full);
  }
  return out;
}

// The file a specifier names from `dir`, as a path under src/ with its extension: the file there,
// or with `moved`, the new place of a file that was there.
function target(dir, spec, moved) {
  const base = path.relative(src, path.resolve(dir, spec));
  for (const ext of ['', '.ts', '.tsx']) {
    const file = path.join(src, base + ext);
    if (fs.existsSync(file) && fs.statSync(file).isFile()) return base + ext;
  }
  if (moved) for (const ext of ['.ts', '.tsx']) if (moves.has(base + ext)) return moves.get(base + ext);
  return undefined;
}

let changed = 0;
for (const file of sources(src)) {
  const here = path.relative(src, file);
  const origin = back.get(here) ?? here;
  const text = fs.readFileSync(file, 'utf8');
  const next = text.replace(/^((?:import|export)\s[^'";]*?\bfrom\s*'|import\s*')(\.{1,2}\/[^']*)(')/gm, (whole, open, spec, close) => {
    // As written for this place, else for the place the file came from, else a file since moved.
    const dir = path.join(src, path.dirname(here));
    const found = target(dir, spec, false) ?? target(path.join(src, path.dirname(origin)), spec, true) ?? target(dir, spec, true);
    if (found === undefined) throw new Error(`${here}: cannot find ${spec}`);
    const keepExt = /\.(css|json|svg)$/.test(found);
    let rel = path.relative(path.dirname(here), keepExt ? found : found.replace(/\.tsx?$/, ''));
    if (!rel.startsWith('.')) rel = './' + rel;
    return open + rel + close;
  });
  if (next !== text) {
    fs.writeFileSync(file, next);
    changed += 1;
  }
}
console.log(`${changed} files' imports rewritten`);
