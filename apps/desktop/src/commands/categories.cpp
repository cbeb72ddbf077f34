// commands/categories.cpp: the category list and pickers, adding, renaming, merging, hiding and
// grouping categories.
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

Table categories() {
  static constexpr Command kRows[] = {
      quick_read<&App::category_list>("category_list"),
      quick<&App::category_choices>("category_choices"),
      quick<&App::add_category>("add_category", "name", "kind", "group"),
      quick<&App::rename_category>("rename_category", "old", "new"),
      quick<&App::merge_category>("merge_category", "from", "into", "rewriteRules"),
      quick<&App::set_category_hidden>("set_category_hidden", "name", "hidden"),
      quick<&App::set_category_group>("set_category_group", "name", "group"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
