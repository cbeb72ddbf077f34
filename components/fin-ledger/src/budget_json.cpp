// budget_json.cpp: see budget_json.hpp.
#include "fin_ledger/budget_json.hpp"

#include <limits>

#include <fmt/format.h>

#include "fin_core/day.hpp"

namespace fin_ledger {

using fin_core::json::invalid_type;
using fin_core::json::Record;

namespace {

// Converts the ledger's budget types to JSON and reads the stored or submitted ones back. Writers
// fill an OrderedJson, which keeps insertion order, so the order of the statements is the order of
// the keys in the output. Readers check the shape first, then convert entry by entry through
// map_of or Record, and hand back the first error as text instead of a partial result. Limits on
// amounts and category names are not tested here; budget_fill::check_picks does that for picks.
template <class T>
using Read = tl::expected<T, std::string>;

// Only JSON integers pass: 12.0 is a float and is refused like a string.
Read<std::int64_t> cents_of(const Json& v) {
  if (v.is_number_integer()) {
    // The library keeps integers above the signed range as unsigned, and get would wrap them to a
    // negative amount without an error. 9223372036854775808 is therefore turned away here, one
    // above the largest value accepted.
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return tl::unexpected(fmt::format("invalid value: integer `{}`, expected i64", v.dump()));
    return v.get<std::int64_t>();
  }
  return tl::unexpected(invalid_type(v, "i64"));
}

// An object of name to value, each value read by `one`.
template <class V, class One>
Read<std::map<std::string, V, std::less<>>> map_of(const Json& v, One one) {
  if (!v.is_object()) return tl::unexpected(invalid_type(v, "a map"));
  std::map<std::string, V, std::less<>> out;
  for (const auto& [key, item] : v.items()) {
    auto value = one(item);
    // The first bad entry ends the read, and the entries gathered so far are dropped with it.
    if (!value) return tl::unexpected(std::move(value.error()));
    out.emplace(key, std::move(*value));
  }
  return out;
}

Read<Json> parse(std::string_view text) {
  return fin_core::json::parse(text);
}

// Keys come out in the map's own order, so equal maps give the same text however they were filled.
template <class Map>
OrderedJson object_of(const Map& map) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

}  // namespace

namespace budget {

OrderedJson to_json(const Budgets& budgets) {
  OrderedJson out = OrderedJson::object();
  out["monthly"] = object_of(budgets.monthly);
  OrderedJson roll = OrderedJson::array();
  for (const auto& name : budgets.rollover) roll.push_back(name);
  out["rollover"] = std::move(roll);
  return out;
}

// The "monthly" field is required, while "rollover" may be absent or null and then leaves the set
// empty. A name in rollover is not checked against the monthly amounts.
tl::expected<Budgets, std::string> read_budgets(std::string_view text) {
  const auto value = parse(text);
  if (!value) return tl::unexpected(value.error());
  // Objects and arrays both go on to Record::from; a scalar or null stops here with an error that
  // names the expected struct.
  if (!value->is_object() && !value->is_array())
    return tl::unexpected(invalid_type(*value, "struct Budgets"));
  auto rec = Record::from(*value, {"monthly", "rollover"});
  if (!rec) return tl::unexpected(rec.error());
  const Json* monthly = rec->get("monthly");
  if (monthly == nullptr) return tl::unexpected(fin_core::json::missing_field("monthly"));
  Budgets out;
  auto amounts = map_of<std::int64_t>(*monthly, cents_of);
  if (!amounts) return tl::unexpected(std::move(amounts.error()));
  out.monthly = std::move(*amounts);
  if (const Json* roll = rec->get("rollover"); roll != nullptr && !roll->is_null()) {
    if (!roll->is_array()) return tl::unexpected(invalid_type(*roll, "a sequence"));
    for (const auto& name : *roll) {
      if (!name.is_string()) return tl::unexpected(invalid_type(name, "a string"));
      out.rollover.insert(name.get<std::string>());
    }
  }
  return out;
}

OrderedJson to_json(const BudgetRow& row) {
  // A braced list whose items are all pairs starting with a string becomes an object in this JSON
  // library. An item of another shape would turn the whole result into an array.
  return OrderedJson{{"category", row.category},      {"budgetCents", row.budget},
                     {"spentCents", row.spent},       {"remainingCents", row.remaining},
                     {"rolloverCents", row.rollover}, {"rolls", row.rolls}};
}

}  // namespace budget

namespace budget_fill {

OrderedJson to_json(const FillRow& row) {
  OrderedJson out = OrderedJson::object();
  out["category"] = row.category;
  out["averageCents"] = row.average;
  out["lastMonthCents"] = row.last_month;
  out["monthsWithSpending"] = row.months_with_spending;
  // A category without a budget gets an explicit null, which keeps it apart from a budget of 0 and
  // keeps the key present in every row.
  out["currentCents"] = row.current ? OrderedJson(*row.current) : OrderedJson(nullptr);
  return out;
}

OrderedJson to_json(const Fill& fill) {
  // With no months of history both ends of the range are unset and are written as null.
  const auto month = [](const std::optional<budget::Day>& d) {
    return d ? OrderedJson(fin_core::day::format_month(*d)) : OrderedJson(nullptr);
  };
  OrderedJson rows = OrderedJson::array();
  for (const auto& row : fill.rows) rows.push_back(to_json(row));
  OrderedJson out = OrderedJson::object();
  out["months"] = fill.months;
  out["fromMonth"] = month(fill.from_month);
  out["toMonth"] = month(fill.to_month);
  out["rows"] = std::move(rows);
  out["totalAverageCents"] = fill.total_average;
  return out;
}

// Both fields go through Record's typed readers, and a failure in either is returned as it is. A
// negative amount or a blank category still passes, so the picks need check_picks before they are
// used.
tl::expected<Pick, std::string> pick_from_json(const Json& value) {
  if (!value.is_object() && !value.is_array())
    return tl::unexpected(invalid_type(value, "struct BudgetPick"));
  auto rec = Record::from(value, {"category", "monthlyCents"});
  if (!rec) return tl::unexpected(rec.error());
  auto category = rec->str("category");
  if (!category) return tl::unexpected(category.error());
  auto cents = rec->i64("monthlyCents");
  if (!cents) return tl::unexpected(cents.error());
  return Pick{std::move(*category), *cents};
}

}  // namespace budget_fill

namespace budget_groups {

OrderedJson to_json(const GroupRow& row) {
  return OrderedJson{{"category", row.category},
                     {"kind", kind_text(row.kind)},
                     {"guessed", row.guessed},
                     {"budgetCents", row.budget},
                     {"spentCents", row.spent},
                     {"remainingCents", row.remaining},
                     {"yearBudgetCents", row.year_budget},
                     {"yearSpentCents", row.year_spent}};
}

OrderedJson to_json(const BudgetGroup& group) {
  OrderedJson rows = OrderedJson::array();
  // The rows keep the order that group gave them, which is the order of the budget map.
  for (const auto& row : group.rows) rows.push_back(to_json(row));
  OrderedJson out = OrderedJson::object();
  out["kind"] = kind_text(group.kind);
  out["label"] = kind_label(group.kind);
  out["budgetCents"] = group.budget;
  out["spentCents"] = group.spent;
  out["remainingCents"] = group.remaining;
  out["rows"] = std::move(rows);
  return out;
}

// Stricter than kind_of: only the three spellings that kind_text writes are accepted, and
// "nonmonthly" or "non_monthly" is an error here. One unknown kind fails the whole map.
tl::expected<ChosenKinds, std::string> read_kinds(std::string_view text) {
  const auto value = parse(text);
  if (!value) return tl::unexpected(value.error());
  return map_of<BudgetKind>(*value, [](const Json& v) -> Read<BudgetKind> {
    static constexpr std::string_view kNames[] = {"fixed", "flexible", "nonMonthly"};
    if (!v.is_string()) return tl::unexpected(invalid_type(v, "a string"));
    // Borrows the string inside v without a copy. get_ref throws on another type, so the string
    // test has to come first.
    const auto& s = v.get_ref<const std::string&>();
    if (s == "fixed") return BudgetKind::Fixed;
    if (s == "flexible") return BudgetKind::Flexible;
    if (s == "nonMonthly") return BudgetKind::NonMonthly;
    return tl::unexpected(fmt::format("unknown variant `{}`, expected one of `{}`, `{}`, `{}`", s,
                                      kNames[0], kNames[1], kNames[2]));
  });
}

// Uses kind_text so that read_kinds can load the result. Changing a spelling there means changing
// the list in read_kinds as well, or saved choices stop loading.
std::string write_kinds(const ChosenKinds& kinds) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [name, kind] : kinds) out[name] = kind_text(kind);
  return fin_core::json::write(out);
}

}  // namespace budget_groups

