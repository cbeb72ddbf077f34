// virtual.ts: which rows of a long list are on screen. Rows have one fixed height, so the window
// follows from the scroll position alone; a few rows beyond each edge keep scrolling smooth.

export type Window = { first: number; last: number; before: number; after: number };

// Rows first..last (last excluded) are drawn; `before` and `after` are the heights of the space
// standing in for the rows above and below them.
export function visibleRows(
  scrollTop: number,
  viewport: number,
  rowHeight: number,
  count: number,
  overscan = 6,
): Window {
  if (count <= 0 || rowHeight <= 0) return { first: 0, last: 0, before: 0, after: 0 };
  const top = Math.max(0, scrollTop);
  const firstOnScreen = Math.floor(top / rowHeight);
  const onScreen = Math.ceil(Math.max(0, viewport) / rowHeight) + 1;
  const first = Math.min(count, Math.max(0, firstOnScreen - overscan));
  const last = Math.min(count, firstOnScreen + onScreen + overscan);
  return { first, last, before: first * rowHeight, after: (count - last) * rowHeight };
}
