// fin_db/bank.hpp: feed changes from linked bank accounts as the store takes them, and the bank
// keys of feed lines.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <span>
#include <vector>
#include "fin_db/ledger.hpp"

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::bank {

// One added or modified transaction of the feed. The caller has mapped the aggregator's account
// to `account_id` and the amount to the store's sign (negative is money out).
struct BankTxn {
  std::string external_id;  // the aggregator's transaction id
  std::string item_id;      // the bank connection it came through; may be empty
  ledger::AccountId account_id;
  ledger::Day day{};
  std::int64_t cents = 0;
  std::string payee;
  std::string memo;
  std::optional<std::string> category;  // files a new line under this name
  bool pending = false;
  std::optional<std::string> pending_external_id;  // on a posted one: the pending one it replaces
  bool operator==(const BankTxn&) const = default;
};

// What one page of changes did. A change already merged by reconciliation counts nowhere.
struct Applied {
  std::uint64_t added = 0;    // new lines
  std::uint64_t updated = 0;  // lines changed in place, relinked, or taken over from hand entry
  std::uint64_t removed = 0;  // lines deleted for removed ids
  bool operator==(const Applied&) const = default;
};

// "bank|<item>|<external id>"; "bank|<external id>" when the item is empty (the older form).
std::string bank_key(std::string_view item_id, std::string_view external_id);

// The local account the aggregator's account is linked to.
[[nodiscard]] tl::expected<std::optional<ledger::AccountId>, DbError> bank_account(
    const Db& db, std::string_view bank_account_id);
// Links (or moves) the aggregator's account to that item and local account.
[[nodiscard]] tl::expected<void, DbError> link_bank_account(Db& db,
                                                            std::string_view bank_account_id,
                                                            std::string_view item_id,
                                                            ledger::AccountId account);
// The distinct local accounts linked through the item, ascending.
[[nodiscard]] tl::expected<std::vector<ledger::AccountId>, DbError> bank_item_accounts(
    const Db& db, std::string_view item_id);
// Gives older "bank|<id>" keys their item where the account is linked to exactly one item; the
// number of lines rewritten.
[[nodiscard]] tl::expected<std::uint64_t, DbError> tag_bank_lines(Db& db);
// Deletes the item's feed lines (hand-entered lines it took over included) and its links; the
// number of lines deleted. Lines that absorbed feed lines stay.
[[nodiscard]] tl::expected<std::uint64_t, DbError> unlink_bank_item(Db& db,
                                                                    std::string_view item_id);
// Applies one page of feed changes (added and modified alike) and removed ids. All or nothing.
[[nodiscard]] tl::expected<bank::Applied, DbError> apply_bank_changes(
    Db& db, std::span<const bank::BankTxn> changes, std::span<const std::string> removed);
// Merges the account's feed lines into the statement or hand-entered lines for the same
// payments; the number of pairs merged. All or nothing.
[[nodiscard]] tl::expected<std::uint64_t, DbError> reconcile_bank(Db& db,
                                                                  ledger::AccountId account);

}  // namespace fin_db::bank
