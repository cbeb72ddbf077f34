// commands/library/documents.cpp: the Documents screen: filing files, the library folder and its
// Inbox, watched folders, the receipts folder, the vault, receipts matched to their lines, paystubs
// and Social Security statements for the plan, and the filing log. Filing, adding, scanning and
// reading again run on the worker pool and hold the books for their whole job.
#include <system_error>

#include <fmt/format.h>

#include "commands/registry.hpp"
#include "dialog_commands.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/library/paystub.hpp"
#include "fin_app/library/receipt_watch.hpp"
#include "fin_app/library/receipts.hpp"
#include "fin_app/library/ssa.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_app/library/watch.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/text.hpp"
#include "open_target.hpp"
#include "paths.hpp"

namespace marlow_desktop_lib {

// Serves the page's document commands. Many rows of the table call a library operation directly;
// the functions here add a step around one, such as copying the page's bytes into a string,
// logging what was filed, making a folder before it is opened, or scanning once a folder is
// watched. The log entry and the scans follow only when the step before them succeeded. The
// functions work on the App they are handed, except the export, which takes the shell because it
// needs the data folder as well as the books.
ArgRead<fin_app::watch::WatchMode> watch_mode_from_json(const fin_core::json::Json& value) {
  // A number, null or object is refused here, before the value is asked for its string. Which
  // words name a mode is left to mode_from.
  if (!value.is_string()) return tl::unexpected(fin_core::json::invalid_type(value, "a string"));
  return fin_app::watch::mode_from(value.get<std::string>());
}

template <>
struct ArgReader<fin_app::watch::WatchMode>
    : RecordReader<fin_app::watch::WatchMode, &watch_mode_from_json> {};
template <>
struct ArgReader<fin_app::watch::WatchedFolder>
    : RecordReader<fin_app::watch::WatchedFolder, &fin_app::watch::from_json> {};

namespace commands {

namespace {

namespace fs = std::filesystem;
using fin_app::App;
using fin_app::inbox::FiledDoc;
namespace watch = fin_app::watch;

// A path on Linux can hold bytes that aren't UTF-8, while the page is answered with text, so paths
// pass through here before they leave.
std::string text_of(const fs::path& path) {
  return fin_core::text::valid_utf8(path.string());
}

Reply<std::vector<FiledDoc>> file_document(App& app, std::string_view name,
                                           std::span<const std::uint8_t> bytes) {
  // The page's bytes arrive as a span over memory held elsewhere; the filing is given its own
  // string made from them.
  auto filed =
      reply(fin_app::inbox::file_documents(app, name, std::string(bytes.begin(), bytes.end())));
  // Logged only once the filing succeeded, so a refused file leaves no "Added" entry. The result
  // is lent to the log and then returned whole.
  if (filed) fin_app::filing_log::log_filing(app, "Added", *filed, {});
  return filed;
}

// Empty, not an error, when no library folder is set.
std::optional<std::string> library_folder(const App& app) {
  if (!app.library()) return std::nullopt;
  return text_of(*app.library());
}

std::optional<std::string> inbox_folder(const App& app) {
  const auto inbox = fin_app::inbox::inbox_folder(app);
  // With no Inbox path there is nothing to make, so this returns before open_inbox is called.
  if (!inbox) return std::nullopt;
  (void)fin_app::inbox::open_inbox(app);  // the path is answered even when it can't be made
  return text_of(*inbox);
}

// Only the exact word "inbox" picks the Inbox; any other value, an empty one included, opens the
// library folder.
Reply<void> open_marlow_folder(App& app, std::string_view which) {
  const auto folder = which == "inbox" ? fin_app::inbox::inbox_folder(app) : app.library();
  if (!folder) return tl::unexpected(shell::Refusal("There's no Marlow folder yet."));
  // Made as filing makes it, with no link followed on the way.
  std::optional<std::string> unmade;
  // The folder has to exist before it can be opened. The two makers report errors of different
  // types, so each failure is brought down to one text and a single refusal below serves both.
  if (which == "inbox") {
    if (auto made = fin_app::inbox::open_inbox(app); !made) unmade = made.error().text;
  } else if (auto made = fin_app::library::open_root(*folder); !made) {
    unmade = made.error();
  }
  if (unmade)
    return tl::unexpected(shell::Refusal(fmt::format("Couldn't open that folder: {}", *unmade)));
  auto opened = open_in_browser(text_of(*folder));
  if (!opened) return tl::unexpected(shell::Refusal(std::move(opened.error())));
  return {};
}

// Adds to the vault alone: unlike file_document, it writes no entry to the filing log itself.
fin_app::Result<fin_app::vault::DocumentRow> vault_add(App& app, std::string_view name,
                                                       std::span<const std::uint8_t> bytes) {
  return fin_app::vault::add(app, name, std::string(bytes.begin(), bytes.end()));
}

// Writes the document into "Exports" of the data folder (0700, the file 0600) under a cleaned
// name; a link at the target is replaced by the rename, never written through.
Reply<std::string> vault_export(shell::Shell& shell, std::int64_t id) {
  // The shell may have no books to give, so this is checked before the first read.
  const auto books = books_of(shell);
  if (!books) return tl::unexpected(state_not_managed("app", "vault_export"));
  // The read of the books ends with this statement. Making the folder and writing the file come
  // after it, so a slow disk doesn't keep the books in use.
  MARLOW_ASSIGN_OR_RETURN(
      auto file,
      reply(books->read([&](const fin_app::App& app) { return fin_app::vault::get(app, id); })));
  auto data = shell.app_data_folder();
  if (!data) return tl::unexpected(shell::Refusal(std::move(data.error())));
  const auto folder = *data / "Exports";
  // Made before the write, so the exported document lands in a folder that is already private. If
  // the folder can't be made, nothing is written.
  if (auto made = paths::make_private_folder(folder); !made)
    return tl::unexpected(shell::Refusal(made.error()));
  const auto target = folder / fin_app::vault::export_name(id, file.name);
  if (auto written = fin_core::write_atomic(target, file.content); !written)
    return tl::unexpected(shell::Refusal(std::move(written.error())));
  return text_of(target);
}

// Adds the folder, runs a pass over every watched folder, and answers the list.
fin_app::Result<std::vector<watch::WatchedFolder>> add_watched_folder(App& app,
                                                                      std::string_view path,
                                                                      watch::WatchMode mode,
                                                                      bool only_financial) {
  auto added = watch::add_watched_folder(app, path, mode, only_financial);
  // A folder that couldn't be added returns its error here, and no scan is run.
  if (!added) return added;
  watch::scan_watched_folders(app);
  // Read again after the pass, so the list shows the folders as the scan left them.
  return watch::watched_folders(app);
}

// Names the folder's account for CSV files, and files what the folder holds at once.
fin_app::Result<watch::WatchedFolder> watch_folder(App& app, std::string_view path,
                                                   std::string_view account,
                                                   std::string_view kind) {
  // The watch:: qualifier is needed: this function has the same name and parameters, so a bare
  // watch_folder would call itself without end.
  auto folder = watch::watch_folder(app, path, account, kind);
  // Runs only when the folder was accepted. The answer is still the folder as it was before the
  // scan, and nothing the scan reports is passed on.
  if (folder) watch::scan_watched(app);
  return folder;
}

}  // namespace

Table documents() {
  // The first text of a row is the name the page calls, which can differ from the function's:
  // "vault_delete" runs vault::remove. The texts after it name the arguments in the order of the
  // function's parameters, leaving out the App or shell, so path, mode and onlyFinancial match
  // add_watched_folder's last three. Reordering a function's parameters means reordering its row
  // too. The array is static because index() in list.cpp keeps pointers to the rows.
  static constexpr Command kRows[] = {
      blocking<&file_document>("file_document", "name", "bytes"),
      quick<&library_folder>("library_folder"),
      own<&marlow_desktop_lib::choose_watch_folder>("choose_watch_folder", Thread::Blocking),
      quick<&fin_app::library::set_library_folder>("set_library_folder", "path"),
      quick<&inbox_folder>("inbox_folder"),
      blocking<&fin_app::inbox::scan_inbox>("scan_inbox"),
      quick<&open_marlow_folder>("open_marlow_folder", "which"),
      blocking<&add_watched_folder>("add_watched_folder", "path", "mode", "onlyFinancial"),
      quick_read<&watch::watched_folders>("watched_folders"),
      quick<&watch::update_watched_folder>("update_watched_folder", "folder"),
      quick<&watch::remove_watched_folder>("remove_watched_folder", "path"),
      blocking<&watch::scan_watched_folders>("scan_watched_folders"),
      quick<&watch_folder>("watch_folder", "path", "account", "kind"),
      quick_read<&watch::watched_folder>("watched_folder"),
      quick<&watch::stop_watching>("stop_watching"),
      quick_read<&fin_app::filing_log::entries>("filing_log"),
      quick<&fin_app::filing_log::clear>("clear_filing_log"),
      blocking<&vault_add>("vault_add", "name", "bytes"),
      quick_read<&fin_app::vault::list>("vault_list", "query"),
      quick<&fin_app::vault::remove>("vault_delete", "id"),
      quick<&vault_export>("vault_export", "id"),
      blocking<&fin_app::vault::read_again>("vault_read_again"),
      blocking<&fin_app::receipt_watch::watch_receipts>("watch_receipts", "path"),
      quick_read<&fin_app::receipt_watch::receipt_folder>("receipt_folder"),
      quick<&fin_app::receipt_watch::stop_watching_receipts>("stop_watching_receipts"),
      quick<&fin_app::receipts::match_receipts>("match_receipts"),
      quick<&fin_app::receipts::link_receipt>("link_receipt", "documentId", "txnId"),
      quick<&fin_app::receipts::unlink_receipt>("unlink_receipt", "documentId"),
      quick_read<&fin_app::paystub::read_paystub>("read_paystub", "text"),
      quick<&fin_app::paystub::apply_paystub>("apply_paystub", "text", "person"),
      quick<&fin_app::ssa::read_ssa_statement>("read_ssa_statement", "text"),
      quick<&fin_app::ssa::apply_ssa_statement>("apply_ssa_statement", "text", "person", "claim"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
