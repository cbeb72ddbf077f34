// The import commands through the dispatcher: files sent as byte lists, folders by path, the
// CSV mapping, and past balances; JSON in, JSON or the operation's message out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "../../../components/fin-ingest/tests/pdf_file.hpp"
#include "commands_fixture.hpp"
#include "fin_app/library/library.hpp"
#include "fin_core/money.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// In cents the rows add up to -450 + 200000 - 3000 = 196550, the total the tests below expect.
constexpr std::string_view kJan =
    "Date,Description,Amount\n"
    "2026-01-05,ZZQ COFFEE,-4.50\n"
    "2026-01-10,ZZQ PAYROLL,2000.00\n"
    "2026-01-20,ZZQ MYSTERY,-30.00\n";

// Overlaps the January file by its last line.
constexpr std::string_view kJanFeb =
    "Date,Description,Amount\n"
    "2026-01-20,ZZQ MYSTERY,-30.00\n"
    "2026-02-03,ZZQ OTHER,-12.00\n"
    "2026-02-10,ZZQ THIRD,-1.00\n";

// The two lines add up to -2500 + 10000 = 7500 cents, the same as the ledger balance of 75.00.
constexpr std::string_view kOfx =
    "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n"
    "<BANKACCTFROM><ACCTID>000123456789<ACCTTYPE>CHECKING</BANKACCTFROM>\n<BANKTRANLIST>\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260112<TRNAMT>-25.00<NAME>ZZQ HARDWARE\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260116<TRNAMT>100.00<NAME>ZZQ REFUND\n"
    "</BANKTRANLIST>\n<LEDGERBAL><BALAMT>75.00<DTASOF>20260131</LEDGERBAL>\n"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

// The content as the page sends it: a JSON list of byte values.
std::string byte_list(std::string_view content) {
  std::string out = "[";
  for (const char c : content) {
    // A size above 1 means a number already follows the bracket, so a comma is due. "AB" becomes
    // [65,66] and empty content becomes [].
    if (out.size() > 1) out += ',';
    // Without the cast, bytes of 128 and above would print as negative numbers where char is
    // signed, and the command takes 0 to 255.
    out += std::to_string(static_cast<unsigned char>(c));
  }
  return out + "]";
}

// Builds the arguments of import_file. Name and account go in unescaped, so they must not hold
// quotes, backslashes or control characters. The extra text lands just before the closing brace
// and has to start with its own comma.
std::string file_args(std::string_view name, std::string_view content, std::string_view account,
                      std::string_view extra = "") {
  return fmt::format(R"({{"name":"{}","bytes":{},"account":"{}","kind":"checking"{}}})", name,
                     byte_list(content), account, extra);
}

// The report's counts and balance check, the parts each import changes.
std::string counts(const fin_core::json::Json& report) {
  // A missing count shows up as -1, which makes the comparison fail with a readable text. The
  // balance is dumped as JSON so that null can be told from a number.
  return fmt::format("{} parsed, {} added, {} skipped, total {}, after {}",
                     report.value("parsed", -1), report.value("added", -1),
                     report.value("skippedDuplicates", -1), report.value("totalCents", -1),
                     report["balanceAfterCents"].dump());
}

class ImportCommands : public CommandsTest {};

TEST_F(ImportCommands, CsvThenTheSameFileThenAnOverlappingOne) {
  // The account name is trimmed, which is why the later imports under "Acme Bank" reach the same
  // account. A CSV states no closing balance, so the statement balance, the difference and
  // "reconciled" are all null.
  EXPECT_EQ(answer("import_file", file_args("jan.csv", kJan, "  Acme Bank ")),
            R"({"account":"Acme Bank","parsed":3,"added":3,"skippedDuplicates":0,)"
            R"("uncategorized":2,"totalCents":196550,"periodEnd":"2026-01-20","filedAs":null,)"
            R"("statementBalanceCents":null,"balanceAfterCents":196550,"reconciled":null,)"
            R"("differenceCents":null,"closingDayBalanceCents":null})");
  // The total covers every parsed row, even skipped ones, so it stays 196550 with nothing added.
  // The balance afterwards shows that the books did not move.
  EXPECT_EQ(counts(value("import_file", file_args("jan.csv", kJan, "Acme Bank"))),
            "3 parsed, 0 added, 3 skipped, total 196550, after 196550");
  // The total is -3000 - 1200 - 100 = -4300, but the -3000 row is already in the books. The
  // balance moves by the two new rows only: 196550 - 1300 = 195250.
  EXPECT_EQ(counts(value("import_file", file_args("janfeb.csv", kJanFeb, "Acme Bank"))),
            "3 parsed, 2 added, 1 skipped, total -4300, after 195250");
  const auto rows = value("all_transactions", R"({"from":"2026-01-01","to":"2026-02-28"})");
  // Three rows from January and two new ones from February; the shared row is there once.
  EXPECT_EQ(rows.size(), 5u);
}

