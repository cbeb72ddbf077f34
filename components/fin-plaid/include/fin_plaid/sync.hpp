// fin_plaid/sync.hpp: the aggregator's feed of transaction changes, as its pages read, and the
// loop that pulls every page since a saved cursor into ledger form. Touches no store, setting or
// secret: saving the cursor and applying the lines are the application's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_plaid/plaid_error.hpp"

namespace fin_plaid {

struct PlaidCategory {
  std::string primary;
  std::string detailed;  // read, not used
  bool operator==(const PlaidCategory&) const = default;
};

// One transaction as the aggregator reports it.
struct PlaidTxn {
  std::string transaction_id;
  std::string account_id;
  fin_core::day::Day date{};
  double amount = 0;  // dollars, positive for money leaving the account
  std::string name;   // the bank's description
  std::optional<std::string> merchant_name;
  bool pending = false;
  std::optional<std::string>
      pending_transaction_id;  // on a posted line: the pending one it replaces
  std::optional<PlaidCategory> personal_finance_category;
  bool operator==(const PlaidTxn&) const = default;
};

struct PlaidAccount {
  std::string account_id;
  std::string name;
  std::optional<std::string> mask;  // the last digits of the account number
  std::string type;
  std::optional<std::string> subtype;

  // The ledger's account kind: "checking", "savings", "credit", "loan", "investment",
  // "retirement" or "other". Texts compare exactly, case included.
  std::string marlow_kind() const;
  bool operator==(const PlaidAccount&) const = default;
};

struct RemovedTxn {
  std::string transaction_id;
  bool operator==(const RemovedTxn&) const = default;
};

// One page of changes, the reply of "/transactions/sync".
struct SyncPage {
  std::vector<PlaidAccount> accounts;
  std::vector<PlaidTxn> added;
  std::vector<PlaidTxn> modified;
  std::vector<RemovedTxn> removed;
  std::string next_cursor;
  bool has_more = false;
  bool operator==(const SyncPage&) const = default;
};

// One transaction in ledger terms.
struct Mapped {
  std::string transaction_id;
  std::string account_id;
  std::string payee;
  std::string memo;  // the bank's description when it differs from the payee, else empty
  std::optional<std::string> pending_transaction_id;
  std::optional<std::string> category;  // the aggregator's primary category
  std::int64_t cents = 0;               // negative is money out
  fin_core::day::Day day{};
  bool pending = false;
  bool operator==(const Mapped&) const = default;
};

// Every change since the caller's cursor, in page order.
struct Synced {
  std::vector<Mapped> added;
  std::vector<Mapped> modified;
  std::vector<std::string> removed;    // transaction ids
  std::vector<PlaidAccount> accounts;  // once per account id, as first reported
  std::string cursor;                  // the last page's next cursor: the position to save
  bool operator==(const Synced&) const = default;
};

// A source of pages for one linked item.
class PlaidApi {
 public:
  virtual ~PlaidApi() = default;
  // One "/transactions/sync" request from `cursor`; none asks from the beginning.
  [[nodiscard]] virtual tl::expected<SyncPage, PlaidError> sync(
      const std::optional<std::string>& cursor) = 0;
};

// One sync takes at most this many pages, over all its passes, and this many lines (added,
// modified and removed) in a pass: far beyond what a bank sends for years of an account, so a
// feed that never ends costs neither the program's time nor its memory.
inline constexpr std::size_t kMaxPages = 1'000;
inline constexpr std::size_t kMaxLines = 200'000;

// Pages through the feed from `cursor` until a page says no more follow. A change during paging
// starts again from `cursor` with nothing kept, at most 3 times; any other error ends it at once
// and nothing received is kept. So does a feed past the caps above, and a line whose amount is
// beyond what one line of the books may hold (`Unexpected` for both).
[[nodiscard]] tl::expected<Synced, PlaidError> sync_all(PlaidApi& api,
                                                        const std::optional<std::string>& cursor);

// The payee and memo made plain as a statement's are (fin_core::text::plain_text).
Mapped map_txn(const PlaidTxn& txn);

// Dollars to ledger cents: times 100 in double precision, rounded half away from zero, the sign
// reversed. Out-of-range products saturate at the ends of the 64-bit range; not-a-number is 0.
std::int64_t ledger_cents(double dollars);

}  // namespace fin_plaid