namespace needs_wants {

OrderedJson to_json(const NeedRow& row) {
  return OrderedJson{{"category", row.category},
                     {"annualCents", row.annual},
                     {"need", row.need},
                     {"guessed", row.guessed}};
}

OrderedJson to_json(const NeedsWants& split) {
  OrderedJson rows = OrderedJson::array();
  for (const auto& row : split.rows) rows.push_back(to_json(row));
  OrderedJson out = OrderedJson::object();
  out["months"] = split.months;
  out["needsCents"] = split.needs;
  out["wantsCents"] = split.wants;
  out["rows"] = std::move(rows);
  return out;
}

// Values must be real JSON booleans; 0, 1 and "true" are refused with a type error.
tl::expected<NeedChoices, std::string> read_choices(std::string_view text) {
  const auto value = parse(text);
  if (!value) return tl::unexpected(value.error());
  return map_of<bool>(*value, [](const Json& v) -> Read<bool> {
    if (!v.is_boolean()) return tl::unexpected(invalid_type(v, "a boolean"));
    return v.get<bool>();
  });
}

std::string write_choices(const NeedChoices& choices) {
  return fin_core::json::write(object_of(choices));
}

}  // namespace needs_wants

namespace budget_plan {

// Writes two levels for the planned months, category and then month key, and one level for income.
// read_plan expects the same nesting.
OrderedJson to_json(const BudgetPlan& plan) {
  OrderedJson months = OrderedJson::object();
  for (const auto& [category, by_month] : plan.months) months[category] = object_of(by_month);
  OrderedJson out = OrderedJson::object();
  out["months"] = std::move(months);
  out["income"] = object_of(plan.income);
  return out;
}

// Both fields may be absent or null, so an empty object reads as an empty plan.
tl::expected<BudgetPlan, std::string> read_plan(const Json& value) {
  if (!value.is_object() && !value.is_array())
    return tl::unexpected(invalid_type(value, "struct BudgetPlan"));
  auto rec = Record::from(value, {"months", "income"});
  if (!rec) return tl::unexpected(rec.error());
  BudgetPlan out;
  if (const Json* months = rec->get("months"); months != nullptr && !months->is_null()) {
    // The outer map_of reads categories and the inner one reads months to cents, so one bad amount
    // anywhere fails the whole plan. Month keys are kept as they stand, and grid_rows finds only
    // those spelled as month_key spells them.
    auto read = map_of<std::map<std::string, std::int64_t, std::less<>>>(
        *months, [](const Json& v) { return map_of<std::int64_t>(v, cents_of); });
    if (!read) return tl::unexpected(std::move(read.error()));
    out.months = std::move(*read);
  }
  if (const Json* income = rec->get("income"); income != nullptr && !income->is_null()) {
    auto read = map_of<std::int64_t>(*income, cents_of);
    if (!read) return tl::unexpected(std::move(read.error()));
    out.income = std::move(*read);
  }
  return out;
}

OrderedJson to_json(const GridCell& cell) {
  return OrderedJson{
      {"actualCents", cell.actual}, {"plannedCents", cell.planned}, {"source", cell.source}};
}

OrderedJson to_json(const GridRow& row) {
  OrderedJson cells = OrderedJson::array();
  for (const auto& cell : row.cells) cells.push_back(to_json(cell));
  OrderedJson out = OrderedJson::object();
  out["category"] = row.category;
  out["group"] = row.group;
  // Null stands for a row with no due day, which is the case when none of the category's charges
  // is monthly.
  out["dueDay"] = row.due_day ? OrderedJson(*row.due_day) : OrderedJson(nullptr);
  out["budgeted"] = row.budgeted;
  out["cells"] = std::move(cells);
  return out;
}

}  // namespace budget_plan

