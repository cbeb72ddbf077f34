// commands/reports/reports.cpp: exports and reports. Every file lands in the Exports folder of the
// data folder under a new name, except the household workbook, saved where the user chooses; the
// answer is its path as text.
#include <filesystem>

#include "commands/registry.hpp"
#include "dialog_commands.hpp"
#include "fin_app/reports/exports.hpp"
#include "fin_app/reports/workbook.hpp"
#include "fin_core/text.hpp"
#include "fin_report/pdf_doc.hpp"
#include "fin_report/pdf_report.hpp"
#include "fin_report/report.hpp"
#include "shell/dialogs.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_report::pdf_report::PdfDoc>
    : RecordReader<fin_report::pdf_report::PdfDoc, &fin_report::pdf_report::PdfDoc::from_command> {
};

namespace commands {

namespace {

namespace fs = std::filesystem;

Reply<fs::path> exports_folder(shell::Shell& app) {
  MARLOW_ASSIGN_OR_RETURN(auto data, app.app_data_folder());
  return data / "Exports";
}

// The path as the page reads it: bytes that are not UTF-8 become U+FFFD.
Reply<std::string> path_text(const tl::expected<fs::path, std::string>& path) {
  if (!path) return tl::unexpected(path.error());
  return fin_core::text::valid_utf8(path->native());
}

using fin_core::day::Day;
using ExportFile = fin_app::Result<fs::path> (*)(const fin_app::App&, const fs::path&, Day, Day,
                                                 std::optional<fin_db::sides::Side>);

// The books are read, and the file written, beside the writer.
Reply<std::string> export_file(shell::Shell& app, std::string_view command, ExportFile write,
                               Day from, Day to, std::optional<fin_db::sides::Side> side) {
  MARLOW_ASSIGN_OR_RETURN(auto folder, exports_folder(app));
  const auto books = books_of(app);
  if (!books) return tl::unexpected(state_not_managed("app", command));
  MARLOW_ASSIGN_OR_RETURN(auto path, reply(books->read([&](const fin_app::App& books_app) {
                            return write(books_app, folder, from, to, side);
                          })));
  return fin_core::text::valid_utf8(path.native());
}

Reply<std::string> export_transactions(shell::Shell& app, Day from, Day to,
                                       std::optional<fin_db::sides::Side> side) {
  return export_file(app, "export_transactions", &fin_app::exports::export_side_transactions, from,
                     to, side);
}

Reply<std::string> export_transactions_xlsx(shell::Shell& app, Day from, Day to,
                                            std::optional<fin_db::sides::Side> side) {
  return export_file(app, "export_transactions_xlsx",
                     &fin_app::exports::export_side_transactions_xlsx, from, to, side);
}

// A report the page made, written as sent; no lock: nothing comes from the books.
Reply<std::string> save_report(shell::Shell& app, std::string_view stem, std::string_view kind,
                               std::string_view content) {
  MARLOW_ASSIGN_OR_RETURN(auto folder, exports_folder(app));
  return path_text(fin_report::report::save_report(folder, stem, kind, content));
}

// A report document laid out as a PDF.
Reply<std::string> save_pdf_report(shell::Shell& app, std::string_view stem,
                                   fin_report::pdf_report::PdfDoc doc) {
  MARLOW_ASSIGN_OR_RETURN(auto folder, exports_folder(app));
  return path_text(fin_report::pdf_report::save_pdf(folder, stem, doc));
}

// The save dialog waits without the lock; the books are copied on a reader, and the plans run and
// the file is written after. Without a window there is no dialog: the
// workbook goes into Exports under its suggested name. Cancel answers null.
void export_household_workbook(Call& call) {
  Args args(call.command, call.args.json);
  auto from = args.read<std::string>("from");
  if (!from) return call.responder.reject(std::move(from.error()));
  auto to = args.read<std::string>("to");
  if (!to) return call.responder.reject(std::move(to.error()));
  auto books = books_of(call.app);
  if (!books) return call.responder.reject(state_not_managed("app", call.command));
  auto folder = exports_folder(call.app);
  if (!folder) return call.responder.reject(std::move(folder.error()));
  const auto today = books->clock()->today();
  shell::SaveAsk ask{"Save household workbook", fin_app::workbook::workbook_file_name(today),
                     "Excel workbook", "xlsx", documents_start()};
  shell::ask_on_own_thread(
      call.responder,
      [dialogs = call.app.dialogs(), books = std::move(books), ask = std::move(ask),
       folder = std::move(*folder), from = std::move(*from),
       to = std::move(*to)]() -> shell::IpcReply {
        using Answer = Reply<std::optional<std::string>>;
        auto choice = dialogs->choose_save(ask);
        if (!choice) return to_ipc(Answer(tl::unexpected(shell::Refusal(choice.error()))));
        if (choice->kind == shell::SaveChoice::Kind::Cancelled)
          return to_ipc(Answer(std::optional<std::string>()));
        auto prep = reply(books->read(
            [&](const fin_app::App& app) { return fin_app::workbook::prepare(app, from, to); }));
        if (!prep) return to_ipc(Answer(tl::unexpected(std::move(prep.error()))));
        auto path = reply(choice->kind == shell::SaveChoice::Kind::Chosen
                              ? fin_app::workbook::save(std::move(*prep), choice->path)
                              : fin_app::workbook::save_new(std::move(*prep), folder));
        if (!path) return to_ipc(Answer(tl::unexpected(std::move(path.error()))));
        return to_ipc(Answer(fin_core::text::valid_utf8(path->native())));
      });
}

}  // namespace

Table reports() {
  static constexpr Command kRows[] = {
      quick<&export_transactions>("export_transactions", "from", "to", "side"),
      quick<&export_transactions_xlsx>("export_transactions_xlsx", "from", "to", "side"),
      quick<&save_report>("save_report", "stem", "kind", "content"),
      quick<&save_pdf_report>("save_pdf_report", "stem", "doc"),
      own<&export_household_workbook>("export_household_workbook", Thread::Blocking, "from", "to"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