TEST_F(ImportCommands, OnlyTheFileCommandFilesTheStatement) {
  const auto library = folder.path() / "library";
  // The books need a library folder before filing is possible at all, so the null below comes from
  // the command used and not from a missing library.
  books->with([&](fin_app::App& books_app) { fin_app::library::with_library(books_app, library); });
  EXPECT_EQ(
      value("import_statement", fmt::format(R"({{"bytes":{},"account":"Acme","kind":"checking"}})",
                                            byte_list(kJan)))["filedAs"],
      nullptr);
  EXPECT_FALSE(std::filesystem::exists(library / "Statements"));
  const auto filed = value("import_file", file_args("feb.csv", kJanFeb, "Acme"));
  // The path is made of the account, the year and date of the last row, 2026-02-10, the account
  // kind and the extension of the file sent.
  EXPECT_EQ(filed["filedAs"], "Statements/Acme/2026/2026-02-10 Acme Checking statement.csv");
  EXPECT_TRUE(std::filesystem::is_regular_file(library / filed["filedAs"].get<std::string>()));
}

// Covers the two formats that carry balances. The same OFX bytes are sent twice to check that its
// lines are recognized as duplicates, as CSV rows are.
TEST_F(ImportCommands, OfxAndPdfStatements) {
  EXPECT_EQ(counts(value("import_statement",
                         fmt::format(R"({{"bytes":{},"account":"Card","kind":"credit"}})",
                                     byte_list(kOfx)))),
            "2 parsed, 2 added, 0 skipped, total 7500, after 7500");
  EXPECT_EQ(counts(value("import_statement",
                         fmt::format(R"({{"bytes":{},"account":"Card","kind":"credit"}})",
                                     byte_list(kOfx)))),
            "2 parsed, 0 added, 2 skipped, total 7500, after 7500");

  // The amounts carry no sign, so the running balance decides: 1,000.00 to 995.50 is money out,
  // and 995.50 to 1,495.50 is money in. That gives -450 + 50000 = 49550 cents.
  const std::string pdf = fin_ingest::testing::pdf_with_lines(
      {"First Bank statement 2024", "Beginning balance 1,000.00", "01/15 ZZQ SHOP 4.50 995.50",
       "01/16 ZZQ WAGES 500.00 1,495.50", "Ending balance 1,495.50"});
  const auto report = value("import_file", file_args("statement.pdf", pdf, "First Bank"));
  EXPECT_EQ(counts(report), "2 parsed, 2 added, 0 skipped, total 49550, after 49550");
  EXPECT_EQ(report["statementBalanceCents"], 149550);
  // The new account starts without the 1,000.00 the statement opened with, so the books end at
  // 49550 against 149550 stated. The difference is 100000 cents and the import counts as not
  // reconciled, though both lines were added.
  EXPECT_EQ(report["reconciled"], false);
  EXPECT_EQ(report["differenceCents"], 100000);
}

