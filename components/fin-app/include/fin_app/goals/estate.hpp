// fin_app/goals/estate.hpp: what becomes of the household's money when it passes on: the estate
// settings the household record keeps (its "estate" member), their check, the heirs the report
// uses, and the report of the estate settled in a chosen year of the viewed plan's projection.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/estate_report.hpp"

namespace fin_app {
class App;
namespace household {
struct Household;
}
}  // namespace fin_app

namespace fin_app::estate {

// Shares and rates in basis points: 10,000 is 100%.
struct HeirRow {
  std::optional<std::string> child_id;  // the household child this heir stands for
  std::string name;
  std::int32_t share_bp = 0;
  std::string relation = "child";  // "child", "grandchild" or "other"
  bool operator==(const HeirRow&) const = default;
};

struct EstateRow {
  std::vector<HeirRow> heirs;
  std::int32_t charity_bp = 0;
  std::optional<std::int32_t> heir_rate_bp;  // none: 24%
  std::optional<std::int32_t> admin_bp;      // none: 2%
  bool keep_home = false;
  bool operator==(const EstateRow&) const = default;
};

// A household child as the page offers it when heirs are chosen.
struct ChildOption {
  std::string id;
  std::string name;
  std::string relation;
};

// Who dies first in the plan's survivor case.
struct FirstDeath {
  std::string who;
  std::int32_t year = 0;
  std::string survivor;
};

struct EstateView {
  fin_plan::estate_report::EstateReport report;
  std::int32_t year = 0;
  std::int32_t age = 0;
  std::int32_t first_year = 0;
  std::int32_t last_year = 0;
  std::int32_t first_age = 0;
  EstateRow settings;  // with the heirs actually used
  bool heirs_from_family = false;
  std::vector<ChildOption> children;
  bool has_home = false;
  bool couple = false;
  std::optional<FirstDeath> first_death;
};

fin_core::json::OrderedJson to_json(const ChildOption& child);
fin_core::json::OrderedJson to_json(const FirstDeath& death);
fin_core::json::OrderedJson to_json(const EstateView& view);

// The reader of the page's and the household's "estate": an object or an array of the members.
[[nodiscard]] tl::expected<EstateRow, std::string> row_from_json(const fin_core::json::Json& v);

// "child", the relation of an heir that names none.
std::string_view default_relation();
// "grandchild" for exactly "grandchild", else "child".
std::string_view child_relation(std::string_view relationship);

// Nothing, or the first failed check's sentence.
std::optional<std::string> validate(const EstateRow& settings);

// The heirs the report uses: the saved ones (linked heirs renamed after their child, or dropped
// when the child is gone), else one per child with even shares; true when made from the
// children.
std::pair<std::vector<HeirRow>, bool> heirs_of(const household::Household& household);

// Checks the settings and stores them, as given, in the viewed plan's household.
Result<void> save_estate(App& app, EstateRow settings);

// The viewed plan projected at its real return and settled in `year` (held within the
// projection's years; its last year when none), today being the application clock's.
Result<EstateView> estate_report(const App& app, std::optional<std::int32_t> year);
// The same for a household already read, with `today` given.
Result<EstateView> report_of(const household::Household& household,
                             std::optional<std::int32_t> year, fin_core::day::Day today);

}  // namespace fin_app::estate

template <>
struct fin_core::json::rows::RowTable<fin_app::estate::HeirRow> {
  static const Table<fin_app::estate::HeirRow>& get();
};
template <>
struct fin_core::json::rows::RowTable<fin_app::estate::EstateRow> {
  static const Table<fin_app::estate::EstateRow>& get();
};
