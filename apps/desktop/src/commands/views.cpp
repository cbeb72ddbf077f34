// commands/views.cpp: saved searches of the transaction list and the watch lists.
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

Table views() {
  static constexpr Command kRows[] = {
      quick<&App::saved_views>("saved_views"),
      quick<&App::save_view>("save_view", "view"),
      quick<&App::delete_view>("delete_view", "name"),
      quick<&App::watch_lists>("watch_lists"),
      quick<&App::save_watch_lists>("save_watch_lists", "lists"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
