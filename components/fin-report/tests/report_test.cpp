/*
 * Saves reports and exports into temporary folders and checks the names, contents and permissions
 * that result. A requested stem is first cleaned by clean_stem, then gets the extension, then a
 * number if that name is taken; save_bytes is tested on this directly, save_report, save_pdf and
 * write_new through the names they return. Failures come back as error texts, and the tests also
 * look at the folders afterwards to see that a refusal left nothing behind.
 */
#include "fin_report/report.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fin_core/testing/temp_folder.hpp"
#include "fin_report/exports.hpp"
#include "fin_report/pdf_report.hpp"

namespace fs = std::filesystem;
namespace report = fin_report::report;
using fin_core::testing::TempFolder;

namespace {

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky, so
  // the result compares directly with values such as 0600.
  return st.st_mode & 07777;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // A directory iterator gives names in no fixed order, so they are sorted before being compared
  // with a list.
  std::sort(out.begin(), out.end());
  return out;
}

// Letters and digits of any script shown here stay, as do inner spaces, "_" and "-"; other
// punctuation, control characters and broken UTF-8 are dropped. Dropping "&" from "Rent & bills"
// leaves the spaces on both sides of it, hence two in a row. Outer spaces go, the no-break and
// ideographic ones too, and a stem with nothing left becomes "marlow-report".
TEST(ReportStem, Cleaning) {
  const std::pair<std::string, std::string> cases[] = {
      {"Rent & bills: Q1/Q2", "Rent  bills Q1Q2"},
      {"../..", "marlow-report"},
      {"   ", "marlow-report"},
      {" Budget ", "Budget"},
      {"Caf\u00e9 \u00fcber", "Caf\u00e9 \u00fcber"},
      {"\u041e\u0442\u0447\u0451\u0442 \u0661\u0662",
       "\u041e\u0442\u0447\u0451\u0442 \u0661\u0662"},
      {"net_worth-2026", "net_worth-2026"},
      {"a.pdf", "apdf"},
      {"tab\there\nnew", "tabherenew"},
      {"$\u20ac\"'", "marlow-report"},
      {"\xff\xfe", "marlow-report"},
      {"\u00a0 x \u3000", "x"},
  };
  for (const auto& [stem, want] : cases) EXPECT_EQ(report::clean_stem(stem), want) << stem;
}

TEST(ReportSave, FreeNamesInAPrivateFolder) {
  TempFolder tmp;
  const auto exports = tmp / "data" / "Exports";
  struct Case {
    const char* what;
    std::vector<std::string> present;  // files; a name ending in "/" is a folder
    std::string stem;
    std::string extension;
    std::string want;
  };
  const Case cases[] = {
      {"first save", {}, "Budget", "csv", "Budget.csv"},
      {"two taken", {"Budget.csv", "Budget (2).csv"}, "Budget", "csv", "Budget (3).csv"},
      {"a gap is used", {"Budget (2).csv"}, "Budget", "csv", "Budget.csv"},
      {"a folder counts as taken", {"Budget.pdf/"}, "Budget", "pdf", "Budget (2).pdf"},
      {"a stem that climbs out", {}, "../..", "pdf", "marlow-report.pdf"},
      {"cleaned stem", {}, "Rent & bills: Q1/Q2", "pdf", "Rent  bills Q1Q2.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tmp / "data");
    // With no files present the folders are left out, so save_bytes has to create both levels
    // itself.
    if (!c.present.empty()) fs::create_directories(exports);
    for (const auto& name : c.present) {
      if (name.back() == '/') {
        fs::create_directory(exports / name.substr(0, name.size() - 1));
      } else {
        fin_core::testing::write_file(exports / name, "old");
      }
    }
    const auto saved = report::save_bytes(exports, c.stem, c.extension, "bytes");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, exports / c.want);
    EXPECT_EQ(fin_core::testing::read_file(*saved), "bytes");
    EXPECT_EQ(mode_of(*saved), 0600u);
    // Nothing may appear beside "data", which a stem such as "../.." would cause if its dots and
    // slashes survived.
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"data"});
  }
  // These modes are those of the last case, which starts without folders, so save_bytes made both.
  // A case with present files placed last would measure the folders made by create_directories
  // instead.
  EXPECT_EQ(mode_of(tmp / "data"), 0700u);
  EXPECT_EQ(mode_of(exports), 0700u);

  // A regular file stands where a parent folder is needed, so creating the folder below it fails
  // with the system's own text.
  fin_core::testing::write_file(tmp / "file", "x");
  const auto blocked = report::save_bytes(tmp / "file" / "Exports", "a", "csv", "x");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), "Not a directory");
}

TEST(ReportSave, KindsAndRefusedDocumentsCreateNothing) {
  TempFolder tmp;
  const auto exports = tmp / "Exports";
  const std::pair<std::string, std::string> kinds[] = {
      {"html", "Cash flow.html"},
      {"csv", "Cash flow.csv"},
      {"json", "Cash flow.json"},
      {"CSV", "Reports can be saved as html, csv, json."},
      {"pdf", "Reports can be saved as html, csv, json."},
      {" csv", "Reports can be saved as html, csv, json."},
  };
  // Kinds are matched exactly: upper case or a leading space is refused, and so is "pdf", which
  // save_pdf handles.
  for (const auto& [kind, want] : kinds) {
    const auto r = report::save_report(exports, "Cash flow", kind, "<p>x</p>");
    EXPECT_EQ(r ? r->filename().string() : r.error(), want) << kind;
  }
  EXPECT_EQ(names_in(exports),
            (std::vector<std::string>{"Cash flow.csv", "Cash flow.html", "Cash flow.json"}));

  const auto pdf_folder = tmp / "Reports";
  namespace pdf = fin_report::pdf_report;
  const auto refused =
      pdf::save_pdf(pdf_folder, "Long", {"Long", "", std::vector<pdf::Block>(2001, pdf::Note{""})});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "That report is too long to save as a PDF.");
  // The refusal comes before any folder is made.
  EXPECT_FALSE(fs::exists(pdf_folder));
  const auto saved = pdf::save_pdf(pdf_folder, "Rent & bills: Q1/Q2", {"Rent", "", {}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->filename(), "Rent  bills Q1Q2.pdf");
  EXPECT_EQ(fin_core::testing::read_file(*saved).substr(0, 8), "%PDF-1.5");
}

TEST(ExportFiles, SecondExportOfARangeGetsTheNextNumber) {
  TempFolder tmp;
  const auto name =
      fin_report::exports::file_name(*fin_core::day::parse_day("2025-01-01"),
                                     *fin_core::day::parse_day("2025-01-31"), std::nullopt);
  const auto first = fin_report::exports::write_new(tmp / "Exports", name, "csv", "a");
  const auto second = fin_report::exports::write_new(tmp / "Exports", name, "csv", "b");
  // Both results are checked before they are dereferenced.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->filename(), "marlow-transactions-2025-01-01-to-2025-01-31.csv");
  EXPECT_EQ(second->filename(), "marlow-transactions-2025-01-01-to-2025-01-31 (2).csv");
}

}  // namespace
