// account_match.cpp: finding a statement's account among the books' accounts.
#include "fin_app/import/account_match.hpp"

#include <map>
#include <utility>
#include <vector>

#include "fin_app/app.hpp"
#include "fin_core/text.hpp"
#include "fin_db/listing.hpp"

namespace fin_app::account_match {

namespace {

// Picks the existing account a statement belongs to, or none when the evidence is not clear. The
// lines already held in the books are tried first, then the last digits, the account name and the
// institution, each as text within an account's name. Every step wants a single winner, and a step
// without one passes to the next.
constexpr std::uint64_t kEnoughLines = 5;

using Names = std::map<std::int64_t, std::string>;

// The name of the only account `matches` accepts.
template <class Matches>
std::optional<std::string> only(const Names& names, Matches matches) {
  const std::string* found = nullptr;
  for (const auto& [id, name] : names) {
    if (!matches(name)) continue;
    if (found) return std::nullopt;
    found = &name;
  }
  return found ? std::optional<std::string>(*found) : std::nullopt;
}

std::optional<std::string> only_containing(const Names& names, std::string_view part) {
  const std::string lower = fin_core::text::to_lower(fin_core::text::trim(part));
  // An empty text is found in every name, so a household with one account would match any
  // statement.
  if (lower.empty()) return std::nullopt;
  return only(names, [&](const std::string& name) {
    return fin_core::text::to_lower(name).find(lower) != std::string::npos;
  });
}

std::optional<std::string> holding(const App& app, const Names& names,
                                   std::span<const fin_ingest::ParsedTxn> lines) {
  if (lines.empty()) return std::nullopt;
  std::vector<std::pair<fin_core::day::Day, std::int64_t>> keys;
  keys.reserve(lines.size());
  for (const auto& line : lines) keys.emplace_back(line.day, line.cents.cents());
  auto held = fin_db::listing::accounts_holding(app.db(), keys);
  if (!held) return std::nullopt;
  std::optional<std::int64_t> best;
  std::uint64_t most = 0;
  bool tied = false;
  for (const auto& [id, count] : *held) {
    // An account missing from the names can neither win nor cause a tie.
    if (!names.contains(id)) continue;
    if (count > most) {
      best = id;
      most = count;
      // A higher count clears an earlier tie: counts of 3, 3 and 5 give the third account.
      tied = false;
    } else if (count == most) {
      tied = true;
    }
  }
  if (!best || tied) return std::nullopt;
  if (most * 2 < lines.size() && most < kEnoughLines) return std::nullopt;
  return names.at(*best);
}

// A failed read becomes an empty list, so the callers find no match instead of an error.
Names open_accounts(const App& app) {
  auto names = fin_db::listing::account_names(app.db());
  return names ? std::move(*names) : Names{};
}

}  // namespace

std::optional<std::string> holding_account(const App& app,
                                           std::span<const fin_ingest::ParsedTxn> lines) {
  return holding(app, open_accounts(app), lines);
}

std::optional<std::string> existing_account(const App& app, const StatementAccount& statement,
                                            std::span<const fin_ingest::ParsedTxn> lines) {
  const Names names = open_accounts(app);
  if (auto held = holding(app, names, lines)) return held;
  // Digits that fit two accounts don't end the search; the account name may still settle it.
  if (statement.last4)
    if (auto one = only_containing(names, *statement.last4)) return one;
  if (auto one = only_containing(names, statement.account)) return one;
  return only_containing(names, statement.institution);
}

}  // namespace fin_app::account_match
