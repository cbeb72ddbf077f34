// documents_commands.cpp: the Documents screen's commands over the library, vault and receipts.
#include "documents_commands.hpp"

#include <system_error>

#include <fmt/format.h>

#include "fin_app/library.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/text.hpp"
#include "open_target.hpp"
#include "paths.hpp"

namespace marlow_desktop_lib {

namespace fs = std::filesystem;
using fin_app::inbox::FiledDoc;

namespace {

// Copies byte for byte without decoding, so zero bytes and bytes that are not UTF-8 survive. The
// operations take a file's content as a string.
std::string content_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The answers are written as JSON, which needs valid UTF-8, while a file name on some systems may
// hold other bytes. The text is therefore for the page and may differ from the real path.
std::string text_of(const fs::path& path) {
  return fin_core::text::valid_utf8(path.string());
}

}  // namespace

Reply<std::vector<FiledDoc>> file_document(Books& books, std::string name,
                                           std::vector<std::uint8_t> bytes) {
  // The copy is made before the lock is taken, so a large file does not keep other commands
  // waiting meanwhile.
  const auto content = content_of(bytes);
  // One lock covers both the filing and its log entry, so no other command can change the books
  // between them.
  auto app = books.lock();
  auto filed = reply(fin_app::inbox::file_documents(*app, name, content));
  // A refused filing writes no "Added" entry, and the page receives that refusal unchanged.
  if (filed) fin_app::filing_log::log_filing(*app, "Added", *filed, {});
  return filed;
}

// Having no library yet is a success with an empty value, which the page receives as null.
// `open_marlow_folder` refuses in the same situation.
Reply<std::optional<std::string>> library_folder(Books& books) {
  const auto& library = books.lock()->library();
  if (!library) return std::nullopt;
  return text_of(*library);
}

// The lock is a temporary here: it is held until the end of the return statement, so through the
// whole operation and the making of the reply. The other one-line commands below work the same
// way.
Reply<std::string> set_library_folder(Books& books, std::string path) {
  return reply(books.lock()->set_library_folder(path));
}

Reply<std::optional<std::string>> inbox_folder(Books& books) {
  // `inbox` is a value of its own and the temporary lock ends with this statement, so the disk
  // work below runs without holding the books.
  const auto inbox = fin_app::inbox::inbox_folder(*books.lock());
  if (!inbox) return std::nullopt;
  std::error_code ignored;  // the path is answered even when the folder can't be made
  fs::create_directories(*inbox, ignored);
  return text_of(*inbox);
}

Reply<std::optional<fin_app::inbox::InboxReport>> scan_inbox(Books& books) {
  return reply(fin_app::inbox::scan_inbox(*books.lock()));
}

Reply<void> open_marlow_folder(Books& books, std::string which) {
  auto app = books.lock();
  // Every text other than exactly "inbox" means the library; "Inbox" would open the library too.
  const auto folder = which == "inbox" ? fin_app::inbox::inbox_folder(*app) : app->library();
  if (!folder) return tl::unexpected(std::string("There's no Marlow folder yet."));
  std::error_code ec;
  // The return value is no test of success, since it is false for a folder that already exists.
  // Only `ec` tells a real failure, which is refused here, unlike in `inbox_folder`.
  fs::create_directories(*folder, ec);
  if (ec) return tl::unexpected(fmt::format("Couldn't open that folder: {}", ec.message()));
  return open_in_browser(text_of(*folder));
}

Reply<std::vector<fin_app::filing_log::FilingEntry>> filing_log(Books& books) {
  return reply(fin_app::filing_log::entries(*books.lock()));
}

Reply<void> clear_filing_log(Books& books) {
  return reply(fin_app::filing_log::clear(*books.lock()));
}

Reply<fin_app::watch::WatchMode> watch_mode_from_json(const fin_core::json::Json& value) {
  // A value of another kind is refused before `mode_from` sees it; the number 5 gives "invalid
  // type: integer `5`, expected a string".
  if (!value.is_string()) return tl::unexpected(fin_core::json::invalid_type(value, "a string"));
  return fin_app::watch::mode_from(value.get<std::string>());
}

Reply<std::vector<fin_app::watch::WatchedFolder>> add_watched_folder(Books& books, std::string path,
                                                                     fin_app::watch::WatchMode mode,
                                                                     bool only_financial) {
  // Held by name to the end, so that adding, scanning and listing see the same books with no other
  // command in between.
  auto app = books.lock();
  auto added = reply(fin_app::watch::add_watched_folder(*app, path, mode, only_financial));
  // A folder that was refused returns at once, without starting a scan.
  if (!added) return added;
  fin_app::watch::scan_watched_folders(*app);
  // The list is read again because `added` was taken before the scan; the answer shows the folders
  // as the scan left them.
  return reply(fin_app::watch::watched_folders(*app));
}

Reply<std::vector<fin_app::watch::WatchedFolder>> watched_folders(Books& books) {
  return reply(fin_app::watch::watched_folders(*books.lock()));
}

Reply<std::vector<fin_app::watch::WatchedFolder>> update_watched_folder(
    Books& books, fin_app::watch::WatchedFolder folder) {
  return reply(fin_app::watch::update_watched_folder(*books.lock(), folder));
}

Reply<std::vector<fin_app::watch::WatchedFolder>> remove_watched_folder(Books& books,
                                                                        std::string path) {
  return reply(fin_app::watch::remove_watched_folder(*books.lock(), path));
}

Reply<std::vector<fin_app::watch::WatchScan>> scan_watched_folders(Books& books) {
  return fin_app::watch::scan_watched_folders(*books.lock());
}

Reply<fin_app::watch::WatchedFolder> watch_folder(Books& books, std::string path,
                                                  std::string account, std::string kind) {
  auto app = books.lock();
  auto folder = reply(fin_app::watch::watch_folder(*app, path, account, kind));
  // The scan runs only when the folder was accepted, and under the same lock. The answer is still
  // the folder as it stood before the scan, unlike in `add_watched_folder`.
  if (folder) fin_app::watch::scan_watched(*app);
  return folder;
}

Reply<std::optional<fin_app::watch::WatchedFolder>> watched_folder(Books& books) {
  return reply(fin_app::watch::watched_folder(*books.lock()));
}

Reply<void> stop_watching(Books& books) {
  return reply(fin_app::watch::stop_watching(*books.lock()));
}

Reply<fin_app::receipt_watch::ReceiptScan> watch_receipts(Books& books, std::string path) {
  return reply(fin_app::receipt_watch::watch_receipts(*books.lock(), path));
}

Reply<std::optional<fin_app::receipt_watch::ReceiptFolder>> receipt_folder(Books& books) {
  return reply(fin_app::receipt_watch::receipt_folder(*books.lock()));
}

Reply<void> stop_watching_receipts(Books& books) {
  return reply(fin_app::receipt_watch::stop_watching_receipts(*books.lock()));
}

Reply<fin_app::vault::DocumentRow> vault_add(Books& books, std::string name,
                                             std::vector<std::uint8_t> bytes) {
  return reply(fin_app::vault::add(*books.lock(), name, content_of(bytes)));
}

Reply<std::vector<fin_app::vault::DocumentRow>> vault_list(Books& books, std::string query) {
  return reply(fin_app::vault::list(*books.lock(), query));
}

Reply<void> vault_delete(Books& books, std::int64_t id) {
  return reply(fin_app::vault::remove(*books.lock(), id));
}

// Takes the shell instead of the books because it needs the program's data folder as well. It
// therefore looks up the books itself and must handle their absence.
Reply<std::string> vault_export(shell::Shell& app, std::int64_t id) {
  // The shared pointer keeps the books alive for the length of this call. It is null until the
  // setup step has placed them.
  const auto books = books_of(app);
  if (!books) return tl::unexpected(state_not_managed("app", "vault_export"));
  // The lock lasts for this statement only. The document is held in `file` from here on, so
  // writing it to disk does not block other commands.
  auto file = reply(fin_app::vault::get(*books->lock(), id));
  if (!file) return tl::unexpected(std::move(file.error()));
  auto data = app.app_data_folder();
  if (!data) return tl::unexpected(std::move(data.error()));
  const auto folder = *data / "Exports";
  // This must come before the write, which needs the folder to be there. A failure ends the export
  // with nothing written.
  if (auto made = paths::make_private_folder(folder); !made) return tl::unexpected(made.error());
  const auto target = folder / fin_app::vault::export_name(id, file->name);
  // A new file takes the name by rename: a link there is replaced, never written through.
  if (auto written = fin_core::write_atomic(target, file->content); !written)
    return tl::unexpected(std::move(written.error()));
  // Reached only after the write succeeded, so the page never gets the path of a failed export.
  return text_of(target);
}

Reply<std::uint64_t> vault_read_again(Books& books) {
  return reply(fin_app::vault::read_again(*books.lock()));
}

Reply<fin_app::receipts::ReceiptReport> match_receipts(Books& books) {
  return reply(fin_app::receipts::match_receipts(*books.lock()));
}

Reply<void> link_receipt(Books& books, std::int64_t document_id, std::int64_t txn_id) {
  return reply(fin_app::receipts::link_receipt(*books.lock(), document_id, txn_id));
}

Reply<void> unlink_receipt(Books& books, std::int64_t document_id) {
  return reply(fin_app::receipts::unlink_receipt(*books.lock(), document_id));
}

Reply<fin_app::paystub::PaystubSummary> read_paystub(Books& books, std::string text) {
  return reply(fin_app::paystub::read_paystub(*books.lock(), text));
}

// Takes the stub's text again, not the summary from `read_paystub`: neither command here keeps
// anything for the other, so the caller must send the same text twice.
Reply<fin_app::household::StreamRow> apply_paystub(Books& books, std::string text,
                                                   std::uint64_t person) {
  return reply(fin_app::paystub::apply_paystub(*books.lock(), text, person));
}

Reply<fin_app::ssa::SsaSummary> read_ssa_statement(Books& books, std::string text) {
  // The reader below does not use the books, so the guard is never read, hence the attribute. It
  // needs a name: an unnamed guard would be released at the end of this line, before the reading
  // starts.
  [[maybe_unused]] auto held = books.lock();  // like every quick command
  return reply(fin_app::ssa::read_ssa_statement(text));
}

// Works from the full text like `apply_paystub`, so it does not depend on an earlier
// `read_ssa_statement`.
Reply<std::int64_t> apply_ssa_statement(Books& books, std::string text, std::uint64_t person,
                                        std::string claim) {
  return reply(fin_app::ssa::apply_ssa_statement(*books.lock(), text, person, claim));
}

}  // namespace marlow_desktop_lib
