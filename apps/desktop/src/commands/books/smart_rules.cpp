// commands/books/smart_rules.cpp: the person's own rules: the list, saving, ordering, previewing
// and running one.
#include "fin_app/books/smart_rules.hpp"
#include "commands/books/records.hpp"
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

// Saving and previewing take a whole rule, parsed by the reader in records.hpp, while deleting,
// moving and applying name a rule by its id. A preview can therefore be asked for a rule that has
// not been saved.
Table smart_rules() {
  static constexpr Command kRows[] = {
      quick_read<&fin_app::smart_rules::list>("smart_rules"),
      quick<&fin_app::smart_rules::save_smart_rule>("save_smart_rule", "rule"),
      quick<&fin_app::smart_rules::delete_smart_rule>("delete_smart_rule", "id"),
      quick<&fin_app::smart_rules::move_smart_rule>("move_smart_rule", "id", "up"),
      quick_read<&fin_app::smart_rules::preview_smart_rule>("preview_smart_rule", "rule"),
      quick<&fin_app::smart_rules::apply_smart_rule>("apply_smart_rule", "id"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
