// smart_rules.cpp: the user's smart rules on the books: keeping the list, the ledger view the
// rules run on, previewing one rule, and carrying the rules' outcomes out on lines.
#include "fin_app/books/smart_rules.hpp"
#include "fin_app/text_limits.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "books/month_lock.hpp"
#include "books/split_math.hpp"
#include "books/sweep.hpp"
#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/split_rules.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_core/integer.hpp"
#include "fin_core/text.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/line_changes.hpp"
#include "fin_db/listing.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/rule_lines.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"
#include "pass_lines.hpp"

namespace fin_app {

namespace smart_rules {

using fin_core::json::OrderedJson;

// Positional construction, so the order here must follow the fields of RuleLine. Merchant, note,
// tags, side and hidden flag are not passed on, so a rule is tested against the stored payee even
// after an earlier rename.
fin_ledger::smart_rules::RuleLine rule_line(const LineState& line) {
  return {line.payee, line.owner, line.cents, line.account_id, line.category};
}

// Decides whether the rules may look at a line at all. Lines in leave_alone are out first,
// whatever the rules say. A transfer line gets in when some rule names "transfer" among its
// category conditions, in any ASCII case, and one such rule lets transfer lines through to the
// whole list.
bool eligible(const LineState& line, const transactions::IdSet& leave_alone,
              std::span<const SmartRule> rules) {
  if (leave_alone.contains(line.id)) return false;
  if (line.category != categories::kTransfer) return true;
  return std::any_of(rules.begin(), rules.end(), [](const SmartRule& rule) {
    const auto& names = rule.when.categories;
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
      return fin_core::text::iequals_ascii(name, "transfer");
    });
  });
}

namespace {

// The outcome's tags, lower-cased, that the line lacks, first occurrence of each.
std::vector<std::string> new_tags(const std::vector<std::string>& present, const Outcome& outcome) {
  // Compares in lower case on the outcome's side. With present {"food"} and outcome tags {"Trip",
  // "trip", "Food"} the result is {"trip"}: the second is already in added, the third already on
  // the line.
  std::vector<std::string> added;
  for (const auto& tag : outcome.tags) {
    std::string lowered = fin_core::text::to_lower(tag);
    if (std::find(present.begin(), present.end(), lowered) != present.end()) continue;
    if (std::find(added.begin(), added.end(), lowered) != added.end()) continue;
    added.push_back(std::move(lowered));
  }
  return added;
}

// The parts the outcome's split gives the line, when it would split it.
std::optional<std::vector<split_rules::SplitShare>> outcome_parts(const LineState& line,
                                                                  const Outcome& outcome) {
  // A line that is already split keeps its parts. None also comes back when parts_for refuses the
  // amount: one cent in two halves rounds to 1 and leaves 0 for the last part, so changes shows no
  // split and write_outcome writes none.
  if (outcome.split.empty() || line.split) return std::nullopt;
  return split_rules::parts_for(line.cents, shares(outcome.split));
}

// The new name is compared with the line's merchant, not its payee, so a line renamed by an
// earlier run counts as unchanged.
bool renames(const LineState& line, const Outcome& outcome) {
  return outcome.rename && line.merchant != outcome.rename;
}

// A split line is left out here. A missing category reads as "Uncategorized", so a rule that sets
// "Uncategorized" does nothing to a line without one. The comparison is case-sensitive.
bool recategorizes(const LineState& line, const Outcome& outcome) {
  return outcome.category && !line.split &&
         line.category.value_or("Uncategorized") != *outcome.category;
}

bool resides(const LineState& line, const Outcome& outcome) {
  return outcome.side && line.side != outcome.side;
}

}  // namespace

