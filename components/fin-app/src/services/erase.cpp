// erase.cpp: erasing all of the user's data but the terms acceptance, and putting the in-memory
// state back to a first run.
#include "fin_app/services/erase.hpp"

#include <array>

#include <fmt/format.h>

#include "fin_app/ai/ai_chain.hpp"
#include "fin_app/app.hpp"
#include "fin_app/banks/bank.hpp"
#include "fin_app/services/terms.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_core/text.hpp"

namespace fin_app {

namespace erase {

std::string remains_note(const std::optional<std::filesystem::path>& library) {
  const std::string where = library ? fmt::format(" ({})", library->string()) : "";
  return fmt::format(
      "Your data in Marlow is erased. These stay on this computer until you delete them: the "
      "Backups and Exports folders in Marlow's data folder, and the files in your document "
      "library{}.",
      where);
}

Result<std::string> erase_all_data(App& app, std::string_view confirm) {
  if (fin_core::text::trim_view(confirm) != kConfirmWord)
    return fail(fmt::format("Type {} to confirm.", kConfirmWord));
  MARLOW_ASSIGN_OR_RETURN(auto banks, bank::linked_bank_count(app));
  if (banks > 0)
    return fail(
        "Unlink your banks on the Banks page first, so their sign-ins are removed too. Then "
        "erase.");
  MARLOW_TRY(sync::leave_household(app));
  // The terms acceptance outlives an erase; every other setting goes.
  const std::array<std::string, 1> keep{std::string(terms::kSetting)};
  MARLOW_TRY(from_store(app.db().erase_personal_data(keep)));
  const auto library_in_use = app.library();
  app.start_rules_afresh();
  app.hold_library(app.default_library());
  ai_chain::refresh_interpreter(app);
  return remains_note(library_in_use);
}

}  // namespace erase

}  // namespace fin_app
