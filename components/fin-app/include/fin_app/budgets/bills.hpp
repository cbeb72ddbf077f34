// fin_app/budgets/bills.hpp: scanned bills matched to the payments that settled them, and the
// user's own names for the companies of scanned bills.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::bills {

inline constexpr std::string_view kBillerNamesSetting = "biller_names";

// The biller's name as the bill reader found it, in lower case, to the user's name for it.
using BillerNames = std::map<std::string, std::string>;

// A ledger line in short.
struct TxnRef {
  std::int64_t id = 0;
  std::string day;  // "%Y-%m-%d"
  std::string payee;
  std::int64_t cents = 0;
  bool operator==(const TxnRef&) const = default;
};

struct ScannedBill {
  std::int64_t document_id = 0;
  std::string name;  // the stored file name
  std::string kind;  // "Bill" or "Credit card statement"
  std::string biller;
  std::string service;
  std::optional<std::string> statement_date;
  std::optional<std::string> due_date;
  std::optional<std::int64_t> amount_due;
  std::optional<std::int64_t> minimum_due;
  std::optional<std::string> last4;
  std::string status;  // "paid", "suggested", "overdue" or "due"
  std::optional<TxnRef> paid;
  std::vector<TxnRef> candidates;
  bool operator==(const ScannedBill&) const = default;
};

struct BillReport {
  std::uint64_t auto_linked = 0;
  std::vector<ScannedBill> bills;  // by document id
  bool operator==(const BillReport&) const = default;
};

fin_core::json::OrderedJson to_json(const TxnRef& ref);  // {"id","day","payee","cents"}
fin_core::json::OrderedJson to_json(const ScannedBill& bill);
fin_core::json::OrderedJson to_json(const BillReport& report);  // {"autoLinked","bills"}

// Reads every bill and card statement, links each bill with one sure payment and lists the
// candidates of the others. Writes only links.
Result<BillReport> match_bills(App& app);

// Gives the company of the document's bill the tidied name (1 to 60 characters) on every bill
// of that company, renaming their stored documents and library files; the number renamed.
// A library file that can't be moved stays where it is, unread when it is the store itself, and
// the rename goes on. Unreadable saved names are not written over: "saved biller names are
// unreadable: ...".
Result<std::uint64_t> rename_biller(App& app, std::int64_t document_id, std::string_view name);

// For tests: `hook` runs after a bill's library file is copied under its new name and before
// the old one is removed; an empty function turns it off. Not for use outside tests.
void on_bill_copied_for_tests(std::function<void()> hook);

// The document's one link to a payment line, made or removed.
Result<void> link_bill(App& app, std::int64_t document_id, std::int64_t txn_id);
Result<void> unlink_bill(App& app, std::int64_t document_id);

}  // namespace fin_app::bills

namespace fin_app {
class App;
}

namespace fin_app::bills {

// Empty when the setting is absent or does not read as an object of texts.
Result<bills::BillerNames> biller_names(const App& app);

}  // namespace fin_app::bills