namespace recurring {

OrderedJson to_json(const Recurring& found) {
  OrderedJson out = OrderedJson::object();
  out["payee"] = found.payee;
  out["cadence"] = found.cadence.name;
  out["typicalCents"] = found.typical;
  out["timesSeen"] = found.times_seen;
  out["lastSeen"] = fin_core::day::format_day(found.last_seen);
  out["nextExpected"] = fin_core::day::format_day(found.next_expected);
  out["yearlyCents"] = found.yearly;
  out["side"] = found.side;
  // Unlike the null fields of other writers, this key is left out altogether when there is no
  // category, so readers must allow for its absence.
  if (found.category) out["category"] = *found.category;
  return out;
}

// Order and repeated entries are kept as they were stored. A single item that isn't a string fails
// the whole list.
tl::expected<std::vector<std::string>, std::string> read_marks(std::string_view text) {
  const auto value = parse(text);
  if (!value) return tl::unexpected(value.error());
  if (!value->is_array()) return tl::unexpected(invalid_type(*value, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : *value) {
    if (!item.is_string()) return tl::unexpected(invalid_type(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::string write_marks(const std::vector<std::string>& marks) {
  // The parentheses matter: braces around the vector could be taken as an initializer list and
  // nest the array inside another one.
  return fin_core::json::write(OrderedJson(marks));
}

}  // namespace recurring

}  // namespace fin_ledger
