import { expect, test } from 'vitest';

import { folderFound } from './statement_import';

test("a folder's files are counted in words that agree with the count", () => {
  expect([0, 1, 2].map((found) => folderFound({ found, alreadyImported: found === 2 ? 1 : 0 }))).toEqual([
    '0 statement files found, 0 imported before.',
    '1 statement file found, 0 imported before.',
    '2 statement files found, 1 imported before.',
  ]);
});
