// side_books.cpp: moving lines and accounts between the personal and the business side, and
// the side-filtered cash flow and category views that the books' pages read.
#include <algorithm>
#include <set>

#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/normalize.hpp"
#include "pass_lines.hpp"
#include "stored_setting.hpp"

namespace fin_app {

namespace {

namespace sr = fin_ledger::side_rules;

constexpr std::string_view kSideRules = "side_rules";
constexpr std::string_view kNoSuchTransaction = "No such transaction.";

Result<stored::Stored<sr::RuleSet>> stored_rules(const fin_db::Db& db) {
  return stored::read<sr::RuleSet>(db, kSideRules, &sr::read_rules);
}

// "No such transaction." only when the line is not there.
AppError line_error(const fin_db::DbError& e) {
  // Only a missing line gets the short message; other store failures keep their own error.
  if (e.kind() == fin_db::DbError::Kind::NotFound) return AppError(std::string(kNoSuchTransaction));
  return store_error(e);
}

// Identifies this pass to pass_lines. The lookup of lines to check and the record of checked lines
// must use the same name, or the record would not belong to the lookup.
constexpr std::string_view kSidePass = "side rules";

}  // namespace

Result<sr::RuleSet> side_books::side_rules(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, stored_rules(app.db()));
  return std::move(stored.value);
}

// Only stores the rules. Lines keep their sides until apply_side_rules runs, which is why
// move_txn_side calls it right after saving.
Result<void> side_books::save_side_rules(App& app, const sr::RuleSet& set) {
  return from_store(app.db().set_setting(kSideRules, sr::write_rules(set)));
}

Result<void> side_books::set_business_enabled(App& app, bool on) {
  return from_store(app.db().set_setting("business_enabled", on ? "1" : "0"));
}

