// side_books.cpp: moving lines and accounts between the personal and the business side, and
// the side-filtered cash flow and category views that the books' pages read.
#include <map>

#include <nlohmann/json.hpp>

#include "fin_app/app.hpp"
#include "fin_app/business.hpp"
#include "fin_app/side_filter.hpp"
#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_ledger/normalize.hpp"

namespace fin_app {

namespace {

// Moves single lines or whole accounts between sides, and reads totals filtered by side. Both
// kinds of move check for closed months before they write, and mark refunds again at the end.
// Remembered choices live in one JSON setting that maps a merchant stem to a side's text. The
// views that take text check it first, then call the typed ones, which turn store totals into rows
// of cents.
constexpr std::string_view kSideRules = "side_rules";
constexpr std::string_view kNoSuchTransaction = "No such transaction.";

}  // namespace

// A failed read, a missing setting, bad JSON and a value that isn't an object all give an empty
// map, with no error to the caller. Entries whose side isn't a string are skipped and the rest
// kept.
std::map<std::string, std::string> App::side_rules() const {
  std::map<std::string, std::string> rules;
  auto stored = db_.get_setting(kSideRules);
  if (!stored || !*stored) return rules;
  auto value = fin_core::json::parse(**stored);
  if (!value || !value->is_object()) return rules;
  for (const auto& [stem, side] : value->items())
    if (side.is_string()) rules.emplace(stem, side.get<std::string>());
  return rules;
}

// Writes the whole map over the stored one, so callers start from side_rules() and change that
// copy.
Result<void> App::save_side_rules(const std::map<std::string, std::string>& rules) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  for (const auto& [stem, side] : rules) out[stem] = side;  // std::map: ascending byte order
  return from_store(db_.set_setting(kSideRules, fin_core::json::write(out)));
}

// Sets one line's side and, with remember, keeps the choice for its merchant. The side is parsed
// before the store is touched, so an unknown one changes nothing.
Result<std::uint64_t> App::move_txn_side(std::int64_t id, std::optional<std::string_view> side,
                                         bool remember) {
  auto wanted = business::side_filter(side);
  if (!wanted) return tl::unexpected(wanted.error());
  auto line = db_.get_txn(id);
  if (!line) return fail(std::string(kNoSuchTransaction));
  // Must come before set_txn_side, so that a line in a closed month is refused while still
  // unchanged.
  if (auto open = ensure_open(line->day); !open) return tl::unexpected(open.error());
  if (!db_.set_txn_side(id, *wanted)) return fail(std::string(kNoSuchTransaction));
  std::uint64_t moved = 0;
  if (remember) {
    const std::string stem = fin_ledger::normalize::merchant_stem(line->payee);
    // A payee that boils down to an empty stem names no merchant, so no rule is kept under "".
    if (!stem.empty()) {
      auto rules = side_rules();
      // A move to a given side sets or replaces the merchant's rule; a move with no side removes
      // it.
      if (*wanted)
        rules[stem] = std::string((*wanted)->text());
      else
        rules.erase(stem);
      if (auto saved = save_side_rules(rules); !saved) return tl::unexpected(saved.error());
      // The side rules move no other line until the business books are kept.
      if (auto applied = apply_side_rules(); !applied) return tl::unexpected(applied.error());
    }
  }
  // Runs whether or not the choice was remembered, since the line's own side has changed either
  // way.
  if (auto refunds = mark_refunds(); !refunds) return tl::unexpected(refunds.error());
  return moved;
}