// An empty result is how apply_rules_to and preview_smart_rule learn that an outcome would do
// nothing to a line. The tests here are those write_outcome uses, so a new kind of change has to
// be added in both places, or it is shown without being written, or skipped as no change.
std::vector<std::string> changes(const LineState& line, const Outcome& outcome) {
  std::vector<std::string> out;
  if (renames(line, outcome)) out.push_back("Name: " + *outcome.rename);
  if (recategorizes(line, outcome)) {
    out.push_back(fmt::format("Category: {} \u2192 {}", line.category.value_or("Uncategorized"),
                              *outcome.category));
  }
  // The parts are worked out just to learn whether the split would go through; the text shows the
  // shares' percentages, not the cents.
  if (outcome_parts(line, outcome)) {
    std::vector<std::string> labels;
    for (const auto& share : outcome.split)
      labels.push_back(
          fmt::format("{}% {}", fin_ledger::smart_rules::pct(share.basis_points), share.category));
    out.push_back(fmt::format("Split: {}", fmt::join(labels, " / ")));
  }
  // The outcome's own spelling is shown; the comparison is by lower case.
  std::vector<std::string> shown;
  for (const auto& tag : outcome.tags) {
    std::string low = fin_core::text::to_lower(tag);
    if (std::find(line.tags.begin(), line.tags.end(), low) != line.tags.end()) continue;
    shown.push_back(tag);
  }
  // The first plus is in the format and the rest in the separator, so {"a", "b"} reads "Tags: +a,
  // +b".
  if (!shown.empty()) out.push_back(fmt::format("Tags: +{}", fmt::join(shown, ", +")));
  if (resides(line, outcome)) out.push_back("Side: " + *outcome.side);
  if (outcome.hide && !line.hidden) out.push_back("Hidden from totals");
  return out;
}

OrderedJson to_json(const SmartRuleRow& row) {
  OrderedJson out = fin_ledger::smart_rules::to_json(row.rule);
  out["summary"] = row.summary;
  return out;
}

// Keeps the order of the list, which is the order move_smart_rule changes.
std::vector<SmartRuleRow> rows(std::span<const SmartRule> rules) {
  std::vector<SmartRuleRow> out;
  out.reserve(rules.size());
  for (const SmartRule& rule : rules) out.push_back({rule, rule.describe()});
  return out;
}

// Works on its own copy and keeps the order of the rest. An unknown id gives the list back at its
// old size, which delete_smart_rule takes as "no such rule".
std::vector<SmartRule> without(std::vector<SmartRule> rules, std::int64_t id) {
  std::erase_if(rules, [&](const SmartRule& r) { return r.id == id; });
  return rules;
}

OrderedJson to_json(const PreviewLine& line) {
  OrderedJson out = OrderedJson::object();
  out["id"] = line.id;
  out["day"] = fin_core::day::format_day(line.day);
  out["payee"] = line.payee;
  out["amountCents"] = line.amount_cents;
  out["account"] = line.account;
  out["changes"] = line.changes;
  return out;
}

// The counts cover the whole preview while lines stops at kPreviewLines, so wouldChange can be
// larger than the number of lines listed. Matched is at least wouldChange plus closed; the rest
// are lines the rule matches but would leave as they are.
OrderedJson to_json(const RulePreview& preview) {
  OrderedJson out = OrderedJson::object();
  out["summary"] = preview.summary;
  out["matched"] = preview.matched;
  out["wouldChange"] = preview.would_change;
  out["closed"] = preview.closed;
  OrderedJson lines = OrderedJson::array();
  for (const PreviewLine& line : preview.lines) lines.push_back(to_json(line));
  out["lines"] = std::move(lines);
  return out;
}

namespace {

// "smart_rules_last_id" as a whole number; anything else counts as 0.
std::int64_t last_seen(const std::optional<std::string>& text) {
  // With 0 as the mark, apply_smart_rules_to_new drops no line with a positive id as already seen.
  return text ? fin_core::parse_i64(*text).value_or(0) : 0;
}

// Gives the side as text so that resides can compare it with the outcome's side, which is text
// too.
std::string side_word(fin_db::sides::Side side) {
  return std::string(side.text());
}

}  // namespace

}  // namespace smart_rules

using smart_rules::SmartRule;