// Compares each line to check with the learned rules and writes the sides that differ, marked as
// set by a rule. The result is the number of lines written, so lines skipped in closed months do
// not count.
Result<std::uint64_t> side_books::apply_side_rules(App& app) {
  using fin_db::sides::Side;
  using fin_db::sides::SideBy;
  MARLOW_ASSIGN_OR_RETURN(auto stored, stored_rules(app.db()));
  if (stored.unreadable) return std::uint64_t{0};  // what was learned is kept, not undone
  MARLOW_ASSIGN_OR_RETURN(auto own, from_store(fin_db::sides::txn_sides(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto by, from_store(fin_db::sides::txn_side_by(app.db())));
  // An empty rule set still needs a run while some line has a side that a rule gave it: once the
  // last rule is forgotten, that side may have to be taken off again. With no rules and no such
  // lines there is nothing to do.
  const bool any_by_rule = std::any_of(
      by.begin(), by.end(), [](const auto& entry) { return entry.second == SideBy::Rule; });
  if (stored.value.empty() && !any_by_rule) return std::uint64_t{0};
  MARLOW_ASSIGN_OR_RETURN(auto account_sides, from_store(fin_db::sides::account_sides(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto closed_list, close::closed_months(app));
  const std::set<std::string> closed(closed_list.begin(), closed_list.end());
  // With the rules and the closed months of the last run, only lines written since can differ.
  MARLOW_ASSIGN_OR_RETURN(auto rules_text, from_store(app.db().get_setting(kSideRules)));
  // The text joins the saved rules and the closed months, one month per line. Learning a rule or
  // closing or reopening a month therefore changes it, and the pass no longer counts as run with
  // the same inputs.
  std::string inputs = rules_text.value_or("");
  for (const auto& month : closed_list) inputs += "\n" + month;
  MARLOW_ASSIGN_OR_RETURN(auto lines, pass_lines::to_check(app.db(), kSidePass, inputs));

  std::vector<sr::LineSide> sides;
  sides.reserve(lines.lines.size());
  // Every line gets exactly one row, in the same order, because change.line further down is a
  // position in sides that is used to index lines.lines. Skipping a line here would write sides
  // onto the wrong transactions.
  for (const auto& line : lines.lines) {
    // The starting values cover a line whose account has no stored side and which has none itself:
    // a personal account, no own side, not set by a rule.
    sr::LineSide row{line.payee, sr::Side::Personal, std::nullopt, false};
    if (const auto a = account_sides.find(line.account_id); a != account_sides.end())
      row.account_side = business::rule_side(a->second);
    if (const auto o = own.find(line.id); o != own.end()) {
      row.own = business::rule_side(o->second);
      const auto b = by.find(line.id);
      // An own side with no recorded origin counts as not given by a rule, which keeps it apart
      // from the sides that earlier runs wrote.
      row.own_by_rule = b != by.end() && b->second == SideBy::Rule;
    }
    sides.push_back(row);
  }
  const auto changes = sr::rule_changes(stored.value, sides);
  std::uint64_t changed = 0;
  // A run that finds nothing to change is still recorded, so that the same lines are not compared
  // again under the same inputs.
  if (changes.empty()) {
    MARLOW_TRY(pass_lines::checked(app.db(), kSidePass, lines.mark, inputs));
    return changed;
  }
  // One store transaction: a large run is one write, and a failure leaves no half-run.
  MARLOW_TRY(txn_history::acting(app, "rule", [&]() -> Result<void> {
    return from_store(app.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
      // The count restarts with the transaction body, so a repeated run of the body would not
      // count a line twice.
      changed = 0;
      for (const auto& change : changes) {
        const auto& line = lines.lines[change.line];
        // Lines in closed months are passed over without an error, while move_txn_side refuses
        // them. The closed months are part of inputs, so reopening a month brings its lines up for
        // checking again.
        if (!closed.empty() && closed.contains(fin_core::day::format_month(line.day))) continue;
        // A change without a side leaves this empty, which clears the line's own side and lets it
        // follow its account again.
        std::optional<std::pair<Side, SideBy>> side;
        if (change.side) side.emplace(business::store_side(*change.side), SideBy::Rule);
        MARLOW_TRY(fin_db::sides::set_txn_side_by(app.db(), line.id, side));
        ++changed;
      }
      return {};
    }));
  }));
  // Recorded only after the transaction has succeeded. Recording it earlier would mark lines as
  // checked whose sides were not written.
  MARLOW_TRY(pass_lines::checked(app.db(), kSidePass, lines.mark, inputs));
  return changed;
}

// The result counts the lines that the rules moved, not the requested move itself. It is 0 when
// remember is false or when the payee gives no merchant stem, since no rule is learned then.
Result<std::uint64_t> side_books::move_txn_side(App& app, std::int64_t id,
                                                std::optional<fin_db::sides::Side> wanted,
                                                bool remember) {
  auto line = fin_db::lines::get_txn(app.db(), id);
  if (!line) return tl::unexpected(line_error(line.error()));
  // Checked before the first write, so a line in a closed month keeps its side and no rule is
  // learned from it.
  MARLOW_TRY(close::ensure_open(app, line->day));
  const std::string stem =
      remember ? fin_ledger::normalize::merchant_stem(line->payee) : std::string();
  // Rules that do not read count as none: the rule learned now replaces them.
  std::optional<sr::RuleSet> learned;
  // The rules are loaded before the line's side is written, so an error here leaves the line as it
  // was.
  if (!stem.empty()) {
    MARLOW_ASSIGN_OR_RETURN(
        auto set, stored::replacing(stored_rules(app.db()), "saved side rules are unreadable"));
    learned = std::move(set);
  }
  if (auto set = fin_db::sides::set_txn_side(app.db(), id, wanted); !set)
    return tl::unexpected(line_error(set.error()));
  std::uint64_t moved = 0;
  if (learned) {
    // With a side, the merchant's rule is added or replaced. Without one, the line goes back to
    // its account's side and the merchant's rule is forgotten, which the pass below then carries
    // to other lines.
    if (wanted)
      (*learned)[stem] = std::string((wanted)->text());
    else
      learned->erase(stem);
    MARLOW_TRY(side_books::save_side_rules(app, *learned));
    MARLOW_ASSIGN_OR_RETURN(auto applied, side_books::apply_side_rules(app));
    moved = applied;
  }
  // A refund takes its purchase's side: the marks near the line follow, or over the whole ledger
  // when a learned rule moved lines anywhere.
  if (moved > 0) {
    MARLOW_TRY(marking::mark_refunds(app));
  } else {
    const marking::Place here[] = {{line->account_id, line->day, line->cents.cents()}};
    MARLOW_TRY(marking::mark_near(app, here, marking::First::Refunds));
  }
  return moved;
}

// Changing an account's side also changes every line that has no side of its own. If one of those
// lines lies in a closed month, the whole change is refused before anything is written.
Result<void> side_books::set_account_side(App& app, std::int64_t account_id,
                                          fin_db::sides::Side side) {
  MARLOW_ASSIGN_OR_RETURN(auto own, from_store(fin_db::sides::txn_sides(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto closed, close::closed_months(app));
  if (!closed.empty()) {
    MARLOW_ASSIGN_OR_RETURN(auto lines,
                            from_store(fin_db::lines::txns_between(app.db(), business::far_past(),
                                                                   business::far_future())));
    std::vector<const fin_db::ledger::Txn*> followers;
    // Lines with their own side do not follow the account, so they do not block the change. For
    // example, a closed month whose lines on this account all have their own side does not stop
    // it.
    for (const auto& line : lines)
      if (line.account_id == account_id && !own.contains(line.id)) followers.push_back(&line);
    // Sorted by day, then id, because the loop below stops at the first refusal: the error then
    // concerns the earliest closed line, whatever order the store gave.
    std::stable_sort(followers.begin(), followers.end(), [](const auto* a, const auto* b) {
      return a->day != b->day ? a->day < b->day : a->id < b->id;
    });
    for (const auto* line : followers) MARLOW_TRY(close::ensure_open(app, line->day));
  }
  if (auto set = from_store(
          fin_db::sides::set_account_side(app.db(), fin_db::ledger::AccountId{account_id}, side));
      !set)
    return set;
  // The account's side is one of the inputs of the rule comparison, so the rules run after it is
  // stored. Refunds come last because they take the side that their purchase ends up with.
  MARLOW_TRY(side_books::apply_side_rules(app));
  MARLOW_TRY(marking::mark_refunds(app));
  return {};
}

Result<std::vector<PeriodRow>> side_books::side_cash_flow(const App& app, Day first, Day last,
                                                          Grain grain,
                                                          std::optional<fin_db::sides::Side> side) {
  // While the business side is off the requested side is dropped, so the totals cover all lines
  // and a leftover filter cannot hide some of them.
  MARLOW_ASSIGN_OR_RETURN(auto totals, from_store(fin_db::lines::side_totals(
                                           app.db(), first, last, grain,
                                           business::business_enabled(app) ? side : std::nullopt)));
  std::vector<PeriodRow> rows;
  rows.reserve(totals.size());
  for (const auto& t : totals)
    rows.push_back({t.period, t.income.cents(), t.spending.cents(), t.net.cents(), t.count});
  return rows;
}

Result<std::vector<CategoryRow>> side_books::side_categories(
    const App& app, Day day, Grain grain, bool money_in, std::optional<fin_db::sides::Side> side) {
  // Any day inside the period selects it: 2024-05-17 with the month grain means all of May 2024.
  const auto period = fin_core::grain::PeriodKey::containing(grain, day);
  MARLOW_ASSIGN_OR_RETURN(auto totals, from_store(fin_db::lines::side_category_totals(
                                           app.db(), period, money_in,
                                           business::business_enabled(app) ? side : std::nullopt)));
  std::vector<CategoryRow> rows;
  rows.reserve(totals.size());
  for (const auto& [name, cents] : totals) rows.push_back({name, cents.cents()});
  return rows;
}

}  // namespace fin_app