TEST_F(ImportCommands, Refusals) {
  // An account name of spaces alone is trimmed to nothing and refused like an empty one.
  const std::string blank_account = file_args("jan.csv", kJan, "   ");
  const std::string not_a_table = fmt::format(R"({{"bytes":{}}})", byte_list("just one line"));
  // Covers three layers of refusal: arguments of the wrong shape, where 256 does not fit a byte;
  // values the command rejects; and a folder the system cannot open, whose own error text is
  // passed on.
  const Step steps[] = {
      {"import_file", blank_account, "! Give the account a name."},
      {"import_statement", R"({"bytes":[44],"account":" ","kind":"checking"})",
       "! Give the account a name."},
      {"import_file", R"({"name":"a.csv","bytes":[1,256],"account":"A","kind":"checking"})",
       "! invalid args `bytes` for command `import_file`: invalid value: integer `256`, "
       "expected u8"},
      {"import_file", R"({"name":"a.csv","bytes":"abc","account":"A","kind":"checking"})",
       "! invalid args `bytes` for command `import_file`: invalid type: string \"abc\", "
       "expected a sequence"},
      {"import_file", R"({"name":"a.csv","bytes":[],"account":"A"})",
       "! invalid args `kind` for command `import_file`: command import_file missing required "
       "key kind"},
      {"csv_preview", not_a_table, "! This doesn't look like a CSV table with a header row."},
      {"import_folder", R"({"path":"/no/such/folder","account":"A","kind":"checking"})",
       "! Could not open that folder: No such file or directory"},
  };
  run(steps);
  // Nothing refused reached the books.
  EXPECT_EQ(answer("accounts"), "[]");
}

// Checks the whole reply body rather than the message alone, because the "kind" field beside the
// error is what lets the page tell a missing column from other refusals.
TEST_F(ImportCommands, AReaderRefusalTellsThePageItsKind) {
  struct Case {
    std::string_view command;
    std::string args;
    std::string_view body;
  };
  // Each file lacks one thing. "When" is not taken for a date column; with "Date" present, the
  // missing amount column is reported instead. If both are missing, as in "When,Money", the date
  // is named first.
  const Case cases[] = {
      {"import_file", file_args("odd.csv", "When,What,Money\n2026-01-01,ZZQ ITEM,-1.00\n", "A"),
       R"({"ok":false,"error":"could not find a date column","kind":"no_date_column"})"},
      {"import_file", file_args("odd.csv", "Date,Description\n2026-01-01,ZZQ ITEM\n", "A"),
       R"({"ok":false,"error":"could not find an amount column","kind":"no_amount_column"})"},
      {"import_statement",
       fmt::format(R"({{"bytes":{},"account":"A","kind":"checking"}})", byte_list("When,Money\n")),
       R"({"ok":false,"error":"could not find a date column","kind":"no_date_column"})"},
      // Refusals the page only shows have no kind.
      {"import_file", file_args("jan.csv", kJan, " "),
       R"({"ok":false,"error":"Give the account a name."})"},
  };
  for (const Case& c : cases) EXPECT_EQ(body(c.command, c.args), c.body) << c.args;
  EXPECT_EQ(answer("accounts"), "[]");
}

TEST_F(ImportCommands, PreviewThenMappedImport) {
  std::string csv = "When,What,Money\n";
  // Ten rows with different dates and descriptions, so none is skipped as a duplicate, and more
  // than the five rows a preview returns.
  for (int day = 1; day <= 10; ++day)
    csv += fmt::format("2026-01-{:02},ZZQ ITEM {},-1.00\n", day, day);
  const auto preview = value("csv_preview", fmt::format(R"({{"bytes":{}}})", byte_list(csv)));
  EXPECT_EQ(preview["headers"].dump(), R"(["When","What","Money"])");
  EXPECT_EQ(preview["rows"].size(), 5u);
  EXPECT_EQ(preview["rows"][0].dump(), R"(["2026-01-01","ZZQ ITEM 1","-1.00"])");

  // Sends the same file each time and changes just the column pick, so each answer depends on the
  // pick alone.
  const auto mapped = [&](std::string_view pick) {
    return answer("import_file_mapped",
                  file_args("odd.csv", csv, "Acme", fmt::format(R"(,"pick":{})", pick)));
  };
  struct Case {
    std::string_view pick;
    std::string_view answer;
  };
  // Columns count from 0, so this file of three has 0 to 2 and 3 is out of range. A pick must name
  // a date, must name an amount or the out and in pair, and may use a column once. A repeated key
  // in the JSON is refused while the arguments are read.
  const Case refusals[] = {
      {R"({"date":0,"amount":3})", "! Pick columns from this file."},
      {R"({"description":1,"amount":2})", "! Pick the column with the date."},
      {R"({"date":0,"description":1})",
       "! Pick the amount column, or the money out and money in columns."},
      {R"({"date":2,"amount":2})", "! Each column can only be used once."},
      {R"({"date":0,"date":1,"amount":2})",
       "! invalid args `pick` for command `import_file_mapped`: duplicate field `date`"},
  };
  for (const Case& c : refusals) EXPECT_EQ(mapped(c.pick), c.answer) << c.pick;

  const auto report = fin_core::json::parse(mapped(R"({"date":0,"description":1,"amount":2})"));
  ASSERT_TRUE(report);
  // Ten rows of -1.00 make -1000 cents. That all ten are added also shows that the refused picks
  // left nothing behind.
  EXPECT_EQ(counts(*report), "10 parsed, 10 added, 0 skipped, total -1000, after -1000");
}

