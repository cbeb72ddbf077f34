// commands/books/views.cpp: saved searches of the transaction list and the watch lists.
#include "commands/books/records.hpp"
#include "commands/registry.hpp"
#include "fin_app/books/saved_views.hpp"
#include "fin_app/books/watchlists.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

// Saved views are stored one at a time and deleted by name, whereas watch lists have no delete
// command of their own and are saved through a single `lists` argument. Both kinds of record are
// parsed by the readers in records.hpp.
Table views() {
  static constexpr Command kRows[] = {
      quick_read<&fin_app::saved_views::list>("saved_views"),
      quick<&fin_app::saved_views::save_view>("save_view", "view"),
      quick<&fin_app::saved_views::delete_view>("delete_view", "name"),
      quick_read<&fin_app::watchlists::list>("watch_lists"),
      quick<&fin_app::watchlists::save_watch_lists>("save_watch_lists", "lists"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
