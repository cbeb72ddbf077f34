// commands/import/statement_import.cpp: the import screen's files: statements, CSV files with the
// columns picked by hand, whole folders, and the preview of a CSV's columns. The file commands
// run on the worker pool.
#include <filesystem>

#include "commands/import/records.hpp"
#include "commands/registry.hpp"
#include "fin_app/import/column_map.hpp"
#include "fin_app/import/folder_import.hpp"
#include "fin_app/import/import.hpp"
#include "fin_app/import/imported_files.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_core/text.hpp"

namespace marlow_desktop_lib::commands {

namespace {

using fin_app::ImportReport;
using fin_app::csv_mapping::ColumnPick;

// The page sends a file as its bytes; the operations read them in place, as one text.
std::string_view content_of(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Reads the statement without the books: other commands go on while a large file is parsed, and
// the books are held only for the store work that follows.
// The recognition engine of a scanned PDF is shared and safe to use without the books.
struct Readers {
  std::shared_ptr<const fin_core::Clock> clock;
  std::shared_ptr<const fin_ingest::ocr::Ocr> ocr;
};
Readers readers(Books& books) {
  return {books.clock(), books.lock()->ocr()};
}

fin_app::statement_import::Read read_unlocked(Books& books, std::string_view content) {
  const auto with = readers(books);
  return fin_app::statement_import::read(content, *with.clock, with.ocr.get());
}

Reply<ImportReport> import_statement(Books& books, std::vector<std::uint8_t> bytes,
                                     std::string account, std::string kind) {
  const std::string_view content = content_of(bytes);
  auto read = read_unlocked(books, content);
  return reply(fin_app::statement_import::import_read(*books.lock_long(), std::move(read), content,
                                                      account, kind));
}

Reply<ImportReport> import_file(Books& books, std::string name, std::vector<std::uint8_t> bytes,
                                std::string account, std::string kind) {
  const std::string_view content = content_of(bytes);
  auto read = read_unlocked(books, content);
  auto app = books.lock_long();
  auto report = reply(
      fin_app::statement_import::import_file(*app, name, content, std::move(read), account, kind));
  if (report) fin_app::filing_log::log_import(*app, "Added", name, *report);
  return report;
}

Reply<ImportReport> import_file_mapped(Books& books, std::string name,
                                       std::vector<std::uint8_t> bytes, std::string account,
                                       std::string kind, ColumnPick pick) {
  MARLOW_ASSIGN_OR_RETURN(auto rewritten,
                          fin_app::csv_mapping::mapped_file(content_of(bytes), pick));
  auto read = read_unlocked(books, rewritten);
  return reply(fin_app::statement_import::import_file(*books.lock_long(), name, rewritten,
                                                      std::move(read), account, kind));
}

// The path is taken without the white space at its ends. Each file is read, and its statement
// parsed, without the books; they are held for one file's store work at a time.
Reply<fin_app::folder::FolderReport> import_folder(Books& books, std::string path,
                                                   std::string account, std::string kind) {
  const std::filesystem::path folder(fin_core::text::trim(path));
  MARLOW_ASSIGN_OR_RETURN(auto files, fin_app::folder::statement_files(folder));
  const auto with = readers(books);
  fin_app::folder::FolderReport report;
  report.found = files.size();
  for (const auto& path_of_file : files) {
    auto file = fin_app::folder::read_file(path_of_file);
    // A file imported before is not parsed; the books' part asks again, under the lock.
    if (file.bytes && !books.read([&](const fin_app::App& app) {
          return fin_app::folder::file_already_imported(app, *file.bytes);
        }))
      file.read = fin_app::statement_import::read(*file.bytes, *with.clock, with.ocr.get());
    fin_app::folder::import_read_file(*books.lock_long(), report, std::move(file), account, kind);
  }
  return report;
}

Reply<fin_app::csv_mapping::CsvPreview> csv_preview(Books& books, std::vector<std::uint8_t> bytes) {
  return reply(books.read([&](const fin_app::App& app) {
    return fin_app::csv_mapping::csv_preview(app, content_of(bytes));
  }));
}

}  // namespace

Table statement_import() {
  static constexpr Command kRows[] = {
      blocking_large<&import_statement>("import_statement", "bytes", "account", "kind"),
      blocking_large<&import_file>("import_file", "name", "bytes", "account", "kind"),
      blocking_large<&import_file_mapped>("import_file_mapped", "name", "bytes", "account", "kind",
                                          "pick"),
      blocking_large<&import_folder>("import_folder", "path", "account", "kind"),
      quick<&csv_preview>("csv_preview", "bytes"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