namespace {

// Every text a rule holds is within the limit of a name.
Result<void> texts_fit(const SmartRule& rule) {
  // The views point into the rule, which outlives them here. The sides of the split shares are not
  // among them; save_smart_rule checks those through business::side_filter.
  std::vector<std::string_view> texts = {rule.name};
  if (rule.when.merchant) texts.push_back(rule.when.merchant->text);
  texts.insert(texts.end(), rule.when.owners.begin(), rule.when.owners.end());
  texts.insert(texts.end(), rule.when.categories.begin(), rule.when.categories.end());
  if (rule.then.category) texts.push_back(*rule.then.category);
  if (rule.then.rename) texts.push_back(*rule.then.rename);
  texts.insert(texts.end(), rule.then.add_tags.begin(), rule.then.add_tags.end());
  for (const auto& share : rule.then.split) texts.push_back(share.category);
  for (const std::string_view text : texts) {
    if (auto fits = text_limits::check_name(text, "rule's text"); !fits) return fits;
  }
  return {};
}

// The highest id given so far, of the rules kept and the mark; an unreadable mark counts as none.
Result<std::int64_t> highest_given(const App& app, std::span<const SmartRule> rules) {
  MARLOW_ASSIGN_OR_RETURN(auto text,
                          from_store(app.db().get_setting(smart_rules::kHighestIdSetting)));
  std::int64_t highest = text ? fin_core::parse_i64(*text).value_or(0) : 0;
  // The mark alone is not enough: with mark 7 and rules 2 and 9 the answer is 9. With rules 2 and
  // 5 it stays 7, which keeps the ids of deleted rules counted.
  for (const SmartRule& r : rules) highest = std::max(highest, r.id);
  return highest;
}

// Overwrites the mark without comparing it to the old one, so callers get their number by way of
// highest_given first.
Result<void> keep_highest(App& app, std::int64_t id) {
  return from_store(app.db().set_setting(smart_rules::kHighestIdSetting, std::to_string(id)));
}

}  // namespace

// A missing setting is an empty list, but text that cannot be read is an error. Were it taken as
// empty, the next save_smart_rule would write its one rule over the whole saved list.
Result<std::vector<SmartRule>> smart_rules::load_smart_rules(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(smart_rules::kSetting)));
  if (!text) return std::vector<SmartRule>{};
  auto rules = fin_ledger::smart_rules::read_rules(*text);
  if (!rules) return fail("saved rules: " + rules.error().text());
  return std::move(*rules);
}

// Takes the complete list, not a change to it. Marking the present lines as seen means an added or
// edited rule reaches lines that come later through apply_smart_rules_to_new; the lines already in
// the books are reached by apply_smart_rule.
Result<void> smart_rules::store_smart_rules(App& app, std::span<const SmartRule> rules) {
  if (auto written = from_store(
          app.db().set_setting(smart_rules::kSetting, fin_ledger::smart_rules::write_rules(rules)));
      !written)
    return written;
  return smart_rules::mark_rules_seen(app);
}

// Moves the mark to the highest line id over all days. Lines up to that id are then passed over by
// apply_smart_rules_to_new, whether or not a rule has run on them.
Result<void> smart_rules::mark_rules_seen(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto highest,
                          from_store(fin_db::listing::highest_txn_id(app.db(), business::far_past(),
                                                                     business::far_future())));
  return from_store(app.db().set_setting(smart_rules::kLastIdSetting, std::to_string(highest)));
}

Result<std::vector<smart_rules::SmartRuleRow>> smart_rules::list(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto rules, smart_rules::load_smart_rules(app));
  return smart_rules::rows(rules);
}

// An id above 0 replaces that rule in its place in the list; any other id adds a new rule at the
// end. The rule is checked before anything is written, so a refused one leaves the list as it was.
Result<smart_rules::SmartRuleRow> smart_rules::save_smart_rule(App& app, SmartRule rule) {
  if (auto problem = rule.problem()) return fail(*problem);
  MARLOW_TRY(texts_fit(rule));
  MARLOW_TRY(text_limits::check_split_parts(rule.then.split.size()));
  // The sides are read here just for their errors. Otherwise a bad side would come up when the
  // rule is carried out and sided_parts reads it.
  for (const auto& share : rule.then.split) {
    MARLOW_TRY(business::side_filter(share.side));
  }
  rule.name = fin_core::text::trim(rule.name);
  MARLOW_ASSIGN_OR_RETURN(auto rules, smart_rules::load_smart_rules(app));
  if (rule.id > 0) {
    const auto it = std::find_if(rules.begin(), rules.end(),
                                 [&](const SmartRule& r) { return r.id == rule.id; });
    // A rule deleted in the meantime is not brought back under its old id.
    if (it == rules.end()) return fail("That rule no longer exists.");
    *it = rule;
  } else {
    MARLOW_ASSIGN_OR_RETURN(auto highest, highest_given(app, rules));
    rule.id = fin_ledger::smart_rules::next_id(rules, highest);
    // Kept first: should the rules fail to be written, the id is only skipped.
    MARLOW_TRY(keep_highest(app, rule.id));
    rules.push_back(rule);
  }
  MARLOW_TRY(smart_rules::store_smart_rules(app, rules));
  // The row carries the id given above, which the caller's own copy of a new rule lacks.
  return smart_rules::SmartRuleRow{rule, rule.describe()};
}

