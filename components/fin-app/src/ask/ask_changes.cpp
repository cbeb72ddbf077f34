// ask_changes.cpp: see ask_changes.hpp.
#include "fin_app/ask/ask_changes.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "fin_app/ai/ai.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/books/split_rules.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/budgets/budget_fill.hpp"
#include "fin_core/day.hpp"
#include "fin_core/text.hpp"
#include "fin_ledger/normalize.hpp"

namespace fin_app::ask_changes {

namespace {

namespace p = fin_app::proposals;
using transactions::TxnRow;

// Matching is by substring on the lower-cased question, so each entry also catches longer words:
// "tidy" finds "tidying". asks_for_changes needs one hit here and one in kTopics, so "suggest a
// film" is not taken as a request for changes.
constexpr std::string_view kRequests[] = {"tidy",     "clean up",  "cleanup",   "organize",
                                          "organise", "sort out",  "fix my",    "suggest",
                                          "propose",  "set up my", "improve my"};
// "categor" is cut short so that category, categories and categorize all match. "transaction" is
// only a topic: ask_for_changes has no branch for it, so a question that names nothing else gets
// every kind of change.
constexpr std::string_view kTopics[] = {"categor", "rule", "budget", "split", "transaction"};
constexpr std::uint32_t kBudgetMonths = 6;
// A category needs spending in at least this many of the kBudgetMonths months before a budget is
// proposed, so one or two unusual months do not create one.
constexpr std::uint64_t kMonthsWithSpending = 3;

bool holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The 500 newest lines since 2000, categorised or not.
Result<std::vector<TxnRow>> recent_lines(const App& app) {
  // The parsed date is a valid literal, so the result can be dereferenced unchecked. Both callers
  // below rely on the newest line coming first.
  return transactions::list(app, *fin_core::day::parse_day("2000-01-01"), app.today(), false);
}

bool is_transfer(const std::optional<std::string>& category) {
  return category && *category == categories::kTransfer;
}

// Merchants whose recent lines all share one category that the rules would not give them.
void rule_changes(const App& app, const std::vector<TxnRow>& lines,
                  std::vector<p::ProposedChange>& out) {
  // The groups hold pointers into `lines`, which must stay unchanged while they are in use. Rows
  // keep their order within a group, so front() is the merchant's newest line.
  std::map<std::string, std::vector<const TxnRow*>> groups;
  for (const auto& row : lines)
    if (row.category && row.splits.empty())
      groups[fin_ledger::normalize::merchant_key(row.payee)].push_back(&row);
  for (const auto& [key, rows] : groups) {
    // One line is too little to show a habit, and lines without a usable merchant key would
    // otherwise be lumped together as one merchant.
    if (key.empty() || rows.size() < 2) continue;
    const TxnRow& newest = *rows.front();
    if (is_transfer(newest.category)) continue;
    // A single differing category drops the merchant: four Groceries lines and one Dining line
    // propose nothing.
    if (std::any_of(rows.begin(), rows.end(),
                    [&](const TxnRow* r) { return r->category != newest.category; }))
      continue;
    // When the rules already give the newest line this category, a new rule would add nothing.
    if (app.rules().categorize(newest.payee, newest.amount_cents) == newest.category) continue;
    out.push_back(p::RuleChange{newest.id, *newest.category});
  }
}

// Unsplit lines of a merchant whose newest split line gives the shares.
void split_changes(const App& app, const std::vector<TxnRow>& lines,
                   std::vector<p::ProposedChange>& out) {
  // Works in two passes: the first learns shares per merchant from lines that are already split,
  // the second offers those shares to the merchant's unsplit lines.
  const auto remembered = split_rules::list(app);
  std::map<std::string, std::vector<split_rules::SplitShare>> learned;
  for (const auto& row : lines) {
    // The amount is a divisor below, so zero must be skipped. Two parts or more also guarantee
    // that shares.back() exists.
    if (row.splits.size() < 2 || row.amount_cents == 0) continue;
    const auto key = fin_ledger::normalize::merchant_key(row.payee);
    // Lines run newest first, so the first split seen for a merchant wins and older ones are
    // ignored.
    if (key.empty() || learned.contains(key)) continue;
    // A stored split rule applies when its key occurs anywhere in the merchant key, and such
    // merchants need no proposal.
    if (std::any_of(remembered.begin(), remembered.end(),
                    [&](const auto& rule) { return holds(key, rule.first); }))
      continue;
    std::vector<split_rules::SplitShare> shares;
    std::int64_t sum = 0;
    for (const auto& part : row.splits) {
      // The product is taken in 128 bits so a large amount cannot overflow. A part with the same
      // sign as the line gives a positive share, so spending and income work alike.
      const auto bp = static_cast<std::int64_t>(static_cast<__int128>(part.cents) *
                                                split_rules::kWhole / row.amount_cents);
      shares.push_back({part.category, bp, part.side});
      sum += bp;
    }
    // Division truncates, so the shares may not add up to the whole, and the last one takes the
    // difference. With a whole of 10,000, a 3-cent line split 1, 1, 1 gives 3,333 each, and the
    // last becomes 3,334.
    shares.back().basis_points += split_rules::kWhole - sum;
    learned.emplace(key, std::move(shares));
  }
  for (const auto& row : lines) {
    if (!row.splits.empty() || is_transfer(row.category)) continue;
    const auto found = learned.find(fin_ledger::normalize::merchant_key(row.payee));
    if (found == learned.end()) continue;
    const auto parts = split_rules::parts_for(row.amount_cents, found->second);
    // Shares that cannot be turned into parts for this amount skip the line and leave the rest of
    // the batch alone.
    if (!parts) continue;
    p::SplitChange change{row.id, {}};
    for (const auto& part : *parts)
      change.parts.push_back({part.category, part.basis_points, part.side});
    out.push_back(std::move(change));
  }
}

void category_changes(const App& app, std::vector<p::ProposedChange>& out) {
  auto suggested = ai::suggest_categories(app);
  if (!suggested) return;  // no model, or it failed: the batch goes on without
  for (const auto& s : *suggested) out.push_back(p::CategoryChange{s.id, s.category, false});
}

Result<void> budget_changes(const App& app, std::vector<p::ProposedChange>& out) {
  // Unlike the category suggestions, a failure here is passed up and ends the whole request.
  MARLOW_ASSIGN_OR_RETURN(auto fill,
                          budget_fill::budget_fill(app, fin_core::day::format_day(app.today()),
                                                   kBudgetMonths, std::nullopt));
  for (const auto& row : fill.rows)
    if (!row.current && row.average >= 1 && row.months_with_spending >= kMonthsWithSpending)
      out.push_back(p::BudgetChange{row.category, row.average});
  return {};
}

// "ask-{YYYYMMDD}-{count}", then "-2", "-3", ... past the ids stored proposals carry.
std::string batch_id(const App& app, const std::vector<p::Proposal>& stored) {
  const auto ymd = std::chrono::year_month_day(app.today());
  const std::string base = fmt::format("ask-{:04}{:02}{:02}-{}", static_cast<int>(ymd.year()),
                                       static_cast<unsigned>(ymd.month()),
                                       static_cast<unsigned>(ymd.day()), stored.size());
  // The views point into `stored`, which outlives this set.
  std::set<std::string_view> taken;
  for (const auto& p : stored)
    if (p.batch) taken.insert(*p.batch);
  std::string id = base;
  // If "ask-20300105-7" is taken, the next tries are "ask-20300105-7-2" and then
  // "ask-20300105-7-3".
  for (int n = 2; taken.contains(id); ++n) id = fmt::format("{}-{}", base, n);
  return id;
}

}  // namespace

fin_core::json::OrderedJson to_json(const ChangeBatch& batch) {
  fin_core::json::OrderedJson list = fin_core::json::OrderedJson::array();
  // The loop variable is also called p, but a name before :: is never looked up as a variable, so
  // p::to_json still means the namespace.
  for (const auto& p : batch.proposals) list.push_back(p::to_json(p));
  return {{"id", batch.id}, {"intro", batch.intro}, {"proposals", std::move(list)}};
}

fin_core::json::OrderedJson to_json(const BatchOutcome& outcome) {
  return {
      {"approved", outcome.approved}, {"declined", outcome.declined}, {"failed", outcome.failed}};
}

bool asks_for_changes(std::string_view question) {
  const std::string lower = fin_core::text::to_lower(question);
  const auto in = [&](std::string_view part) { return holds(lower, part); };
  return std::any_of(std::begin(kRequests), std::end(kRequests), in) &&
         std::any_of(std::begin(kTopics), std::end(kTopics), in);
}

Result<std::optional<ChangeBatch>> ask_for_changes(App& app, std::string_view question) {
  const std::string lower = fin_core::text::to_lower(question);
  const bool categories = holds(lower, "categor");
  const bool rules = holds(lower, "rule");
  const bool budgets = holds(lower, "budget");
  const bool splits = holds(lower, "split");
  // True when the question names no particular kind, as in "clean up my transactions". All four
  // sources then run.
  const bool everything = !categories && !rules && !budgets && !splits;

  // Pending proposals of earlier batches are declined before the search starts, so they are closed
  // even when this question finds nothing. Proposals without a batch id are left alone.
  MARLOW_ASSIGN_OR_RETURN(auto earlier, p::proposals(app));
  for (const auto& old : earlier)
    if (old.status == p::Status::Pending && old.batch)
      MARLOW_TRY(p::decide(app, old.id, p::Status::Declined, std::nullopt));

  std::vector<p::ProposedChange> changes;
  if (everything || rules || categories || splits) {
    MARLOW_ASSIGN_OR_RETURN(auto lines, recent_lines(app));
    // A question about categories also gets rule proposals, while one about rules alone does not
    // call the model.
    if (everything || rules || categories) rule_changes(app, lines, changes);
    if (everything || splits) split_changes(app, lines, changes);
  }
  if (everything || categories) category_changes(app, changes);
  if (everything || budgets) MARLOW_TRY(budget_changes(app, changes));
  // The cut takes from the end, so the order of the calls above is the priority: rules, splits,
  // categories, then budgets.
  if (changes.size() > kMaxChanges) changes.resize(kMaxChanges);
  if (changes.empty()) return std::nullopt;

  // Read again because batch_id needs the current count and the ids in use.
  MARLOW_ASSIGN_OR_RETURN(auto stored, p::proposals(app));
  ChangeBatch batch{batch_id(app, stored), "", {}};
  // A change that cannot be stored is left out, and the intro counts just the stored ones.
  for (auto& change : changes)
    if (auto one = p::store_proposal(app, std::move(change), kReason, batch.id))
      batch.proposals.push_back(std::move(*one));
  if (batch.proposals.empty()) return std::nullopt;
  const auto n = batch.proposals.size();
  batch.intro =
      fmt::format("I found {} change{} you might want. Nothing changes until you approve.", n,
                  n == 1 ? "" : "s");
  return batch;
}

Result<BatchOutcome> decide_batch(App& app, std::string_view batch,
                                  std::span<const std::string> approve) {
  MARLOW_ASSIGN_OR_RETURN(auto all, p::proposals(app));
  // Only pending proposals of this batch are gathered, so ids in `approve` from elsewhere have no
  // effect. A proposal without a batch id never equals `batch`.
  std::vector<p::Proposal> open;
  for (auto it = all.rbegin(); it != all.rend(); ++it)  // oldest first
    if (it->status == p::Status::Pending && it->batch == batch) open.push_back(std::move(*it));
  if (open.empty()) return fail("Those suggestions were already decided.");
  BatchOutcome outcome;
  for (const auto& one : open) {
    if (std::find(approve.begin(), approve.end(), one.id) != approve.end()) {
      // A failed approval is recorded with its summary and reason, and the loop goes on. It counts
      // as neither approved nor declined.
      if (auto done = p::approve_proposal(app, one.id))
        ++outcome.approved;
      else
        outcome.failed.push_back(fmt::format("{}: {}", one.summary, done.error().text()));
    } else {
      // Leaving an id out of `approve` means declining it, so an empty list declines the whole
      // batch.
      MARLOW_TRY(p::decide(app, one.id, p::Status::Declined, std::nullopt));
      ++outcome.declined;
    }
  }
  return outcome;
}

}  // namespace fin_app::ask_changes
