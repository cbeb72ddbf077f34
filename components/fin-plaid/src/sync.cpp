// sync.cpp: paging through the change feed, and mapping its lines and accounts to the ledger's.
#include "fin_plaid/sync.hpp"

#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "fin_core/money.hpp"
#include "fin_core/text.hpp"

namespace fin_plaid {

namespace {

// Restarts after the first pass, so the feed is tried four times at most before the mutation error
// goes to the caller.
constexpr int kRestarts = 3;

// A missing text matches nothing, so an account without a subtype gets the general kind of its
// type. The comparison is exact, case included.
bool one_of(const std::optional<std::string>& text, std::initializer_list<std::string_view> set) {
  if (!text) return false;
  for (const std::string_view s : set) {
    if (*text == s) return true;
  }
  return false;
}

}  // namespace

// The type decides first, and the subtype only splits two of them: investment with "ira" is
// retirement, depository with "cd" is savings, depository with no subtype is checking.
std::string PlaidAccount::marlow_kind() const {
  if (type == "loan") return "loan";
  if (type == "credit") return "credit";
  if (type == "investment") {
    return one_of(subtype, {"401k", "403b", "roth", "roth 401k", "ira", "529"}) ? "retirement"
                                                                                : "investment";
  }
  if (type == "depository") {
    return one_of(subtype, {"savings", "money market", "cd", "hsa"}) ? "savings" : "checking";
  }
  return "other";
}

// Rounds to whole cents and turns the sign round: 5.00 in the feed becomes -500. NaN gives 0, and
// amounts out of range are clamped.
std::int64_t ledger_cents(double dollars) {
  const double product = dollars * 100.0;
  if (std::isnan(product)) return 0;
  // 2^63 is exact in a double; every double below it in size rounds to a value in range.
  constexpr double kLimit = 9223372036854775808.0;
  std::int64_t rounded = 0;
  // The bounds are tested before the cast, since casting a double outside the int64 range is
  // undefined.
  if (product >= kLimit) {
    rounded = std::numeric_limits<std::int64_t>::max();
  } else if (product <= -kLimit) {
    rounded = std::numeric_limits<std::int64_t>::min();
  } else {
    rounded = static_cast<std::int64_t>(std::round(product));
  }
  // The smallest int64 has no positive counterpart, so negating it would overflow; the largest
  // value is the nearest answer.
  if (rounded == std::numeric_limits<std::int64_t>::min()) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return -rounded;
}

Mapped map_txn(const PlaidTxn& txn) {
  Mapped out;
  out.transaction_id = txn.transaction_id;
  out.account_id = txn.account_id;
  using fin_core::text::plain_text;
  using fin_core::text::trim;
  const std::string description = trim(plain_text(txn.name));
  std::string merchant = txn.merchant_name ? trim(plain_text(*txn.merchant_name)) : "";
  // A merchant name that is blank after trimming counts as missing. With name "SHOP 12" and
  // merchant "Shop" the payee is "Shop" and the memo "SHOP 12"; without a merchant the payee is
  // "SHOP 12" and the memo is left alone.
  out.payee = merchant.empty() ? description : std::move(merchant);
  if (description != out.payee) out.memo = description;
  out.pending_transaction_id = txn.pending_transaction_id;
  if (txn.personal_finance_category) out.category = txn.personal_finance_category->primary;
  out.cents = ledger_cents(txn.amount);
  out.day = txn.date;
  out.pending = txn.pending;
  return out;
}

tl::expected<Synced, PlaidError> sync_all(PlaidApi& api, const std::optional<std::string>& cursor) {
  // Counted outside the restart loop, so the page limit covers all the tries together.
  std::size_t pages = 0;
  for (int restarts = 0;; ++restarts) {
    // Every try starts with empty results and the caller's cursor; keeping lines from an abandoned
    // try would list them twice.
    Synced out;
    std::set<std::string> seen;
    std::optional<std::string> request = cursor;
    bool restart = false;
    for (;;) {
      if (++pages > kMaxPages) {
        return tl::unexpected(PlaidError::unexpected(
            fmt::format("more than {} pages of changes in one sync", kMaxPages)));
      }
      auto page = api.sync(request);
      if (!page) {
        if (page.error().kind() == PlaidError::Kind::MutationDuringPagination &&
            restarts < kRestarts) {
          restart = true;
          break;
        }
        return tl::unexpected(std::move(page.error()));
      }
      // Checked before the page is added, so `out` does not grow past the limit. The count starts
      // afresh with each try, unlike the pages.
      if (out.added.size() + out.modified.size() + out.removed.size() + page->added.size() +
              page->modified.size() + page->removed.size() >
          kMaxLines) {
        return tl::unexpected(PlaidError::unexpected(
            fmt::format("more than {} changed lines in one sync", kMaxLines)));
      }
      for (const auto& [from, to] :
           {std::pair{&page->added, &out.added}, std::pair{&page->modified, &out.modified}}) {
        for (const PlaidTxn& t : *from) {
          Mapped m = map_txn(t);
          // Refused whole, as a statement with such a line is: nothing of it reaches the books.
          if (!fin_core::money::within_line_limit(m.cents)) {
            return tl::unexpected(PlaidError::unexpected(fmt::format(
                "transaction {} has an amount too large for the books", m.transaction_id)));
          }
          to->push_back(std::move(m));
        }
      }
      for (RemovedTxn& r : page->removed) out.removed.push_back(std::move(r.transaction_id));
      for (PlaidAccount& a : page->accounts) {
        // The first report of an account wins, and later pages that repeat it add nothing.
        if (seen.insert(a.account_id).second) out.accounts.push_back(std::move(a));
      }
      // Copied, because the same string may be moved into the next request below. After the last
      // page this is the cursor the caller gets.
      out.cursor = page->next_cursor;
      if (!page->has_more) break;
      request = std::move(page->next_cursor);
    }
    if (!restart) return out;
  }
}

}  // namespace fin_plaid