// Swaps the rule with its neighbour: in [A, B, C], moving B up gives [B, A, C].
Result<void> smart_rules::move_smart_rule(App& app, std::int64_t id, bool up) {
  MARLOW_ASSIGN_OR_RETURN(auto rules, smart_rules::load_smart_rules(app));
  const auto it =
      std::find_if(rules.begin(), rules.end(), [&](const SmartRule& r) { return r.id == id; });
  if (it == rules.end()) return fail("That rule no longer exists.");
  // At either end the move succeeds without writing, so the seen mark stays put too. The test has
  // to come before the swap, where it - 1 at the first rule or it + 1 at the last would not be a
  // rule.
  if (up ? it == rules.begin() : it + 1 == rules.end()) return {};
  std::iter_swap(it, up ? it - 1 : it + 1);
  return smart_rules::store_smart_rules(app, rules);
}

Result<void> smart_rules::delete_smart_rule(App& app, std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto rules, smart_rules::load_smart_rules(app));
  auto kept = smart_rules::without(rules, id);
  if (kept.size() == rules.size()) return fail("That rule no longer exists.");
  // Taken from the list before the removal, so the deleted id still counts: with rules 1 to 3 and
  // no mark, deleting 3 stores 3, where the kept rules alone would give 2. It is written before
  // the shorter list, so a failure in between loses no id.
  MARLOW_ASSIGN_OR_RETURN(auto highest, highest_given(app, rules));
  MARLOW_TRY(keep_highest(app, highest));
  return smart_rules::store_smart_rules(app, kept);
}

