// Writes sample files through the real writers into the folder given as the only argument, for
// the outside readers (Python's csv module, openpyxl, LibreOffice, qpdf, poppler) to check.
#include <cstdio>
#include <string>
#include <vector>

#include "fin_core/atomic_file.hpp"
#include "fin_report/exports.hpp"
#include "fin_report/pdf_report.hpp"
#include "fin_report/xlsx.hpp"

namespace {

namespace xlsx = fin_report::xlsx;
namespace pdf = fin_report::pdf_report;
namespace ex = fin_report::exports;

// The text must be a valid day, because the parsed result is used without a test. Here it is
// called with fixed literals.
fin_core::day::Day day(const char* text) {
  return *fin_core::day::parse_day(text);
}

// Sheets named as a person might name them, clashes and forbidden characters included.
std::vector<xlsx::Sheet> named_sheets() {
  std::vector<xlsx::Sheet> sheets;
  // The first three names differ only in case, so the second and third clash with the first. The
  // long name has 34 characters, three over the limit of 31, and comes twice, so the clash appears
  // only once both are cut. The blank name has to be replaced.
  for (const char* name :
       {"Budget", "budget", "BUDGET", "Q1/Q2: [plan]", "   ", "A very long sheet name that is cut",
        "A very long sheet name that is cut", "Mine & yours' sheet"}) {
    xlsx::Sheet s;
    s.name = name;
    // The name as asked for also stands in A2, so a reader can compare it with the tab name the
    // writer gave.
    s.rows = {{xlsx::Text{"Name"}, xlsx::Text{"Amount"}}, {xlsx::Text{name}, xlsx::Money{100}}};
    s.header = 0;
    s.filter = true;
    sheets.push_back(std::move(s));
  }
  return sheets;
}

// A frozen, filtered table with a total row and every kind of cell.
xlsx::Sheet table_sheet() {
  xlsx::Sheet s;
  s.name = "Spending";
  // Only column A has a given width; B to F are sized from their cells, which takes column F with
  // its 40,000 characters to the upper bound.
  s.widths = {12.5};
  // Rows count from 0 here and from 1 in formulas, so the data rows 3 to 5 are sheet rows 4 to 6.
  // The cached cents must agree with the formulas: B4+B5 is -123456 + 5 = -123451, and the total
  // over B4:B6 is -123456 + 5 - 123451 = -246902. A row added above or between them changes the
  // formulas, the cached values and the header index.
  s.rows = {
      {xlsx::Title{"Spending by month"}},
      {xlsx::Note{"Made on 2026-04-01"}},
      {xlsx::Text{"Month"}, xlsx::Text{"Spent"}, xlsx::Text{"Share"}, xlsx::Text{"Lines"},
       xlsx::Bold{"Ratio"}, xlsx::Text{"Remark"}},
      {xlsx::Date{day("2026-01-31")}, xlsx::Money{-123456}, xlsx::Percent{0.25},
       xlsx::Integer{1234567}, xlsx::Number{0.0000001}, xlsx::Bold{"bold remark"}},
      {xlsx::Date{day("2026-02-28")}, xlsx::Money{5}, xlsx::Percent{0.125}, xlsx::Integer{-8},
       xlsx::Number{3}, xlsx::Text{std::string(40000, 'x')}},
      {xlsx::Date{day("2026-03-31")}, xlsx::MoneyFormula{-123451, "B4+B5"}, xlsx::Percent{1},
       xlsx::Integer{0}, xlsx::Number{-2.5},
       xlsx::Text{"Caf\u00e9 \u201cquoted\u201d \u20ac \u2192"}},
      {xlsx::TotalLabel{"Total"}, xlsx::TotalFormula{-246902, xlsx::sum(1, 3, 5)}, xlsx::Empty{},
       xlsx::Empty{}},
  };
  // The title and the note stand above the header, so the frozen part and the filter start at the
  // third row, not the first.
  s.header = 2;
  s.filter = true;
  return s;
}

std::vector<ex::Row> export_rows() {
  // Each payee tries one rule of the CSV field: a comma, double quotes, a line feed, formula
  // starts. "-42" is a number and stays bare, while "+1 555 0100" is not one, because of its
  // spaces, and gets an apostrophe. The order matters: the fifth row also gets a formula as its
  // memo.
  const std::vector<std::string> payees = {"Smith, J",    "The \"Best\" Caf\u00e9",
                                           "Line\nfeed",  "Cr\u00e8me br\u00fbl\u00e9e",
                                           "=SUM(A1:A2)", "+1 555 0100",
                                           "-42",         "-minus",
                                           "@home",       "\u20ac and \u2192"};
  std::vector<ex::Row> rows;
  int i = 0;
  for (const auto& payee : payees) {
    ++i;
    // The fields follow the order of Row. The side stays empty because these rows are exported
    // with the business side off. The counter gives both day and amount: row 10 is 2026-01-10 with
    // -12340 cents.
    rows.push_back(ex::Row{
        *fin_core::day::parse_day("2026-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i)),
        "Checking", payee, i == 5 ? "=HYPERLINK(\"http://x.example\",\"y\")" : "", "Food", "",
        -1234 * i});
  }
  return rows;
}

pdf::PdfDoc report() {
  pdf::PdfDoc doc;
  doc.title = "Cash flow \u201cQ1\u201d \u2013 \u20ac";
  // The arrow has no WinAnsi byte and prints as "?", unlike the curly quotes, the dash and the
  // euro sign of the title.
  doc.subtitle = "January to March 2026 \u2192 all sides";
  doc.blocks.push_back(pdf::Big{"$12,345.67"});
  doc.blocks.push_back(pdf::Paragraph{
      "This paragraph is long enough to wrap across more than one line of the page, so that the "
      "reader sees the words carried over to the next line without any being cut in half."});
  pdf::Table t{{"Month", "Money in", "Money out", "Remark"}, {}};
  for (int i = 1; i <= 60; ++i)
    t.rows.push_back({"Month " + std::to_string(i), "$1,000.00", "-$250.50",
                      i == 1 ? std::string(110, 'r') : "ok"});
  doc.blocks.push_back(std::move(t));
  doc.blocks.push_back(pdf::Heading{"Notes"});
  doc.blocks.push_back(
      pdf::Note{"Made on 2026-04-01 \u2014 \u2018single\u2019 and \u201cdouble\u201d"});
  return doc;
}

pdf::PdfDoc wide() {
  pdf::Table t;
  // Fifty-one columns are the most the renderer accepts; one more would be refused and end the
  // run.
  for (int i = 0; i < 51; ++i) t.columns.push_back("C" + std::to_string(i));
  t.rows.assign(3, std::vector<std::string>(51, "1"));
  pdf::PdfDoc doc{"Fifty-one columns", "", {}};
  doc.blocks.push_back(std::move(t));
  return doc;
}

// Each printable character twenty times, right-aligned on the right edge, so a reader's own
// Helvetica widths show where the program's differ.
pdf::PdfDoc glyphs() {
  pdf::Table t{{"", "Glyphs"}, {}};
  // The last character must stay below 0x7F: where char is signed, a loop up to 0x7F itself would
  // never end, as no char is greater. The range gives 94 rows.
  for (char c = 0x21; c <= 0x7E; ++c) t.rows.push_back({"", std::string(20, c)});
  pdf::PdfDoc doc{"Glyphs", "", {}};
  doc.blocks.push_back(std::move(t));
  return doc;
}

bool save(const std::string& folder, const std::string& name, const std::string& bytes) {
  // A failed write is reported and answered as false, so the caller decides whether to go on.
  if (auto r = fin_core::write_atomic(folder + "/" + name, bytes); !r) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), r.error().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  bool ok = save(out, "empty.xlsx", xlsx::workbook({}));
  // With &= each save still runs after an earlier one has failed, so one bad file does not keep
  // back the others.
  ok &= save(out, "names.xlsx", xlsx::workbook(named_sheets()));
  ok &= save(out, "table.xlsx", xlsx::workbook({table_sheet()}));
  ok &= save(out, "transactions.csv", ex::csv(export_rows(), false));
  ok &= save(out, "transactions.xlsx", ex::workbook(export_rows(), false).value());
  for (const auto& [name, doc] : {std::pair{"report.pdf", report()}, std::pair{"wide.pdf", wide()},
                                  std::pair{"glyphs.pdf", glyphs()}}) {
    auto bytes = pdf::render(doc);
    // A refused report ends the run at once, so the PDFs after it are not written, whereas a
    // failed save only spoils the exit code.
    if (!bytes) {
      std::fprintf(stderr, "%s: %s\n", name, bytes.error().c_str());
      return 1;
    }
    ok &= save(out, name, *bytes);
  }
  return ok ? 0 : 1;
}
