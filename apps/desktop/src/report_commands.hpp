// report_commands.hpp: the export and report commands. Every file lands in the Exports folder of
// the data folder under a new name; the answer is its path as text.
#pragma once
#include <optional>
#include <string>

#include "dispatch.hpp"
#include "fin_report/pdf_doc.hpp"

namespace marlow_desktop_lib {

// The transactions of a range as a CSV file or a workbook; the books are locked for the read and
// the write.
Reply<std::string> export_transactions(shell::Shell& app, std::string from, std::string to,
                                       std::optional<std::string> side);
Reply<std::string> export_transactions_xlsx(shell::Shell& app, std::string from, std::string to,
                                            std::optional<std::string> side);
// A report the page made, written as sent; no lock: nothing comes from the books.
Reply<std::string> save_report(shell::Shell& app, std::string stem, std::string kind,
                               std::string content);
// A report document laid out as a PDF.
Reply<std::string> save_pdf_report(shell::Shell& app, std::string stem,
                                   fin_report::pdf_report::PdfDoc doc);

template <>
struct ArgReader<fin_report::pdf_report::PdfDoc>
    : RecordReader<fin_report::pdf_report::PdfDoc, &fin_report::pdf_report::PdfDoc::from_command> {
};

}  // namespace marlow_desktop_lib
