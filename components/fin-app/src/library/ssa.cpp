// ssa.cpp: Social Security statement summaries and the yearly benefit they set.
#include "fin_app/library/ssa.hpp"

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/money.hpp"
#include "fin_ingest/ssa.hpp"

namespace fin_app::ssa {

using fin_core::json::OrderedJson;

// An empty optional is written as an explicit null, so the object carries the same four keys
// whatever the statement held.
OrderedJson to_json(const SsaSummary& s) {
  const auto opt = [](const auto& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); };
  return OrderedJson{{"monthlyAt62Cents", opt(s.monthly_at_62_cents)},
                     {"monthlyAtFullRetirementCents", opt(s.monthly_at_full_retirement_cents)},
                     {"fullRetirementAge", opt(s.full_retirement_age)},
                     {"monthlyAt70Cents", opt(s.monthly_at_70_cents)}};
}

// Converts the parsed money amounts to whole cents. An amount the parser did not find stays empty
// instead of becoming zero, which apply_ssa_statement relies on to refuse it.
Result<SsaSummary> read_ssa_statement(std::string_view text) {
  auto read = fin_ingest::ssa::parse(text);
  if (!read) return fail(read.error().text());
  const auto cents = [](const std::optional<fin_core::money::Money>& m) {
    return m ? std::optional<std::int64_t>(m->cents()) : std::nullopt;
  };
  return SsaSummary{cents(read->monthly_at_62), cents(read->monthly_at_full),
                    read->full_retirement_age, cents(read->monthly_at_70)};
}

// The household is written once, at the end, after the claiming age, the amount and the person
// have passed their checks. The result is the yearly benefit in cents, the same figure put in the
// household.
Result<std::int64_t> apply_ssa_statement(App& app, std::string_view text, std::uint64_t person,
                                         std::string_view claiming_age) {
  MARLOW_ASSIGN_OR_RETURN(auto summary, read_ssa_statement(text));
  std::optional<std::int64_t> monthly;
  std::string_view name;
  if (claiming_age == "62") {
    monthly = summary.monthly_at_62_cents;
    name = "age 62";
  } else if (claiming_age == "fra") {
    monthly = summary.monthly_at_full_retirement_cents;
    name = "full retirement age";
  } else if (claiming_age == "70") {
    monthly = summary.monthly_at_70_cents;
    name = "age 70";
  } else {
    return fail("Choose age 62, full retirement age or age 70.");
  }
  // This tests presence, not size: a stated amount of zero passes and is carried on.
  if (!monthly) return fail(fmt::format("This statement has no amount for {}.", name));
  auto yearly = fin_ingest::ssa::yearly(fin_core::money::Money(*monthly));
  if (!yearly) return fail(yearly.error().text());
  MARLOW_ASSIGN_OR_RETURN(auto home, household::stored(app));
  // The person is a zero-based index, so with two people 0 and 1 pass and 2 is refused. The check
  // has to come before the indexing below.
  if (person >= home.people.size()) return fail("Choose one of the people in your household.");
  home.people[person].ssAnnualCents = yearly->cents();
  MARLOW_TRY(household::save(app, std::move(home)));
  return yearly->cents();
}

}  // namespace fin_app::ssa