Result<void> App::set_account_side(std::int64_t account_id, std::string_view side) {
  auto parsed = fin_db::sides::Side::parse(side);
  if (!parsed) {
    // Writing the text as JSON puts it in quotes and escapes it, so a"b shows as "a\"b" in the
    // message.
    nlohmann::json quoted = std::string(side);
    return fail("Unknown side " + fin_core::json::write(quoted) + ".");
  }
  // Lines with an entry here have a side of their own and don't follow the account, so they are
  // left out of the closed-month check below.
  auto own = from_store(db_.txn_sides());
  if (!own) return tl::unexpected(own.error());
  auto closed = closed_months();
  if (!closed) return tl::unexpected(closed.error());
  // With no closed month nothing can be refused, and the read of every line is skipped.
  if (!closed->empty()) {
    auto lines = from_store(db_.txns_between(business::far_past(), business::far_future()));
    if (!lines) return tl::unexpected(lines.error());
    // These point into lines, so they are good only inside this block.
    std::vector<const fin_db::ledger::Txn*> followers;
    for (const auto& line : *lines)
      if (line.account_id == account_id && !own->contains(line.id)) followers.push_back(&line);
    // Ordered by day, then id, so the refusal that comes back is for the earliest blocked line,
    // whatever order the store returned.
    std::stable_sort(followers.begin(), followers.end(), [](const auto* a, const auto* b) {
      return a->day != b->day ? a->day < b->day : a->id < b->id;
    });
    // Every follower is checked before the account's side is written; one closed line stops the
    // whole change.
    for (const auto* line : followers)
      if (auto open = ensure_open(line->day); !open) return tl::unexpected(open.error());
  }
  if (auto set = from_store(db_.set_account_side(fin_db::ledger::AccountId{account_id}, *parsed)); !set)
    return set;
  if (auto applied = apply_side_rules(); !applied) return applied;
  if (auto marked = mark_refunds(); !marked) return tl::unexpected(marked.error());
  return {};
}

Result<std::vector<PeriodRow>> App::side_cash_flow(Day first, Day last, std::string_view grain,
                                                   std::optional<fin_db::sides::Side> side) const {
  auto g = grain_of(grain);
  if (!g) return tl::unexpected(g.error());
  auto totals = from_store(db_.side_totals(first, last, *g, side));
  if (!totals) return tl::unexpected(totals.error());
  std::vector<PeriodRow> rows;
  rows.reserve(totals->size());
  for (const auto& t : *totals)
    rows.push_back({t.period, t.income.cents(), t.spending.cents(), t.net.cents(), t.count});
  return rows;
}

Result<std::vector<CategoryRow>> App::side_categories(Day day, std::string_view grain, bool money_in,
                                                      std::optional<fin_db::sides::Side> side) const {
  auto g = grain_of(grain);
  if (!g) return tl::unexpected(g.error());
  // The day only picks the period that contains it, so two days in the same period give the same
  // rows.
  const auto period = fin_core::grain::PeriodKey::containing(*g, day);
  auto totals = from_store(db_.side_category_totals(period, money_in, side));
  if (!totals) return tl::unexpected(totals.error());
  std::vector<CategoryRow> rows;
  rows.reserve(totals->size());
  for (const auto& [name, cents] : *totals) rows.push_back({name, cents.cents()});
  return rows;
}

Result<std::vector<PeriodRow>> App::side_cash_flow_str(std::string_view from, std::string_view to,
                                                       std::string_view grain,
                                                       std::optional<std::string_view> side) const {
  auto first = parse_day(from);
  if (!first) return tl::unexpected(first.error());
  auto last = parse_day(to);
  if (!last) return tl::unexpected(last.error());
  auto wanted = business::side_filter(side);
  if (!wanted) return tl::unexpected(wanted.error());
  // With the business side switched off, the filter is dropped and both sides are counted. The
  // side was still parsed above, so an unknown one is an error either way.
  return side_cash_flow(*first, *last, grain, business_enabled() ? *wanted : std::nullopt);
}

Result<std::vector<CategoryRow>> App::side_categories_str(std::string_view day, std::string_view grain,
                                                          bool income,
                                                          std::optional<std::string_view> side) const {
  auto d = parse_day(day);
  if (!d) return tl::unexpected(d.error());
  auto wanted = business::side_filter(side);
  if (!wanted) return tl::unexpected(wanted.error());
  // The same rule as in side_cash_flow_str: a side narrows the rows only while business is on.
  return side_categories(*d, grain, income, business_enabled() ? *wanted : std::nullopt);
}

}  // namespace fin_app

namespace fin_app {

// Succeeds without changing a line. Both movers call it after their own writes and before
// mark_refunds, and stop if it fails.
Result<void> App::apply_side_rules() {
  return {};
}

}  // namespace fin_app
