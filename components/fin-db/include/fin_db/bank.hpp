// fin_db/bank.hpp: feed changes from linked bank accounts as the store takes them, and the bank
// keys of feed lines.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fin_db/ledger.hpp"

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

}  // namespace fin_db::bank
