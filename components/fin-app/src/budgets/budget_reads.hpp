// budget_reads.hpp: what the budget features share: the side a request resolves to, and a
// month's per-category totals in the form the budget arithmetic takes.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "fin_app/app.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/budget.hpp"

namespace fin_app::budget_reads {

using fin_ledger::budget::CategoryTotals;

struct SideOf {
  bool business = false;                    // the business side's own settings apply
  std::optional<fin_db::sides::Side> code;  // for ledger totals; none counts both sides
  // `base` for the personal side and both sides, `base` + ".business" for the business side.
  std::string key(std::string_view base) const;
};

// The named side counts only while the business side is on.
SideOf resolve(const App& app, std::optional<fin_db::sides::Side> side);

// One period's totals in one direction, money out positive with refunds lowering it.
Result<CategoryTotals> totals(const App& app, const fin_core::grain::PeriodKey& period,
                              bool money_in, std::optional<fin_db::sides::Side> code);
// The month holding `month`, money out.
Result<CategoryTotals> month_spending(const App& app, Day month,
                                      std::optional<fin_db::sides::Side> code);

// The first whole month of the books, none without lines.
Result<std::optional<Day>> first_complete_month(const App& app);

// Reads a JSON setting that a change rewrites whole: absent is `T{}`; unreadable text fails
// with `what` ("saved budget kinds are unreadable: ...") so that a change never writes over it.
template <class T, class Reader>
Result<T> for_change(const App& app, std::string_view key, std::string_view what, Reader read) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(key)));
  if (!text) return T{};
  auto value = read(*text);
  if (!value) return fail(std::string(what) + ": " + value.error());
  return std::move(*value);
}

// As for_change, for a plain read: unreadable text is `T{}`.
template <class T, class Reader>
Result<T> or_empty(const App& app, std::string_view key, Reader read) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(key)));
  if (!text) return T{};
  auto value = read(*text);
  if (!value) return T{};
  return std::move(*value);
}

// Stores `text` under `key`.
Result<void> store(App& app, std::string_view key, const std::string& text);

}  // namespace fin_app::budget_reads
