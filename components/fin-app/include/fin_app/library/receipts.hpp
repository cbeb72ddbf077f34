// fin_app/library/receipts.hpp: receipts in the vault matched to the spending lines they belong to:
// one sure line is linked, up to five are proposed, and a second copy of a linked receipt is
// marked.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/budgets/bills.hpp"
#include "fin_core/json.hpp"
#include "fin_db/ledger.hpp"

namespace fin_app {
class App;
}

namespace fin_app::receipts {

// A line in short, as the bills show it too.
using TxnRef = bills::TxnRef;

struct ReceiptItem {
  std::int64_t document_id = 0;
  std::string name;
  std::string merchant;
  std::optional<std::int64_t> total_cents;
  std::optional<std::string> day;
  std::string status;  // "linked", "suggested", "duplicate" or "unmatched"
  std::optional<TxnRef> linked;
  std::vector<TxnRef> candidates;  // at most 5
  bool operator==(const ReceiptItem&) const = default;
};

struct ReceiptReport {
  std::uint64_t auto_linked = 0;
  std::vector<ReceiptItem> items;  // by document id
  bool operator==(const ReceiptReport&) const = default;
};

TxnRef tref(const fin_db::ledger::Txn& line);
// {"documentId","name","merchant","totalCents","day","status","linked","candidates"}
fin_core::json::OrderedJson to_json(const ReceiptItem& item);
fin_core::json::OrderedJson to_json(const ReceiptReport& report);  // {"autoLinked","items"}

// Every receipt document in the vault against the lines near its total and day.
Result<ReceiptReport> match_receipts(App& app);
// The store's not-found text for a missing line; replaces the document's earlier link.
Result<void> link_receipt(App& app, std::int64_t document_id, std::int64_t txn_id);
Result<void> unlink_receipt(App& app, std::int64_t document_id);

}  // namespace fin_app::receipts
