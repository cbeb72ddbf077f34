// recap_moves.cpp: the saving moves' rules and sentences.
#include "reports/recap_moves.hpp"

#include <algorithm>
#include <array>
#include <map>

#include <fmt/format.h>

#include "fin_app/budgets/recurring.hpp"
#include "fin_app/reports/recap.hpp"
#include "fin_core/day.hpp"
#include "fin_core/text.hpp"
#include "wide_sum.hpp"

namespace fin_app::recap::moves {

// Sums the money-out lines whose payee or memo contains one of the words below. No match gives an
// empty optional, and a figure beyond 64 bits gives an error.
Result<std::optional<SavingMove>> fees(const std::vector<fin_db::ledger::Txn>& lines) {
  static constexpr std::array<std::string_view, 8> kWords = {
      "overdraft",   "late fee",        "late charge", "atm fee",
      "service fee", "maintenance fee", "monthly fee", "nsf"};
  __int128 sum = 0;
  for (const auto& l : lines) {
    if (l.cents.cents() >= 0 || (l.category && *l.category == "Transfer")) continue;
    // Lower-cased because the words are stored in lower case and compared byte by byte; the space
    // keeps the end of the payee from running into the memo.
    const std::string text = fin_core::text::ascii_lower(l.payee + " " + l.memo);
    if (std::any_of(kWords.begin(), kWords.end(),
                    [&](std::string_view w) { return text.find(w) != std::string::npos; }))
      sum -= l.cents.cents();
  }
  if (sum <= 0) return std::optional<SavingMove>();
  auto total = wide_sum::narrow(sum);
  // Multiplied before dividing, so at most a fraction of a cent is lost: 4500 cents in 90 days
  // become 4500 * 365 / 90 = 18250 a year.
  auto yearly = wide_sum::narrow(sum * 365 / 90);
  if (!total || !yearly) return fail(wide_sum::kTooLarge);
  return SavingMove{
      "fees",
      fmt::format("You paid {} in bank fees in the last 90 days. A fee-free account or overdraft "
                  "alerts could stop them.",
                  dollars(*total)),
      *yearly, "Transactions"};
}

Result<std::vector<SavingMove>> price_rises(const std::vector<fin_db::ledger::Txn>& lines,
                                            const std::vector<recurring::Recurring>& repeating) {
  // The keys point into the payees of `lines`, which therefore have to stay unchanged while the
  // map is in use.
  std::map<std::string_view, std::vector<std::pair<std::string, std::int64_t>>> by_payee;
  for (const auto& l : lines)
    if (l.cents.cents() < 0)
      by_payee[l.payee].emplace_back(
          fin_core::day::format_day(l.day),
          fin_core::money::held(-static_cast<__int128>(l.cents.cents())));
  std::vector<SavingMove> out;
  for (const auto& r : repeating) {
    const bool monthly = r.cadence.name == "monthly";
    if (r.typical >= 0 || (!monthly && r.cadence.name != "yearly")) continue;
    const auto found = by_payee.find(r.payee);
    if (found == by_payee.end() || found->second.size() < 3) continue;
    auto charges = found->second;
    // Pairs compare by day text and then by amount, so of two charges on the last day the larger
    // one counts as the latest price.
    std::sort(charges.begin(), charges.end());
    const std::int64_t first = charges.front().second;
    const std::int64_t last = charges.back().second;
    const __int128 rise = __int128(last) - first;
    // Both limits must be met. From 999 to 1099 the rise is 100 and 1000 >= 999, so it counts;
    // from 2000 to 2150 it is 1500 < 2000 and is skipped.
    if (rise < 100 || 10 * rise < first) continue;
    // A monthly rise is paid twelve times a year, a yearly one once: 999 to 1199 a month gives 200
    // * 12 = 2400.
    MARLOW_ASSIGN_OR_RETURN(auto yearly, wide_sum::narrow(monthly ? rise * 12 : rise));
    out.push_back(SavingMove{
        "price_rise",
        fmt::format("{} went up from {} to {}. Worth checking for a cheaper plan or cancelling.",
                    r.payee, dollars(first), dollars(last)),
        yearly, "Transactions"});
  }
  return out;
}

std::string rate_text(std::int64_t bp) {
  const std::int64_t whole = bp / 100;
  const std::int64_t part = bp % 100;
  if (part == 0) return fmt::format("{}", whole);
  if (part % 10 == 0) return fmt::format("{}.{}", whole, part / 10);
  // Padded to two digits, so 1005 reads "10.05" and can't be taken for the 10.5 of 1050.
  return fmt::format("{}.{:02}", whole, part);
}

Result<std::optional<SavingMove>> debt_against_cash(std::int64_t extra,
                                                    const std::vector<Debt>& debts) {
  const Debt* pick = nullptr;
  // With `>=`, the later of two debts at the same rate wins.
  for (const Debt& d : debts)
    if (d.apr_bp >= 1000 && d.has_terms && d.balance_cents > 0 &&
        (!pick || d.apr_bp >= pick->apr_bp))
      pick = &d;
  if (!pick || extra <= 0) return std::optional<SavingMove>();
  // Never more than is owed, so cash beyond the balance earns no saving in the figure.
  const std::int64_t pay = std::min(extra, pick->balance_cents);
  // One year's simple interest on the part paid: 200000 cents at 2499 basis points give 49980.
  MARLOW_ASSIGN_OR_RETURN(auto yearly, wide_sum::narrow(__int128(pay) * pick->apr_bp / 10000));
  return SavingMove{
      "debt_vs_cash",
      fmt::format("{} charges {}% while {} sits in cash beyond a month of spending. Paying {} off "
                  "saves interest.",
                  pick->name, rate_text(pick->apr_bp), dollars(extra), dollars(pay)),
      yearly, "Overview"};
}

// Checks nothing itself: the caller decides that the match is unclaimed and passes it as a yearly
// amount, which is used unscaled.
SavingMove employer_match(std::string_view label, std::int64_t match_cents) {
  return SavingMove{
      "employer_match",
      fmt::format(
          "{} offers a {} a year match, but nothing goes into the 401(k). Saving enough to get "
          "the match is free money.",
          label, dollars(match_cents)),
      match_cents, "Retirement"};
}

}  // namespace fin_app::recap::moves
