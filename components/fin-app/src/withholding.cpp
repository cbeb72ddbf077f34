// withholding.cpp: the stored withholding entries.
#include "fin_app/withholding.hpp"

#include "fin_app/app.hpp"
#include "stored_setting.hpp"

namespace fin_app::withholding {

namespace wh = fin_plan::withholding;

// Every reader of the entries, `record` included, comes through here, so text that does not parse
// is an error to both.
Result<std::vector<wh::Withheld>> load(const App& app) {
  return stored::to_change(
      stored::read<std::vector<wh::Withheld>>(app.db(), kSetting, &wh::read_entries),
      "saved withholding is unreadable");
}

// The whole list is read, changed in memory and written back, so a failed load or a refused entry
// returns before anything is stored.
Result<void> record(App& app, std::string_view label, std::uint64_t person,
                    std::int64_t federal_cents, std::int64_t state_cents) {
  MARLOW_ASSIGN_OR_RETURN(auto entries, load(app));
  // Changes `entries` in place; the refusal's own text becomes this call's error.
  if (auto set = wh::record(entries, label, person, federal_cents, state_cents); !set)
    return fail(std::move(set.error()));
  return from_store(app.db().set_setting(kSetting, wh::write_entries(entries)));
}

}  // namespace fin_app::withholding
