// withholding.cpp: the stored withholding entries.
#include "fin_app/business/withholding.hpp"

#include "fin_app/app.hpp"
#include "fin_app/household/household_app.hpp"
#include "stored_setting.hpp"

namespace fin_app::withholding {

namespace wh = fin_plan::withholding;

// Both record and check_for read through here, so entries that cannot be read give the same
// message whether they are to be changed or only checked.
Result<std::vector<wh::Withheld>> load(const App& app) {
  return stored::to_change(
      stored::read<std::vector<wh::Withheld>>(app.db(), kSetting, &wh::read_entries),
      "saved withholding is unreadable");
}

// The entry is changed in a local copy and the whole list is saved after that. An entry that
// wh::record refuses leaves the saved list untouched.
Result<void> record(App& app, std::string_view label, std::uint64_t person,
                    std::int64_t federal_cents, std::int64_t state_cents) {
  MARLOW_ASSIGN_OR_RETURN(auto entries, load(app));
  if (auto set = wh::record(entries, label, person, federal_cents, state_cents); !set)
    return fail(std::move(set.error()));
  return from_store(app.db().set_setting(kSetting, wh::write_entries(entries)));
}

std::vector<fin_plan::wage_streams::IncomeStream> income_streams(
    const household::Household& household) {
  std::vector<fin_plan::wage_streams::IncomeStream> out;
  out.reserve(household.streams.size());
  // The values are matched by position, so their order must follow the fields of IncomeStream.
  // Swapping two of the same type, such as the start and end year, would still compile.
  for (const auto& s : household.streams)
    out.push_back({s.label, s.person, s.annualCents, s.selfEmployed, s.startYear, s.endYear,
                   s.contributionCents, s.hsaCents, s.kind});
  return out;
}

Result<wh::WithholdingCheck> check_for(const App& app, std::int32_t year) {
  // Read only: ids the household lacks are not written back by a check.
  MARLOW_ASSIGN_OR_RETURN(const auto household, household::peek(app));
  MARLOW_ASSIGN_OR_RETURN(const auto entries, load(app));
  const auto streams = income_streams(household);
  auto checked = wh::check(year, streams, household.filing, household.state, entries);
  if (!checked) return fail(std::move(checked.error()));
  return std::move(*checked);
}

// Uses the calendar year of today. The quarterly estimate calls check_for itself, with the tax
// year it works on.
Result<wh::WithholdingCheck> check(const App& app) {
  return check_for(app, fin_core::day::year_of(app.today()));
}

}  // namespace fin_app::withholding