namespace {

fin_db::rule_lines::Days all_days() {
  return {business::far_past(), business::far_future()};
}

// The rules' view of the lines read, with the open accounts' names.
Result<smart_rules::Ledger> view_of(const App& app,
                                    std::vector<fin_db::rule_lines::RuleLine>&& lines) {
  MARLOW_ASSIGN_OR_RETURN(auto names, from_store(fin_db::listing::account_names(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto account_owners,
                          from_store(fin_db::owners::account_owners(app.db())));
  // Holds just the lines that carry an owner of their own; for the others, people.line has the
  // account to go by.
  std::map<std::int64_t, owners::Owner> own;
  for (const auto& line : lines)
    if (line.owner) own.emplace(line.line.id, *line.owner);
  const owners::Owners people(household::people_ids(app), std::move(account_owners), std::move(own),
                              {});

  smart_rules::Ledger ledger;
  ledger.accounts = std::move(names);
  ledger.lines.reserve(lines.size());
  // Moves the texts out of the lines read, which is why the function takes them as an rvalue. The
  // ids, owners and flags are plain reads.
  for (auto& read : lines) {
    auto& t = read.line;
    smart_rules::LineState s;
    s.id = t.id;
    s.account_id = t.account_id;
    s.day = t.day;
    s.cents = t.cents.cents();
    s.payee = std::move(t.payee);
    s.category = std::move(t.category);
    s.merchant = std::move(read.merchant);
    s.note = std::move(read.note);
    s.tags = smart_rules::tags_of(read.tags);
    // A line for which no owner is found counts as "joint", so owner conditions see a value for it
    // as well.
    s.owner = people.line(t.id, t.account_id).value_or("joint");
    // Without a side of its own the line's side stays unset, and resides then counts any side an
    // outcome gives as a change.
    if (read.side) s.side = smart_rules::side_word(*read.side);
    s.hidden = read.hidden;
    s.split = read.split;
    ledger.lines.push_back(std::move(s));
  }
  return ledger;
}

}  // namespace

// Without after_id the read starts after id 0, which apply_smart_rule and lines_for use to get the
// whole books.
Result<smart_rules::Ledger> smart_rules::ledger_state(const App& app,
                                                      std::optional<std::int64_t> after_id) {
  MARLOW_ASSIGN_OR_RETURN(auto lines, from_store(fin_db::rule_lines::after(app.db(), all_days(),
                                                                           after_id.value_or(0))));
  return view_of(app, std::move(lines));
}

namespace {

// Writes the outcome's changes to the line, in order, stopping at the first failure.
Result<void> write_outcome(fin_db::Db& db, const smart_rules::LineState& line,
                           const smart_rules::Outcome& outcome) {
  // The tests below look at the line as it was read, not at what the earlier steps have just
  // written. So an outcome with both a category and a split writes both: the new category does not
  // stop the split.
  if (smart_rules::renames(line, outcome)) {
    if (auto r = from_store(fin_db::flags::set_txn_merchant(db, line.id, *outcome.rename)); !r)
      return r;
  }
  if (smart_rules::recategorizes(line, outcome)) {
    if (auto r = from_store(fin_db::flags::set_txn_category(db, line.id, *outcome.category)); !r)
      return r;
  }
  if (const auto parts = smart_rules::outcome_parts(line, outcome)) {
    MARLOW_ASSIGN_OR_RETURN(auto sided, split_rules::sided_parts(*parts));
    if (auto r = from_store(fin_db::splits::set_sided_splits(db, line.id, sided)); !r) return r;
  }
  if (const auto added = smart_rules::new_tags(line.tags, outcome); !added.empty()) {
    // The store call sets note and tags together, so the full tag list and the present note go
    // back with the new tags. With tags {"food"} and added {"trip"} both are written; passing
    // added alone would drop "food".
    std::vector<std::string> tags = line.tags;
    tags.insert(tags.end(), added.begin(), added.end());
    if (auto r = from_store(fin_db::flags::set_txn_note_tags(db, line.id, line.note,
                                                             transactions::join_tags(tags)));
        !r)
      return r;
  }
  if (smart_rules::resides(line, outcome)) {
    MARLOW_ASSIGN_OR_RETURN(auto side, business::side_filter(*outcome.side));
    if (auto r = from_store(fin_db::sides::set_txn_side(db, line.id, side)); !r) return r;
  }
  // An outcome can hide a line but not show it again: hide being false leaves a hidden line
  // hidden.
  if (outcome.hide && !line.hidden) {
    if (auto r = from_store(fin_db::flags::set_txn_hidden(db, line.id, true)); !r) return r;
  }
  return {};
}

// The outcome on the line, all of it or, when a write fails, none of it.
Result<void> carry_out(fin_db::Db& db, const smart_rules::LineState& line,
                       const smart_rules::Outcome& outcome) {
  // The transaction can return just a DbError, so the AppError from write_outcome is kept out here
  // to reach the caller as it was.
  std::optional<AppError> failed;
  auto written = db.in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    auto done = write_outcome(db, line, outcome);
    if (done) return {};
    failed = done.error();
    return tl::unexpected(fin_db::DbError::invalid(done.error().text()));  // rolls the line back
  });
  if (failed) return tl::unexpected(*failed);
  return from_store(std::move(written));
}

}  // namespace

// Returns how many lines were changed, not how many matched. Lines are judged by the states handed
// in, so these should be read shortly before; a line left as it is, netted or in a closed month is
// not counted and is no error.
Result<std::uint64_t> smart_rules::apply_rules_to(App& app, std::span<const SmartRule> rules,
                                                  std::span<const smart_rules::LineState> lines) {
  MARLOW_ASSIGN_OR_RETURN(auto netted, transactions::netted_set(app));
  // Prepared once for the whole run, since evaluate is called line by line below.
  const fin_ledger::smart_rules::PreparedRules prepared(rules);
  MonthLock lock(app);
  return sweep<std::uint64_t>(app.db(), [&]() -> Result<std::uint64_t> {
    std::uint64_t count = 0;
    for (const auto& line : lines) {
      if (!smart_rules::eligible(line, netted, rules)) continue;
      const auto outcome = prepared.evaluate(smart_rules::rule_line(line));
      if (!outcome || smart_rules::changes(line, *outcome).empty()) continue;
      // Asked after the outcome is known to change something, so a line the rules leave alone does
      // not touch the closed months. pass_inputs relies on this order when it takes the closed
      // months as stored.
      MARLOW_ASSIGN_OR_RETURN(auto closed, lock.closed(line.day));
      if (closed) continue;
      // Each line has its own transaction, so a failure undoes the changes to that line as a
      // whole.
      MARLOW_TRY(carry_out(app.db(), line, *outcome));
      ++count;
    }
    return count;
  });
}

