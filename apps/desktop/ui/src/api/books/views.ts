// api/books/views.ts: saved searches of the transaction list and the watch lists.
import { invoke } from '../../lib/ipc';

// A view has a number of recent days, or both dates.
export type SavedView = {
  name: string;
  query: string;
  onlyUncategorized: boolean;
  side: string;
  days?: number;
  from?: string;
  to?: string;
};

export type WatchList = { name: string; query: string };

export const savedViews = () => invoke<SavedView[]>('saved_views');

export const saveView = (view: SavedView) => invoke<SavedView[]>('save_view', { view });

export const deleteView = (name: string) => invoke<SavedView[]>('delete_view', { name });

export const watchLists = () => invoke<WatchList[]>('watch_lists');

export const saveWatchLists = (lists: WatchList[]) => invoke<WatchList[]>('save_watch_lists', { lists });
