// setting_shapes.cpp: each setting a backup can carry, with the reader its feature reads it by.
#include "fin_app/setting_shapes.hpp"

#include <array>
#include <type_traits>

#include <tl/expected.hpp>

#include "fin_app/app.hpp"
#include "fin_app/books/account_groups.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/split_rules.hpp"
#include "fin_app/books/watchlists.hpp"
#include "fin_app/budgets/bills.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/goals/estate_docs.hpp"
#include "fin_app/goals/goals.hpp"
#include "fin_app/goals/investments.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/household/mine_yours.hpp"
#include "fin_app/import/past_balances.hpp"
#include "fin_app/planning/plan_vs_actual.hpp"
#include "fin_app/planning/progress.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_app/reports/dashboard.hpp"
#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_ledger/budget_json.hpp"
#include "fin_ledger/est_payments.hpp"
#include "fin_ledger/rules.hpp"
#include "fin_ledger/schedule_c.hpp"
#include "fin_ledger/side_rules.hpp"
#include "fin_ledger/smart_rules.hpp"
#include "fin_plan/quarterly.hpp"
#include "fin_plan/withholding.hpp"

namespace fin_app::setting_shapes {

namespace {

using Fault = std::optional<std::string>;

// The reader's message, whatever its error type.
template <class T, class E>
Fault why(const tl::expected<T, E>& read) {
  // An empty Fault means the text was read without trouble; a filled one carries the message. The
  // value that was read is dropped, since only the outcome matters here.
  if (read) return std::nullopt;
  // Readers fail either with a plain string or with an error type that has text(). The branch is
  // picked at compile time, so a reader with a third kind of error must offer text() to be used
  // here.
  if constexpr (std::is_same_v<E, std::string>) {
    return read.error();
  } else {
    return std::string(read.error().text());
  }
}

// Settings whose reader takes an empty text as no value.
template <Fault (*Read)(std::string_view)>
Fault or_empty(std::string_view text) {
  // Only a text of zero length is let through; one of spaces still goes to Read. Because Read is a
  // template argument, or_empty<&goals_of> is itself a plain function and fits Shape::fault
  // without a capture.
  return text.empty() ? std::nullopt : Read(text);
}

// A JSON value read by a reader of values.
template <class Reader>
Fault parsed(std::string_view text, Reader read) {
  auto value = fin_core::json::parse(text);
  // A syntax error is reported with the parser's own message, and the reader runs only on a value
  // that parsed.
  if (!value) return value.error();
  return why(read(*value));
}

// For settings that have no reader function of their own: the text is good if it decodes as T.
template <class T>
Fault decoded(std::string_view text) {
  return why(decode_as<T>(text));
}

Fault kept_rows(std::string_view text) {
  // Row key to the value text it was kept at.
  return decoded<std::map<std::string, std::string>>(text);
}

// The match is exact, so "true", "1 " and an empty text are all faults.
Fault business_switch(std::string_view text) {
  if (text == "0" || text == "1") return std::nullopt;
  return "expected 0 or 1";
}

// The result of read_rules is used only as a yes or no, so the message is a fixed one.
Fault split_rules_of(std::string_view text) {
  if (split_rules::read_rules(text)) return std::nullopt;
  return "invalid type: expected split rules";
}

Fault goals_of(std::string_view text) {
  return why(goals::read_list(text));
}
Fault holdings_of(std::string_view text) {
  return why(investments::read_list(text));
}
Fault baseline_of(std::string_view text) {
  return why(progress::baseline_from_json(text));
}
Fault journal_of(std::string_view text) {
  return why(progress::read_journal(text));
}
// Blank text counts as no value here, spaces included, which is wider than or_empty. The trim
// serves only this test; the parser gets the text as it came.
Fault plan_vs_actual_of(std::string_view text) {
  if (fin_core::text::trim_view(text).empty()) return std::nullopt;
  return parsed(text, plan_vs_actual::settings_from_json);
}

// One row of the table: a setting's key and the check for its text. The check is a bare function
// pointer, so lambdas in the table can't capture anything.
struct Shape {
  std::string_view key;
  Fault (*fault)(std::string_view text);
};

// Every key of backup::kSettingKeys, in its order.
constexpr std::array<Shape, 34> kShapes{{
    {"spending.needs",
     [](std::string_view t) { return why(fin_ledger::needs_wants::read_choices(t)); }},
    {"budget.kinds",
     [](std::string_view t) { return why(fin_ledger::budget_groups::read_kinds(t)); }},
    {"refine.kept", &kept_rows},
    {"smart_rules", [](std::string_view t) { return why(fin_ledger::smart_rules::read_rules(t)); }},
    {"household", [](std::string_view t) { return why(household::Household::from_json(t)); }},
    {"prior_year_tax",
     [](std::string_view t) { return why(fin_plan::quarterly::read_prior_year(t)); }},
    {"estimated_payments",
     [](std::string_view t) { return why(fin_ledger::est_payments::read_list(t)); }},
    {"schedule_c_map", [](std::string_view t) { return why(fin_ledger::schedule_c::read_map(t)); }},
    {"budgets.business",
     [](std::string_view t) { return why(fin_ledger::budget::read_budgets(t)); }},
    {"budgets.owners", [](std::string_view t) { return why(mine_yours::read_budget_map(t)); }},
    {"business_enabled", &business_switch},
    {"side_rules", [](std::string_view t) { return why(fin_ledger::side_rules::read_rules(t)); }},
    {"split_rules", &split_rules_of},
    {"budgets", [](std::string_view t) { return why(fin_ledger::budget::read_budgets(t)); }},
    {"user_rules", [](std::string_view t) { return why(fin_ledger::rules::read_rules(t)); }},
    {"goals", &or_empty<&goals_of>},
    {"debt_terms", [](std::string_view t) { return why(debts::read_terms(t)); }},
    {"withholding", [](std::string_view t) { return why(fin_plan::withholding::read_entries(t)); }},
    {"scenarios", [](std::string_view t) { return why(scenarios::read_list(t)); }},
    {"investments.holdings", &or_empty<&holdings_of>},
    {"watch_lists", [](std::string_view t) { return why(watchlists::read_list(t)); }},
    {"closed_months", [](std::string_view t) { return why(close::read_list(t)); }},
    {"progress.baseline", &or_empty<&baseline_of>},
    {"progress.journal", &or_empty<&journal_of>},
    {"plan_vs_actual", &plan_vs_actual_of},
    {"cancel_marks", [](std::string_view t) { return why(fin_ledger::recurring::read_marks(t)); }},
    {"biller_names", &decoded<bills::BillerNames>},
    {"dashboard.layout", [](std::string_view t) { return parsed(t, dashboard::layout_from_json); }},
    {"past_balances", [](std::string_view t) { return why(past_balances::read_list(t)); }},
    {"estate_documents", [](std::string_view t) { return why(estate_docs::read_text(t)); }},
    {"categories.aliases", &decoded<categories::Aliases>},
    {"categories.groups", &decoded<categories::GroupMap>},
    {"categories.hidden", &decoded<std::vector<std::string>>},
    {"account_groups", [](std::string_view t) { return why(account_groups::read_group_map(t)); }},
}};

// A linear search by exact key, giving nullptr when there is no row. The pointer leads into the
// constant table, so it stays valid for the whole run. Keep the table's stated size equal to its
// rows: a spare slot would hold an empty key and a null check, and a lookup of "" would find it.
const Shape* shape_of(std::string_view key) {
  for (const Shape& s : kShapes)
    if (s.key == key) return &s;
  return nullptr;
}

}  // namespace

// A key without a row gives nullopt, just as a good text does. A caller that must tell the two
// apart has to ask known as well.
std::optional<std::string> fault(std::string_view key, std::string_view text) {
  const Shape* shape = shape_of(key);
  return shape != nullptr ? shape->fault(text) : std::nullopt;
}

// Goes by the same lookup as fault, so adding a row to the table is enough for both to take up a
// new key.
bool known(std::string_view key) {
  return shape_of(key) != nullptr;
}

}  // namespace fin_app::setting_shapes