TEST_F(ImportCommands, FolderTwiceImportsOnlyOnce) {
  const auto dir = folder.path() / "statements";
  std::filesystem::create_directories(dir);
  // Each stream is a temporary, closed at the end of its statement, so the files are complete on
  // disk before the import reads them.
  std::ofstream(dir / "a.csv") << kJan;
  std::ofstream(dir / "b.ofx") << kOfx;
  std::ofstream(dir / "notes.txt") << "not a statement";
  // The path has a space before it and a newline after it, the latter as a JSON escape, and the
  // command must trim both to find the folder.
  const std::string args =
      fmt::format(R"({{"path":" {}\n","account":"Acme","kind":"checking"}})", dir.string());
  const auto first = value("import_folder", args);
  // The text file is not counted as found, nor listed as failed: it is passed over by its type.
  EXPECT_EQ(first["found"], 2);
  EXPECT_EQ(first["alreadyImported"], 0);
  ASSERT_EQ(first["imported"].size(), 2u);
  EXPECT_EQ(first["imported"][0]["account"], "Acme");
  // The results come in file name order, a.csv with its three rows and then b.ofx with its two.
  EXPECT_EQ(first["imported"][0]["added"], 3);
  EXPECT_EQ(first["imported"][1]["added"], 2);
  EXPECT_EQ(first["failed"].dump(), "[]");
  // Files imported before are recognized as whole files: they count under "alreadyImported" and
  // get no report of their own, unlike a repeated import_file, which reports skipped rows.
  EXPECT_EQ(answer("import_folder", args),
            R"({"found":2,"alreadyImported":2,"imported":[],"failed":[]})");
}

TEST_F(ImportCommands, PastBalances) {
  // The steps share one growing list, so their order matters. A line without a month is reported
  // by its number and does not hold back the good line beside it: "1,234.56" is stored as 123456
  // cents. January is sent after March yet listed first, as entries are sorted by month. Removing
  // a month that has no entry is no error and returns the list unchanged.
  const Step steps[] = {
      {"past_balances", "{}", "[]"},
      {"import_past_balances", R"({"text":"2024-03 1,234.56\nsomething else"})",
       R"({"added":1,"replaced":0,"problems":["Line 2: no month found in \"something else\"."],)"
       R"("entries":[{"month":"2024-03","netWorthCents":123456}]})"},
      {"import_past_balances", R"({"text":"2024-01 -50"})",
       R"({"added":1,"replaced":0,"problems":[],"entries":[{"month":"2024-01","netWorthCents":-5000},)"
       R"({"month":"2024-03","netWorthCents":123456}]})"},
      {"past_balances", "{}",
       R"([{"month":"2024-01","netWorthCents":-5000},{"month":"2024-03","netWorthCents":123456}])"},
      {"remove_past_balance", R"({"month":"2024-02"})",
       R"([{"month":"2024-01","netWorthCents":-5000},{"month":"2024-03","netWorthCents":123456}])"},
      {"remove_past_balance", R"({"month":"2024-01"})",
       R"([{"month":"2024-03","netWorthCents":123456}])"},
      {"import_past_balances", R"({"text":5})",
       "! invalid args `text` for command `import_past_balances`: invalid type: integer `5`, "
       "expected a string"},
  };
  run(steps);
}

}  // namespace
}  // namespace marlow_desktop_lib
