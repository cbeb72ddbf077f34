// documents_commands.hpp: the commands of the Documents screen: filing files, the library folder
// and its Inbox, the vault, receipts and the filing log. Filing, adding and reading again run on
// the worker pool and hold the books for their whole job.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/filing_log.hpp"
#include "fin_app/inbox.hpp"
#include "fin_app/paystub.hpp"
#include "fin_app/receipt_watch.hpp"
#include "fin_app/receipts.hpp"
#include "fin_app/ssa.hpp"
#include "fin_app/vault.hpp"
#include "fin_app/watch.hpp"

namespace marlow_desktop_lib {

Reply<fin_app::watch::WatchMode> watch_mode_from_json(const fin_core::json::Json& value);
template <>
struct ArgReader<fin_app::watch::WatchMode>
    : RecordReader<fin_app::watch::WatchMode, &watch_mode_from_json> {};
template <>
struct ArgReader<fin_app::watch::WatchedFolder>
    : RecordReader<fin_app::watch::WatchedFolder, &fin_app::watch::from_json> {};

// ---- Filing and the library folder (documents_commands.cpp) ----

Reply<std::vector<fin_app::inbox::FiledDoc>> file_document(Books& books, std::string name,
                                                           std::vector<std::uint8_t> bytes);
Reply<std::optional<std::string>> library_folder(Books& books);
Reply<std::string> set_library_folder(Books& books, std::string path);
Reply<std::optional<std::string>> inbox_folder(Books& books);
Reply<std::optional<fin_app::inbox::InboxReport>> scan_inbox(Books& books);
Reply<void> open_marlow_folder(Books& books, std::string which);
Reply<std::vector<fin_app::filing_log::FilingEntry>> filing_log(Books& books);
Reply<void> clear_filing_log(Books& books);

// ---- Watched folders and the receipts folder (documents_commands.cpp) ----

// Adds the folder, scans every watched folder, and answers the list.
Reply<std::vector<fin_app::watch::WatchedFolder>> add_watched_folder(Books& books, std::string path,
                                                                     fin_app::watch::WatchMode mode,
                                                                     bool only_financial);
Reply<std::vector<fin_app::watch::WatchedFolder>> watched_folders(Books& books);
Reply<std::vector<fin_app::watch::WatchedFolder>> update_watched_folder(
    Books& books, fin_app::watch::WatchedFolder folder);
Reply<std::vector<fin_app::watch::WatchedFolder>> remove_watched_folder(Books& books,
                                                                        std::string path);
Reply<std::vector<fin_app::watch::WatchScan>> scan_watched_folders(Books& books);
// Names the folder's account for CSV files and scans at once.
Reply<fin_app::watch::WatchedFolder> watch_folder(Books& books, std::string path,
                                                  std::string account, std::string kind);
Reply<std::optional<fin_app::watch::WatchedFolder>> watched_folder(Books& books);
Reply<void> stop_watching(Books& books);
Reply<fin_app::receipt_watch::ReceiptScan> watch_receipts(Books& books, std::string path);
Reply<std::optional<fin_app::receipt_watch::ReceiptFolder>> receipt_folder(Books& books);
Reply<void> stop_watching_receipts(Books& books);

// ---- The vault and receipts (documents_commands.cpp) ----

Reply<fin_app::vault::DocumentRow> vault_add(Books& books, std::string name,
                                             std::vector<std::uint8_t> bytes);
Reply<std::vector<fin_app::vault::DocumentRow>> vault_list(Books& books, std::string query);
Reply<void> vault_delete(Books& books, std::int64_t id);
// Writes the document into "Exports" of the data folder; the written file's path.
Reply<std::string> vault_export(shell::Shell& app, std::int64_t id);
Reply<std::uint64_t> vault_read_again(Books& books);
Reply<fin_app::receipts::ReceiptReport> match_receipts(Books& books);
Reply<void> link_receipt(Books& books, std::int64_t document_id, std::int64_t txn_id);
Reply<void> unlink_receipt(Books& books, std::int64_t document_id);

// ---- Paystubs and Social Security statements (documents_commands.cpp) ----

Reply<fin_app::paystub::PaystubSummary> read_paystub(Books& books, std::string text);
Reply<fin_app::household::StreamRow> apply_paystub(Books& books, std::string text,
                                                   std::uint64_t person);
Reply<fin_app::ssa::SsaSummary> read_ssa_statement(Books& books, std::string text);
Reply<std::int64_t> apply_ssa_statement(Books& books, std::string text, std::uint64_t person,
                                        std::string claim);

}  // namespace marlow_desktop_lib
