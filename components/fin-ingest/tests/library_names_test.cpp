/*
 * Checks how outside text becomes folder and file names for filed documents. Cleaning strips
 * separators, control characters and leading dots; the statement and document namers build a
 * folder and a file name from such parts and keep them short; a last step numbers a path that is
 * already taken. Tables hold the metadata beside the expected names, mostly compared with forward
 * slashes so that the platform's separator does not matter.
 */
#include "fin_ingest/library_names.hpp"

#include <gtest/gtest.h>

#include "outcome.hpp"

namespace fin_ingest::library {
namespace {

using testing::ymd;

TEST(LibraryClean, Cases) {
  // Separators and control characters become a space, runs of spaces shrink to one, and words of
  // dots alone go, so ..\..\x leaves x. Direction marks vanish without leaving a space. The
  // literal with \x7f is split because a hex escape would take the following b as one more digit.
  const std::pair<std::string, std::string> cases[] = {
      {"  Acme:  Bank/Visa  ", "Acme Bank Visa"},
      {"..\\..\\x", "x"},
      {"a. . b", "a. b"},
      {"***", ""},
      {"...Report...", "Report"},
      {"tab\there\nline\r", "tab here line"},
      {"..", ""},
      {"../../etc/passwd", "etc passwd"},
      {".hidden", "hidden"},
      {"a\x7f"
       "b\xc2\x85"
       "c",
       "a b c"},                                    // DEL and the C1 control NEL
      {"Caf\u00e9\u3000Tokyo", "Caf\u00e9 Tokyo"},  // ideographic space is white space
      {"a..b", "a..b"},
      {"invoice\u202efdp.exe", "invoicefdp.exe"},  // no direction mark turns a name around
      {"\u2067x\u2069 \u200fy\u061c", "x y"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(clean(in), want);
  }
}

// The date is fixed, hence 2026 in the folders and 2026-01-31 in the file names. Without last4 the
// file name carries no digits.
StatementMeta statement(std::string institution, std::string account, std::string ext,
                        std::optional<std::string> last4 = std::nullopt) {
  return {std::move(institution), std::move(account), std::move(ext), std::move(last4),
          ymd(2026, 1, 31)};
}

TEST(LibraryStatementNames, FolderAndFile) {
  struct Case {
    StatementMeta meta;
    std::string folder, file;
  };
  // The account is left out when the institution already contains it, whatever the case: ACME
  // CHECKING covers Checking. An institution cleaned to nothing files under Other and drops out of
  // the file name. The extension is lower-cased, and an empty one becomes pdf.
  const Case cases[] = {
      {statement("Acme Bank", "Checking", ".PDF", "1234"), "Statements/Acme Bank/2026",
       "2026-01-31 Acme Bank Checking 1234 statement.pdf"},
      {statement("Acme Checking Bank", "Checking", ".PDF", "1234"),
       "Statements/Acme Checking Bank/2026", "2026-01-31 Acme Checking Bank 1234 statement.pdf"},
      {statement("ACME CHECKING", "Checking", "csv"), "Statements/ACME CHECKING/2026",
       "2026-01-31 ACME CHECKING statement.csv"},
      {statement("***", "Checking", ""), "Statements/Other/2026",
       "2026-01-31 Checking statement.pdf"},
      {statement("Acme", "Savings", "..PDF"), "Statements/Acme/2026",
       "2026-01-31 Acme Savings statement.pdf"},
      {statement("Acme", "Savings", "Jpeg"), "Statements/Acme/2026",
       "2026-01-31 Acme Savings statement.jpeg"},
      // Outside text never leaves its folder nor hides: separators and dots are cleaned away,
      // the extension included.
      {statement("../..", "Checking", "csv/../../x", "../1"), "Statements/Other/2026",
       "2026-01-31 Checking 1 statement.csv x"},
      {statement(".bashrc", "Checking", "."), "Statements/bashrc/2026",
       "2026-01-31 bashrc Checking statement.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(folder(c.meta).generic_string(), c.folder);
    EXPECT_EQ(file_name(c.meta), c.file);
  }
}

TEST(LibraryDocNames, FolderAndFile) {
  struct Case {
    DocMeta meta;
    std::string folder, file;
  };
  const auto feb15 = ymd(2026, 2, 15);
  // Values are given by position, and several neighbours are texts, so a swapped pair would still
  // compile. Bills and statements are filed by name and then year, tax forms by year alone: the
  // tax year if given, else the year of the date. The raw file name steps in when no other name is
  // there, so x.pdf vanishes behind Gym. The word power is dropped because City Power contains it,
  // but Acme pay stays since Acme does not contain it.
  const Case cases[] = {
      {{LibraryKind::Bill, "", "City Power", "Electric", "scan.pdf", "PDF", "0042", {}, feb15},
       "Bills/City Power/2026",
       "2026-02-15 City Power Electric bill 0042.pdf"},
      {{LibraryKind::Receipt, "", "", "", "IMG_0001.jpeg", "jpeg", {}, {}, {}},
       "Receipts/Undated",
       "receipt (IMG_0001).jpeg"},
      {{LibraryKind::Tax, "W-2", "Acme Corp", "", "w2.pdf", "pdf", {}, 2025, {}},
       "Tax/2025",
       "2025 Acme Corp W-2.pdf"},
      {{LibraryKind::Tax, "1099-INT", "Bank", "", "", "", {}, {}, feb15},
       "Tax/2026",
       "2026 Bank 1099-INT.pdf"},
      {{LibraryKind::Other, "", "", "", "***", "txt", {}, {}, feb15},
       "Other/2026",
       "2026-02-15 document.txt"},
      {{LibraryKind::Other, "", "", "", "", "", {}, {}, {}}, "Other/Undated", "document.pdf"},
      {{LibraryKind::Other, "", "Gym", "", "x.pdf", "pdf", {}, {}, {}},
       "Other/Undated",
       "Gym document.pdf"},
      // Digits the raw name holds are not repeated; the test is case-sensitive on raw texts.
      {{LibraryKind::Statement, "", "Card 0042", "", "", "pdf", "0042", {}, feb15},
       "Statements/Card 0042/2026",
       "2026-02-15 Card 0042 statement.pdf"},
      {{LibraryKind::Paystub, "", "Acme", "Acme pay", "", "pdf", "ab12", {}, feb15},
       "Paystubs/2026",
       "2026-02-15 Acme Acme pay paystub ab12.pdf"},
      {{LibraryKind::Bill, "", "City Power", "power", "", "pdf", {}, {}, {}},
       "Bills/City Power/Undated",
       "City Power bill.pdf"},
      {{LibraryKind::Bill, "", "", "", "", "pdf", {}, {}, {}}, "Bills/Other/Undated", "bill.pdf"},
      // A tax form with nothing to name it is still not a hidden file.
      {{LibraryKind::Tax, "", "", "", "", "", {}, {}, {}}, "Tax/Undated", "document.pdf"},
      {{LibraryKind::Receipt, "", "", "", "../../.x.y.jpg", ".JPG/..", {}, {}, {}},
       "Receipts/Undated",
       "receipt (x.y).jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(doc_folder(c.meta).generic_string(), c.folder);
    EXPECT_EQ(doc_file_name(c.meta), c.file);
  }
}

TEST(LibraryNames, LongOutsideNamesAreCutToOneShortComponent) {
  const std::string long_name = std::string(100, 'a') + " " + std::string(150, 'z');
  // The substr calls below count bytes, so a cut into this 200-byte text must be even to fall
  // between characters.
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "\u00e9";  // two bytes each
  const auto feb15 = ymd(2026, 2, 15);
  struct Case {
    DocMeta meta;
    std::string folder_start, file;
  };
  // The name gives way so that the ending survives. In the first row 11 bytes of date and space,
  // 86 of name and 23 of ending make 120. In the second, the folder's 120th byte would be half a
  // character, so 119 remain. In the last, the extension is cut to 16 and leaves 103 for the name:
  // 103 + 1 + 16 = 120.
  const Case cases[] = {
      {{LibraryKind::Bill, "", accents, "Electric", "", "pdf", "0042", {}, feb15},
       "Bills/" + accents.substr(0, 120) + "/2026",
       "2026-02-15 " + accents.substr(0, 86) + " Electric bill 0042.pdf"},
      // A cut that would split a character keeps it whole, and no cut name ends in a dot.
      {{LibraryKind::Bill, "", "x" + accents, "", "", "pdf", {}, {}, feb15},
       "Bills/x" + accents.substr(0, 118) + "/2026",
       "2026-02-15 x" + accents.substr(0, 98) + " bill.pdf"},
      {{LibraryKind::Statement, "", std::string(119, 'b') + ". c", "", "", "pdf", {}, {}, feb15},
       "Statements/" + std::string(119, 'b') + "/2026",
       "2026-02-15 " + std::string(95, 'b') + " statement.pdf"},
      {{LibraryKind::Other,
        "",
        "",
        "",
        std::string(300, 'r') + ".pdf",
        std::string(40, 'p'),
        {},
        {},
        {}},
       "Other/Undated",
       std::string(103, 'r') + "." + std::string(16, 'p')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(doc_folder(c.meta).generic_string(), c.folder_start);
    EXPECT_EQ(doc_file_name(c.meta), c.file);
    EXPECT_LE(doc_file_name(c.meta).size(), 120u);
  }
  // The date in front and the words behind take 39 bytes, which leaves 81 of 120 for the name. The
  // folder has 120 for the name alone and so reaches 19 letters into the z.
  const StatementMeta statement{long_name, "Checking", "pdf", "1234", ymd(2026, 1, 31)};
  EXPECT_EQ(file_name(statement),
            "2026-01-31 " + std::string(81, 'a') + " Checking 1234 statement.pdf");
  EXPECT_EQ(folder(statement).generic_string(),
            "Statements/" + std::string(100, 'a') + " " + std::string(19, 'z') + "/2026");
}

TEST(LibraryUniquePath, NumbersATakenName) {
  // The taken path differs from the wanted one in case alone, yet counts as a clash. The result
  // keeps the case that was asked for.
  const std::set<std::string> one{"bills/city power/2026/A.PDF"};
  EXPECT_EQ(unique_path("Bills/City Power/2026/a.pdf", one).generic_string(),
            "Bills/City Power/2026/a (2).pdf");
  // Numbers start at 2 and go up until a path is free.
  const std::set<std::string> two{"Bills/City Power/2026/a.pdf", "Bills/City Power/2026/a (2).pdf"};
  EXPECT_EQ(unique_path("Bills/City Power/2026/a.pdf", two).generic_string(),
            "Bills/City Power/2026/a (3).pdf");
  // Without an extension the number goes at the end. A leading dot does not start an extension,
  // and of .tar.gz only .gz counts as one.
  EXPECT_EQ(unique_path("x/a", {"x/a"}).generic_string(), "x/a (2)");
  EXPECT_EQ(unique_path("x/.profile", {"x/.profile"}).generic_string(), "x/.profile (2)");
  EXPECT_EQ(unique_path("x/a.tar.gz", {"x/a.tar.gz"}).generic_string(), "x/a.tar (2).gz");
  // Backslash and slash compare as equal, but the returned path keeps its backslash. The test
  // calls string() because generic_string() would turn it into a slash on Windows.
  EXPECT_EQ(unique_path("x\\a.pdf", {"x/a.pdf"}).string(), "x\\a (2).pdf");
  EXPECT_EQ(unique_path("x/a.pdf", {"x/b.pdf", "y/a.pdf"}).generic_string(), "x/a.pdf");
  // Same letters but another length in bytes is another name.
  EXPECT_EQ(unique_path("x/\u00e9.pdf", {"x/\u00c9.pdf"}).generic_string(), "x/\u00e9.pdf");
}

}  // namespace
}  // namespace fin_ingest::library
