// commands/books/categories.cpp: the category list and pickers, adding, renaming, merging, hiding
// and grouping categories.
#include "fin_app/books/categories.hpp"
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

// Offers two reads, the list and the choices, and a set of changes that address a category by its
// name, not by an id. That is why renaming takes the old and the new name, and merging takes one
// name to fold into another.
Table categories() {
  static constexpr Command kRows[] = {
      kept_read<&fin_app::categories::category_list>("category_list"),
      quick_read<&fin_app::categories::category_choices>("category_choices"),
      quick<&fin_app::categories::add_category>("add_category", "name", "kind", "group"),
      quick<&fin_app::categories::rename_category>("rename_category", "old", "new"),
      quick<&fin_app::categories::merge_category>("merge_category", "from", "into", "rewriteRules"),
      quick<&fin_app::categories::set_category_hidden>("set_category_hidden", "name", "hidden"),
      quick<&fin_app::categories::set_category_group>("set_category_group", "name", "group"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
