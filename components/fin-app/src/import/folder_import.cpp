// folder_import.cpp: importing the statement files of one folder.
#include "fin_app/import/folder_import.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "fin_app/app.hpp"
#include "fin_app/import/import.hpp"
#include "fin_app/import/imported_files.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/encoding.hpp"

namespace fin_app {

namespace folder {

namespace {

namespace fs = std::filesystem;

// Takes a folder's statement files one at a time from listing to import, and sorts each into
// exactly one outcome: imported, already imported, or failed with a sentence. A read file travels
// with either its bytes or its error, plus the account an OFX text names, so a bad file becomes an
// entry in the report and the rest still run. Only a folder that can't be opened or listed fails
// the whole call. The report is filled in as the files pass, in file name order.
constexpr std::string_view kNoAccount =
    "Choose an account for CSV files; they don't say which account they are from.";
constexpr std::string_view kNotAFile =
    "This isn't a regular file, so it can't be read as a statement.";
constexpr std::string_view kGone = "This file is no longer in the folder.";

// Changes only ASCII letters, byte for byte, so the length stays the same and a position found in
// the copy is valid in the original text.
std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// tag_value over the text and its upper-case copy (same byte positions).
std::optional<std::string> tag_in(std::string_view text, std::string_view upper,
                                  std::string_view tag) {
  std::string open = "<";
  open.append(tag).push_back('>');
  // The search runs in the upper-case copy, so `tag` must be given in upper case; the first match
  // counts.
  const auto at = upper.find(open);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = text.substr(at + open.size());
  // The value ends at the next tag or line end, since OFX may leave out closing tags. With
  // "<org>First Bank</org>" and "ORG", the match is at 0, the value starts at 5 and stops at "<",
  // giving "First Bank" in its own case.
  value = value.substr(0, value.find_first_of("<\r\n"));
  std::string trimmed = fin_core::text::trim(value);
  // A blank value counts as a missing tag, so callers' fallbacks apply to both.
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

bool statement_extension(const fs::path& p) {
  const std::string ext = fin_core::text::ascii_lower(p.extension().string());
  return ext == ".csv" || ext == ".ofx" || ext == ".qfx" || ext == ".pdf";
}

}  // namespace

fin_core::json::OrderedJson to_json(const FolderFailure& f) {
  fin_core::json::OrderedJson j = fin_core::json::OrderedJson::object();
  j["name"] = f.name;
  j["error"] = f.error;
  return j;
}

fin_core::json::OrderedJson to_json(const FolderReport& r) {
  fin_core::json::OrderedJson j = fin_core::json::OrderedJson::object();
  j["found"] = r.found;
  j["alreadyImported"] = r.already_imported;
  // Set before the loop so that an empty list is written as [] and the key is always there.
  j["imported"] = fin_core::json::OrderedJson::array();
  for (const auto& one : r.imported) j["imported"].push_back(fin_app::to_json(one));
  j["failed"] = fin_core::json::OrderedJson::array();
  for (const auto& one : r.failed) j["failed"].push_back(to_json(one));
  return j;
}

std::optional<std::string> tag_value(std::string_view text, std::string_view tag) {
  return tag_in(text, ascii_upper(text), tag);
}

std::optional<OfxAccount> ofx_account(std::string_view bytes) {
  // Decoded as the statement reader decodes, so a UTF-16 export is known as OFX here too.
  const std::string text = fin_ingest::decode_text(bytes);
  // Made once here and shared by the lookups below, where tag_value would copy the whole text each
  // time.
  const std::string upper = ascii_upper(text);
  if (upper.find("<OFX>") == std::string::npos) return std::nullopt;
  const std::string institution = tag_in(text, upper, "ORG").value_or("Bank");
  OfxAccount out;
  // Card markers are looked for first and win over any ACCTTYPE. Without them only SAVINGS gives
  // savings; every other type, or none, becomes checking.
  if (upper.find("<CCSTMTRS>") != std::string::npos ||
      upper.find("<CREDITCARDMSGSRSV1>") != std::string::npos)
    out.kind = "credit";
  else if (ascii_upper(tag_in(text, upper, "ACCTTYPE").value_or("")) == "SAVINGS")
    out.kind = "savings";
  else
    out.kind = "checking";
  out.name = institution;
  if (const auto id = tag_in(text, upper, "ACCTID")) {
    // Cut by code points, not bytes, so no character is split: "123456789" has 9, the cut starts
    // at 5, and ORG "First Bank" gives "First Bank 6789". An id of four or fewer is used whole.
    const std::u32string chars = fin_core::text::decode(*id);
    out.name += " " + fin_core::text::encode(std::u32string_view(chars).substr(
                          chars.size() > 4 ? chars.size() - 4 : 0));
  }
  return out;
}

tl::expected<std::vector<std::filesystem::path>, std::string> statement_files(
    const std::filesystem::path& path) {
  // The folder the person names now, opened as it leads now; its entries are never followed.
  const auto dir = fin_core::file_io::open_chosen_folder(path);
  if (!dir)
    return tl::unexpected("Could not open that folder: " +
                          fin_core::file_io::errno_text(dir.error()));
  // Listed from the open folder, so a path that leads elsewhere by now doesn't change what is
  // listed.
  auto listed = fin_core::file_io::entries(dir->get());
  if (!listed) return tl::unexpected("Could not open that folder: " + listed.error());
  std::vector<fs::path> files;
  for (const auto& entry : *listed) {
    // The entry's own type: links are left out.
    if (entry.type == fs::file_type::regular && statement_extension(path / entry.name))
      files.push_back(path / entry.name);
  }
  // Compares names by their native characters, so "10.csv" comes before "2.csv". The order no
  // longer depends on how the system listed the folder.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().native() < b.filename().native();
  });
  // Cut after sorting, so the same folder always keeps the same first files; those beyond the cap
  // are not counted as found.
  if (files.size() > kMaxFiles) files.resize(kMaxFiles);
  return files;
}

FolderFile read_file(const std::filesystem::path& file) {
  FolderFile out{fin_core::text::valid_utf8(file.filename().string()), std::string(), std::nullopt,
                 std::nullopt};
  // What was a file when the folder was listed may be a pipe, a folder or a link by now, or
  // gone: it is judged as it is opened.
  auto fd = fin_core::file_io::open_reading(file);
  if (!fd) {
    out.bytes =
        tl::unexpected(fd.error() == fin_core::file_io::kNotRegular ? std::string(kNotAFile)
                       : fd.error() == ENOENT                       ? std::string(kGone)
                                              : fin_core::file_io::opening_text(fd.error()));
    return out;
  }
  auto bytes = fin_core::file_io::read_all(*fd, kMaxFileBytes, statement_import::kTooLarge);
  if (!bytes) {
    out.bytes = tl::unexpected(bytes.error());
    return out;
  }
  // Must come before the move on the next line, which leaves `bytes` without its content.
  out.named = ofx_account(*bytes);
  out.bytes = std::move(*bytes);
  return out;
}

// `file` is taken by value because its account name, kind and earlier reading are moved out. Each
// path through here adds to exactly one of the report's three outcomes.
void import_read_file(App& app, FolderReport& report, FolderFile file, std::string_view account,
                      std::string_view kind) {
  const auto failed = [&](std::string error) {
    report.failed.push_back({file.name, std::move(error)});
  };
  if (!file.bytes) {
    failed(file.bytes.error());
    return;
  }
  const std::string& bytes = *file.bytes;
  // Asked before the account is settled, so a CSV imported earlier counts as already imported even
  // when no account is given now.
  if (folder::file_already_imported(app, bytes)) {
    ++report.already_imported;
    return;
  }
  std::string use_account = fin_core::text::trim(account);
  std::string use_kind(kind);
  // An OFX or QFX file names its own account, exactly; any other file needs the caller's.
  if (file.named) {
    // Replaces the caller's account and kind, so one folder can mix banks; the caller's choice
    // serves only files that name none.
    use_account = std::move(file.named->name);
    use_kind = std::move(file.named->kind);
  } else if (use_account.empty()) {
    failed(std::string(kNoAccount));
    return;
  }
  // A reading made earlier is used up instead of parsing again. The bytes must still outlive the
  // import, which may read a large CSV's lines from them a second time.
  auto read = file.read ? std::move(*file.read)
                        : statement_import::read(bytes, *app.clock(), app.ocr().get());
  auto imported =
      statement_import::import_file(app, file.name, bytes, std::move(read), use_account, use_kind);
  // An error here doesn't always mean nothing was stored: when only filing the library copy
  // failed, the lines stay, the file is listed as failed, and it isn't remembered as imported.
  if (imported)
    report.imported.push_back(std::move(*imported));
  else
    failed(imported.error().text());
}

}  // namespace folder

Result<folder::FolderReport> folder::import_folder(App& app, const std::filesystem::path& path,
                                                   std::string_view account,
                                                   std::string_view kind) {
  auto files = folder::statement_files(path);
  if (!files) return fail(files.error());
  folder::FolderReport report;
  // Equals the sum of the three outcomes once the loop is done.
  report.found = files->size();
  // Each file is read just before its own import, so the bytes of one file at a time are held, and
  // a second file with the same bytes meets what the first import remembered.
  for (const auto& file : *files)
    folder::import_read_file(app, report, folder::read_file(file), account, kind);
  return report;
}

}  // namespace fin_app
