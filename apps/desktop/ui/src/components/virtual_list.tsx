// virtual_list.tsx: a long list that draws only the rows on screen (and a few beyond), so that
// thousands of lines scroll as quickly as ten.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';

import { visibleRows } from '../lib/virtual';

type Props<T> = {
  items: T[];
  rowHeight: number;
  // The most the list takes on the page before it scrolls by itself.
  height: number;
  keyOf: (item: T) => string | number;
  row: (item: T, index: number) => ComponentChildren;
  label: string;
  rowClass?: (item: T) => string;
};

export function VirtualList<T>({ items, rowHeight, height, keyOf, row, label, rowClass }: Props<T>) {
  const box = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(height);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const watch = new ResizeObserver(() => setViewport(element.clientHeight || height));
    watch.observe(element);
    return () => watch.disconnect();
  }, [height]);
  const shown = visibleRows(scrollTop, viewport, rowHeight, items.length);
  return (
    <div
      ref={box}
      class="vlist"
      role="list"
      aria-label={label}
      style={{ maxHeight: `${height}px` }}
      onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
    >
      <div style={{ height: `${shown.before}px` }} />
      {items.slice(shown.first, shown.last).map((item, offset) => (
        <div
          role="listitem"
          key={keyOf(item)}
          class={rowClass ? `vrow ${rowClass(item)}` : 'vrow'}
          style={{ height: `${rowHeight}px` }}
        >
          {row(item, shown.first + offset)}
        </div>
      ))}
      <div style={{ height: `${shown.after}px` }} />
    </div>
  );
}