// Runs one rule over the whole books, lines already marked as seen included, and leaves the mark
// and the saved list alone.
Result<std::uint64_t> smart_rules::apply_smart_rule(App& app, std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto rules, smart_rules::load_smart_rules(app));
  const auto it =
      std::find_if(rules.begin(), rules.end(), [&](const SmartRule& r) { return r.id == id; });
  if (it == rules.end()) return fail("That rule no longer exists.");
  // A copy, so that switching it on below does not reach the saved list.
  SmartRule rule = *it;
  rule.enabled = true;  // a switched-off rule can still be run by hand
  return txn_history::acting(app, "rule", [&]() -> Result<std::uint64_t> {
    MARLOW_ASSIGN_OR_RETURN(auto ledger, smart_rules::ledger_state(app, std::nullopt));
    return smart_rules::apply_rules_to(app, std::span<const SmartRule>(&rule, 1), ledger.lines);
  });
}

namespace {

constexpr std::string_view kRulesPass = "smart rules";
// Past this many lines one pass over all reads faster than the lines by id in one query.
constexpr std::size_t kMostById = 250'000;

// What the rules' outcome on a line depends on besides the line itself: the rules, the lines
// taken as new, the closed months, the household's people and the split parts written.
Result<std::string> pass_inputs(const App& app, std::span<const SmartRule> rules,
                                std::int64_t after_id) {
  // The text is compared as a whole, so whatever can alter an outcome has to go in. Should a rule
  // come to depend on something new, add it here, or lines that now deserve a change could be
  // passed over. The rules' order is part of the text.
  std::string inputs = fin_ledger::smart_rules::write_rules(rules);
  inputs +=
      fmt::format("\nafter {}\nparts {}", after_id, fin_db::line_changes::parts_written(app.db()));
  // The closed months as stored: a run reads them only for a line it would change.
  MARLOW_ASSIGN_OR_RETURN(auto closed, from_store(app.db().get_setting(close::kSetting)));
  inputs += "\nclosed " + closed.value_or("");
  for (const auto& person : household::people_ids(app)) inputs += "\nperson " + person;
  return inputs;
}

}  // namespace

Result<std::uint64_t> smart_rules::apply_smart_rules_to_new(App& app) {
  return txn_history::acting(app, "rule", [&]() -> Result<std::uint64_t> {
    MARLOW_ASSIGN_OR_RETURN(auto rules, smart_rules::load_smart_rules(app));
    MARLOW_ASSIGN_OR_RETURN(auto last,
                            from_store(app.db().get_setting(smart_rules::kLastIdSetting)));
    std::uint64_t count = 0;
    // With no rule switched on nothing is read, yet the mark below still moves, so lines that
    // arrive in the meantime are not picked up when a rule is switched on later.
    if (std::any_of(rules.begin(), rules.end(), [](const SmartRule& r) { return r.enabled; })) {
      const std::int64_t after = smart_rules::last_seen(last);
      // With the inputs of a run that left nothing to change, only the new lines written since
      // can hold something.
      MARLOW_ASSIGN_OR_RETURN(auto inputs, pass_inputs(app, rules, after));
      MARLOW_ASSIGN_OR_RETURN(auto written,
                              pass_lines::written(app.db(), kRulesPass, inputs, kMostById));
      // Lines written since can be old ones that were edited. With after at 120, ids {118, 121,
      // 125} become {121, 125}.
      std::erase_if(written.ids, [&](std::int64_t id) { return id <= after; });
      MARLOW_ASSIGN_OR_RETURN(
          auto lines,
          from_store(written.all ? fin_db::rule_lines::after(app.db(), all_days(), after)
                                 : fin_db::rule_lines::of(app.db(), all_days(), written.ids)));
      MARLOW_ASSIGN_OR_RETURN(auto ledger, view_of(app, std::move(lines)));
      MARLOW_ASSIGN_OR_RETURN(auto changed, smart_rules::apply_rules_to(app, rules, ledger.lines));
      count = changed;
      // The lines just changed are looked at again next time: a changed line can meet other
      // rules.
      pass_lines::looked_at(app.db(), kRulesPass, written.mark, inputs);
    }
    // Comes last, so a run that fails leaves the mark where it was and the same lines count as new
    // next time.
    MARLOW_TRY(smart_rules::mark_rules_seen(app));
    return count;
  });
}

