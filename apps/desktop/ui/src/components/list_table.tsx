// list_table.tsx: a list shown as a table: a row of column heads, then one row per item.
import type { ComponentChildren, VNode } from 'preact';

// A column's head: its text ('' for a column of buttons), or the head cell itself where it carries
// more than a text (`num` for a column of figures).
export type Head = string | VNode;

export const num = (text: string) => <th class="num">{text}</th>;

// `row` draws an item's <tr> with its key; without `heads` the table has no head row.
export function ListTable<T>(props: {
  class?: string;
  label?: string;
  caption?: ComponentChildren;
  heads?: Head[];
  rows: readonly T[];
  row: (item: T, index: number) => ComponentChildren;
}) {
  return (
    <table class={props.class} aria-label={props.label}>
      {props.caption === undefined ? null : <caption>{props.caption}</caption>}
      {props.heads ? (
        <thead>
          <tr>{props.heads.map((head) => (typeof head === 'string' ? <th>{head === '' ? null : head}</th> : head))}</tr>
        </thead>
      ) : null}
      <tbody>{props.rows.map(props.row)}</tbody>
    </table>
  );
}
