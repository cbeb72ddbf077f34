// report_commands.cpp: the export and report commands over the Exports folder of the data folder.
#include "report_commands.hpp"

#include <filesystem>

#include "fin_app/exports.hpp"
#include "fin_core/text.hpp"
#include "fin_report/pdf_report.hpp"
#include "fin_report/report.hpp"

namespace marlow_desktop_lib {

namespace fs = std::filesystem;

namespace {

// Writes exports and reports into the Exports folder and answers with the path of the new file.
// Each command first resolves that folder and stops with the error if the data folder is unknown.
// The two transaction exports share `export_file`, which also needs the books, while the two
// report commands work only from what the caller sent. All four pass their result through
// `path_text`, which hands on an error or makes the path valid UTF-8 for the reply.
Reply<fs::path> exports_folder(shell::Shell& app) {
  auto data = app.app_data_folder();
  if (!data) return tl::unexpected(std::move(data.error()));
  return *data / "Exports";
}

// The path as the page reads it: bytes that are not UTF-8 become U+FFFD.
Reply<std::string> path_text(const tl::expected<fs::path, std::string>& path) {
  if (!path) return tl::unexpected(path.error());
  return fin_core::text::valid_utf8(path->native());
}

using ExportFile = fin_app::Result<fs::path> (*)(const fin_app::App&, const fs::path&,
                                                 std::string_view, std::string_view,
                                                 std::optional<std::string_view>);

// `write` chooses the format; both exporters have the same signature, so one body serves the CSV
// file and the workbook. `command` is only used to name the caller in the error for missing books.
Reply<std::string> export_file(shell::Shell& app, std::string_view command, ExportFile write,
                               const std::string& from, const std::string& to,
                               const std::optional<std::string>& side) {
  auto folder = exports_folder(app);
  if (!folder) return tl::unexpected(std::move(folder.error()));
  const auto books = books_of(app);
  if (!books) return tl::unexpected(state_not_managed("app", command));
  // The temporary lock lasts to the end of this statement, so the books can't change between
  // reading the rows and writing the file. It is released before the path is converted.
  auto path = reply(write(*books->lock(), *folder, from, to, view_of(side)));
  return path_text(path);
}

}  // namespace

Reply<std::string> export_transactions(shell::Shell& app, std::string from, std::string to,
                                       std::optional<std::string> side) {
  return export_file(app, "export_transactions", &fin_app::exports::export_side_transactions, from,
                     to, side);
}

Reply<std::string> export_transactions_xlsx(shell::Shell& app, std::string from, std::string to,
                                            std::optional<std::string> side) {
  return export_file(app, "export_transactions_xlsx",
                     &fin_app::exports::export_side_transactions_xlsx, from, to, side);
}

Reply<std::string> save_report(shell::Shell& app, std::string stem, std::string kind,
                               std::string content) {
  auto folder = exports_folder(app);
  if (!folder) return tl::unexpected(std::move(folder.error()));
  // The content is complete when it arrives, so the books are not looked up and the command works
  // without them.
  return path_text(fin_report::report::save_report(*folder, stem, kind, content));
}

Reply<std::string> save_pdf_report(shell::Shell& app, std::string stem,
                                   fin_report::pdf_report::PdfDoc doc) {
  auto folder = exports_folder(app);
  if (!folder) return tl::unexpected(std::move(folder.error()));
  return path_text(fin_report::pdf_report::save_pdf(*folder, stem, doc));
}

}  // namespace marlow_desktop_lib