namespace {

// The lines a previewed rule can match: those of the payees its merchant test passes (each payee
// tested once), else those its account and amount conditions pass, or every line when it has
// none of these conditions.
Result<smart_rules::Ledger> lines_for(const App& app, const SmartRule& rule) {
  namespace fsr = fin_ledger::smart_rules;
  // This is a first narrowing, not the verdict: preview_smart_rule still evaluates the rule on the
  // lines returned, so too many lines cost time while a missing one would make the counts wrong.
  // With a merchant test, the account and amount conditions are left to that evaluation.
  const fsr::Conditions& c = rule.when;
  std::vector<std::int64_t> ids;
  // A merchant text of blanks counts as no merchant condition and falls through to the next
  // branch.
  if (c.merchant && !fin_core::text::trim_view(c.merchant->text).empty()) {
    MARLOW_ASSIGN_OR_RETURN(
        ids, from_store(fin_db::rule_lines::payee_lines(
                 app.db(), [&](std::string_view payee) { return c.merchant->matches(payee); })));
  } else if (!c.accounts.empty() || c.direction || c.min_cents || c.max_cents) {
    // Direction 0 stands for both ways, 1 for money in and -1 for money out.
    fin_db::rule_lines::Filter filter{c.accounts, 0, c.min_cents, c.max_cents};
    if (c.direction) filter.direction = *c.direction == fsr::Direction::In ? 1 : -1;
    MARLOW_ASSIGN_OR_RETURN(ids, from_store(fin_db::rule_lines::within(app.db(), filter)));
  } else {
    return smart_rules::ledger_state(app, std::nullopt);
  }
  // With 250,000 ids the lines are still fetched by id; with one more all lines are read,
  // including some that do not fit, which the evaluation then drops.
  MARLOW_ASSIGN_OR_RETURN(
      auto lines,
      from_store(ids.size() > kMostById ? fin_db::rule_lines::after(app.db(), all_days(), 0)
                                        : fin_db::rule_lines::of(app.db(), all_days(), ids)));
  return view_of(app, std::move(lines));
}

}  // namespace

// Writes nothing. It takes the same steps as apply_rules_to (eligible, evaluate, changes, closed
// month), so the two have to be changed together for the preview to foretell a run.
Result<smart_rules::RulePreview> smart_rules::preview_smart_rule(const App& app,
                                                                 const SmartRule& rule) {
  if (auto problem = rule.problem()) return fail(*problem);
  SmartRule copy = rule;
  // Lets a switched-off rule be previewed, as apply_smart_rule lets it be run; the caller's rule
  // is not touched.
  copy.enabled = true;
  const std::span<const SmartRule> one(&copy, 1);
  MARLOW_ASSIGN_OR_RETURN(auto ledger, lines_for(app, copy));
  MARLOW_ASSIGN_OR_RETURN(auto netted, transactions::netted_set(app));
  const fin_ledger::smart_rules::PreparedRules prepared(one);
  MonthLock lock(app);
  smart_rules::RulePreview preview;
  preview.summary = copy.describe();
  // Walks the ledger from its end, so the lines listed are the last ones in ledger order.
  for (auto it = ledger.lines.rbegin(); it != ledger.lines.rend(); ++it) {
    if (!smart_rules::eligible(*it, netted, one)) continue;
    const auto outcome = prepared.evaluate(smart_rules::rule_line(*it));
    if (!outcome) continue;
    // Counted before the tests for changes and closed months. Of 10 matching lines, 3 already as
    // the rule wants and 2 in closed months, the result is matched 10, closed 2 and wouldChange 5.
    ++preview.matched;
    auto changes = smart_rules::changes(*it, *outcome);
    if (changes.empty()) continue;
    MARLOW_ASSIGN_OR_RETURN(auto closed, lock.closed(it->day));
    if (closed) {
      ++preview.closed;
      continue;
    }
    ++preview.would_change;
    // Goes on instead of stopping, because the counts have to cover the lines past the limit too.
    if (preview.lines.size() == smart_rules::kPreviewLines) continue;
    // The names come from the open accounts, so an account that is not among them shows as an
    // empty name.
    const auto account = ledger.accounts.find(it->account_id);
    preview.lines.push_back({it->id, it->day, it->payee, it->cents,
                             account != ledger.accounts.end() ? account->second : std::string(),
                             std::move(changes)});
  }
  return preview;
}

}  // namespace fin_app
