// fin_app/import/folder_import.hpp: every statement file of one folder in one run, skipping files
// imported before and taking the account of OFX and QFX files from their own tags.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "fin_app/app_error.hpp"

#include "fin_app/import/import.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::folder {

inline constexpr std::size_t kMaxFiles = 200;
inline constexpr std::uint64_t kMaxFileBytes = statement_import::kMaxStatementBytes;

struct FolderFailure {
  std::string name;  // the file's name, invalid UTF-8 replaced
  std::string error;
  bool operator==(const FolderFailure&) const = default;
};

// Every file taken counts once: already imported, imported or failed.
struct FolderReport {
  std::uint64_t found = 0;
  std::uint64_t already_imported = 0;
  std::vector<ImportReport> imported;
  std::vector<FolderFailure> failed;
  bool operator==(const FolderReport&) const = default;
};

// {"name","error"}.
fin_core::json::OrderedJson to_json(const FolderFailure& failure);
// {"found","alreadyImported","imported","failed"}.
fin_core::json::OrderedJson to_json(const FolderReport& report);

// The account an OFX file names: "<ORG> <last four of ACCTID>" ("Bank" without ORG) and its kind,
// "credit", "savings" or "checking". The import finds or adds the account by that exact name:
// files of one institution and account number land together, and no account is taken for one by
// its digits, its lines or a part of its name.
struct OfxAccount {
  std::string name;
  std::string kind;
  bool operator==(const OfxAccount&) const = default;
};

// None when the file is not OFX (no "<OFX>" in any ASCII case).
std::optional<OfxAccount> ofx_account(std::string_view bytes);

// The folder's statement files (csv, ofx, qfx, pdf; links left out) in file-name order, the
// first kMaxFiles of them. "Could not open that folder: {}".
tl::expected<std::vector<std::filesystem::path>, std::string> statement_files(
    const std::filesystem::path& path);

// One file of the folder as read without the books.
struct FolderFile {
  std::string name;                              // the file's name, invalid UTF-8 replaced
  tl::expected<std::string, std::string> bytes;  // or why it can't be imported
  std::optional<OfxAccount> named;               // the account an OFX file names
  std::optional<statement_import::Read> read;    // the statement, when already read
};

// Reads the file (refused above kMaxFileBytes). Its statement is left unread.
FolderFile read_file(const std::filesystem::path& file);

// The books' part for one file, counted into `report`: a file imported before is skipped, an OFX
// file goes into the account it names (found or added by that exact name), another into `account`
// (trimmed), with its statement read now unless it was read before. Without an account a CSV or
// PDF file is refused ("Choose an account for CSV files; they don't say which account they are
// from.").
void import_read_file(App& app, FolderReport& report, FolderFile file, std::string_view account,
                      std::string_view kind);

// The text after the first "<TAG>" (ASCII case ignored; `tag` in upper case) up to the next "<"
// or line end, trimmed; none when missing or empty.
std::optional<std::string> tag_value(std::string_view text, std::string_view tag);

}  // namespace fin_app::folder

namespace fin_app {
class App;
}

namespace fin_app::folder {

// Imports the folder's first 200 statement files (csv, ofx, qfx, pdf; links left out) by file
// name, skipping those imported before; OFX files name their own account, the others go to
// `account` (see import_read_file). A file's failure is reported and the run goes on. "Could not
// open that folder: {}".
Result<folder::FolderReport> import_folder(App& app, const std::filesystem::path& path,
                                           std::string_view account, std::string_view kind);

}  // namespace fin_app::folder
