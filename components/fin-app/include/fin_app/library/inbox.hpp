// fin_app/library/inbox.hpp: the filing pipeline (one file, or each part of a split PDF,
// classified, imported when a statement, stored in the vault and copied into the library) and the
// Inbox run that files what settles in the library's "Inbox" folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/import/import.hpp"
#include "fin_core/day.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::inbox {

// The result of filing one document or one part of a split PDF.
struct FiledDoc {
  std::string original;  // the name it came in with, trimmed; a split part's own name
  std::string name;      // the dated library name once stored
  std::string kind;      // the kind label; empty for a duplicate found by content
  std::optional<std::string> filed_as;
  std::optional<std::int64_t> document_id;
  std::optional<ImportReport> imported;
  bool duplicate = false;
  std::optional<std::string> note;
  std::optional<std::string> pages;  // "page 2 of 3", "pages 1-2 of 3"
  bool operator==(const FiledDoc&) const = default;
};

// A file that could not be filed: its name and the message.
using Failure = std::pair<std::string, std::string>;

struct InboxReport {
  std::vector<FiledDoc> filed;
  std::vector<Failure> failed;
  bool more = false;                 // candidates were left for the next run
  std::vector<std::string> waiting;  // files still being copied in, left for a later run
  bool operator==(const InboxReport&) const = default;
};

// {"original","name","kind","filedAs","documentId","imported","duplicate","note","pages"}
fin_core::json::OrderedJson to_json(const FiledDoc& doc);
// {"filed","failed","more"}, each failure a [name, message] pair
fin_core::json::OrderedJson to_json(const InboxReport& report);

inline constexpr std::string_view kNoLinesNote =
    "No transactions could be read from this statement. It's filed; import the bank's download "
    "for its transactions.";
inline constexpr std::string_view kCsvNoAccount =
    "A CSV file doesn't say which account it's from. Add it on the Import page, where you pick "
    "the account, or set an account for CSV files on a watched folder.";

// The extension with ASCII letters lower-cased; empty when there is none.
std::string extension(std::string_view file_name);
// The first date of the first line that holds one.
std::optional<fin_core::day::Day> first_date(std::string_view text);
// (account kind, account label) of a statement kind code; none for other kinds.
std::optional<std::pair<std::string, std::string>> statement_kind(std::uint8_t code,
                                                                  std::string_view text);
// The tax form label of codes 0 to 8.
std::optional<std::string> tax_form(std::uint8_t code);
// The account a filed statement goes to: the only open account whose name holds the last four
// digits, else the only one whose name holds the institution (case aside), else a new name: the
// institution ("Scanned" without one), the label and the digits ("Scanned Checking", "First
// Bank Credit card 1234"). A store failure counts as no accounts.
std::string statement_account(const App& app, std::string_view institution,
                              std::optional<std::string_view> last4, std::string_view label);

// What a statement document's text says of the account it is from: the bank as the statement's
// own head names it (under the user's name for it, from `biller_names`), so that a payee on it
// never names the account, the last four digits of its number, and the kind and label of that
// account; the statement's own account name says checking or savings before any mention
// elsewhere on it. None when `code` is not a bank, card or brokerage statement.
struct StatementFacts {
  std::string institution;
  std::optional<std::string> last4;
  std::string kind;   // "checking", "savings", "credit" or "investment"
  std::string label;  // "Checking", "Savings", "Credit card" or "Brokerage"
};
std::optional<StatementFacts> statement_facts(std::uint8_t code, std::string_view text,
                                              const std::map<std::string, std::string>& names);

// Files the file, splitting a PDF of several documents into parts.
Result<std::vector<FiledDoc>> file_documents(App& app, std::string_view name,
                                             std::string_view bytes);
// Files one document; none only when `only_financial` and it is of kind Document.
Result<std::optional<FiledDoc>> file_document_if(App& app, std::string_view name,
                                                 std::string_view bytes, bool only_financial);
// A watched folder's file: with `only_financial` one document without splitting (none when it
// is not financial), else file_documents.
Result<std::optional<std::vector<FiledDoc>>> file_watched_document(App& app, std::string_view name,
                                                                   std::string_view bytes,
                                                                   bool only_financial);

// A link found among the files of the Inbox, a watched folder or the receipts folder: named, never
// followed.
inline constexpr std::string_view kLinkFile =
    "That's a link, not the file itself, so Marlow leaves it alone. Put the file here instead.";
inline constexpr std::string_view kInboxLink =
    "The Inbox in your Marlow folder is a link, so Marlow leaves it alone. Put a folder named "
    "Inbox in its place.";
// Why a scanned page could not be set aside in "Couldn't file".
inline constexpr std::string_view kAsideFolderLink =
    "The \"Couldn't file\" folder in the Inbox is a link, so Marlow leaves it alone.";
// Said after a file's own message when it could not be set aside.
inline constexpr std::string_view kAsideLink =
    "It stays in the Inbox: the \"Couldn't file\" folder there is a link, so Marlow leaves it "
    "alone.";

// The library's "Inbox"; none without a library folder.
std::optional<std::filesystem::path> inbox_folder(const App& app);
// Why a folder of the library could not be opened, and whether a link on the way was the cause.
struct Unopened {
  std::string text;
  bool link = false;
};
// The Inbox, made with its missing parents, opened with no link followed at any step (the
// library's kLibraryLink, kInboxLink, or the system's text). REQUIRES: a library folder.
tl::expected<fin_core::file_io::Fd, Unopened> open_inbox(const App& app);
// Files the Inbox's settled files (5 seconds), at most 20 a run, and logs them as "Inbox".
Result<std::optional<InboxReport>> scan_inbox(App& app);
Result<std::optional<InboxReport>> scan_inbox_settled(App& app, std::uint64_t settle_seconds);

}  // namespace fin_app::inbox
