/*
 * Checks how account lines become export text, from single cells up to a whole CSV file and a
 * zipped workbook. The first tests feed literals to the text helpers for cells, amounts, days and
 * file names. The later ones build a small set of books, turn it into rows sorted by day and
 * limited to a side, and pass those rows to the CSV or workbook writer. The same flag must reach
 * the row builder and the writer when the Side column is wanted, since each takes it separately.
 */
#include "fin_report/exports.hpp"

#include <gtest/gtest.h>

#include "zip_reader.hpp"

namespace ex = fin_report::exports;
using ex::Side;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid day.
fin_core::day::Day day(const char* text) {
  return *fin_core::day::parse_day(text);
}

TEST(ExportText, CsvCells) {
  // A text that starts with =, +, -, @, tab or carriage return gets a leading apostrophe, so that
  // a spreadsheet does not take it for a formula, unless the whole text reads as a signed number.
  // So -1e5 stays as it is, while -1e, which lacks its exponent digits, becomes '-1e. Quoting
  // comes after that: the apostrophe ends up inside the quotes, and inner quotes are doubled.
  const std::pair<std::string, std::string> cases[] = {
      {"-12.50", "-12.50"},
      {"+3", "+3"},
      {"-42", "-42"},
      {"-.5", "-.5"},
      {"+5.", "+5."},
      {"-1e5", "-1e5"},
      {"-2.5E-3", "-2.5E-3"},
      {"-inf", "-inf"},
      {"+Infinity", "+Infinity"},
      {"-NaN", "-NaN"},
      {"=SUM(A1)", "'=SUM(A1)"},
      {"-", "'-"},
      {"@home", "'@home"},
      {"+1 555", "'+1 555"},
      {"-1e", "'-1e"},
      {"-e5", "'-e5"},
      {"-5 ", "'-5 "},  // no white space around a number
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {" -5", " -5"},
      {"Smith, J", "\"Smith, J\""},
      {"a\"b", "\"a\"\"b\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"=HYPERLINK(\"http://x.example\",\"y\")",
       "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"y\"\")\""},
      {"", ""},
      {"Caf\u00e9", "Caf\u00e9"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ex::cell(text), want) << text;

  // Amounts are whole cents. The sign has to survive when the whole part is zero: -5 gives -0.05,
  // where dividing by 100 alone would lose the minus.
  const std::pair<std::int64_t, const char*> amounts[] = {
      {-1234, "-12.34"}, {7, "0.07"}, {-5, "-0.05"}, {0, "0.00"}, {123456789, "1234567.89"}};
  for (const auto& [cents, want] : amounts) EXPECT_EQ(ex::amount(cents), want);
}

TEST(ExportText, DaysAndNames) {
  // White space around a day is dropped before reading, but the refusal quotes the text untrimmed,
  // hence the two spaces in the fifth case. Month and day need two digits each, and a path tacked
  // on after a valid day is refused.
  const std::pair<std::string, std::string> days[] = {
      {"2026-01-05", "2026-01-05"},
      {" 2026-01-05\t", "2026-01-05"},
      {"2026-01-01/../../x", "not a date: 2026-01-01/../../x"},
      {"2026-13-01", "not a date: 2026-13-01"},
      {" 2026-1-5 ", "not a date:  2026-1-5 "},
      {"", "not a date: "},
  };
  for (const auto& [text, want] : days) {
    const auto d = ex::read_day(text);
    EXPECT_EQ(d ? fin_core::day::format_day(*d) : d.error(), want) << text;
  }
  // Without a side the name has no side word at all, rather than a word for both.
  const std::pair<std::optional<Side>, const char*> names[] = {
      {std::nullopt, "marlow-transactions-2025-01-01-to-2025-01-31"},
      {Side::Business, "marlow-business-transactions-2025-01-01-to-2025-01-31"},
      {Side::Personal, "marlow-personal-transactions-2025-01-01-to-2025-01-31"},
  };
  for (const auto& [side, want] : names)
    EXPECT_EQ(ex::file_name(*ex::read_day(" 2025-01-01 "), day("2025-01-31"), side), want);
}

// Accounts 1 (personal) and 2 (business) are open, 3 is closed; lines out of order.
struct Fixture {
  // The fields after the id are account, day, cents, payee, memo and category. Ids 3 and 1 share a
  // day and are listed in that order, yet the rows must come out with 1 first.
  std::vector<ex::Line> lines{
      {5, 2, day("2026-01-06"), -4000, "Software", "", "Apps"},
      {3, 1, day("2026-01-05"), -3000, "Office lunch", "", "Meals"},
      {1, 1, day("2026-01-05"), -1000, "Grocer", "weekly", "Food"},
      {4, 1, day("2026-01-04"), -5000, "Costco", "", "Shopping"},
      {2, 2, day("2026-01-03"), -2000, "Printer", "", std::nullopt},
      {6, 3, day("2026-01-02"), 700, "Refund", "", "Food"},
  };
  ex::Books books{
      {{1, "Checking"}, {2, "Biz card"}},
      {{1, Side::Personal}, {2, Side::Business}, {3, Side::Personal}},
      {{3, Side::Business}},
      {{4, {{"Food", -3000, std::nullopt}, {"Supplies", -2000, Side::Business}}},
       {5, {{"Apps", -2500, std::nullopt}, {"Hosting", -1500, std::nullopt}}}},
  };
};

// Flattens each row to one string so that a failed comparison can be read. The memo is left out,
// so these cases do not cover it.
std::vector<std::string> shown(const std::vector<ex::Row>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows)
    out.push_back(fin_core::day::format_day(r.day) + "|" + r.account + "|" + r.payee + "|" +
                  r.category + "|" + r.side + "|" + std::to_string(r.cents));
  return out;
}

TEST(ExportRows, EverySideCase) {
  struct Case {
    const char* what;
    bool business;
    std::optional<Side> only;
    std::vector<std::string> want;
  };
  // With the business side off, splits are not applied and the side stays empty. The closed
  // account has no name to show, and a missing category is an empty text.
  const std::vector<std::string> books_off = {
      "2026-01-02||Refund|Food||700",
      "2026-01-03|Biz card|Printer|||-2000",
      "2026-01-04|Checking|Costco|Shopping||-5000",
      "2026-01-05|Checking|Grocer|Food||-1000",
      "2026-01-05|Checking|Office lunch|Meals||-3000",
      "2026-01-06|Biz card|Software|Apps||-4000",
  };
  const Case cases[] = {
      {"business side off", false, std::nullopt, books_off},
      {"business side off ignores the side asked for", false, Side::Business, books_off},
      {"every side",
       true,
       std::nullopt,
       {"2026-01-02||Refund|Food|Personal|700", "2026-01-03|Biz card|Printer||Business|-2000",
        "2026-01-04|Checking|Costco|Food|Personal|-3000",
        "2026-01-04|Checking|Costco|Supplies|Business|-2000",
        "2026-01-05|Checking|Grocer|Food|Personal|-1000",
        "2026-01-05|Checking|Office lunch|Meals|Business|-3000",
        "2026-01-06|Biz card|Software|Apps|Business|-4000"}},
      {"personal",
       true,
       Side::Personal,
       {"2026-01-02||Refund|Food|Personal|700", "2026-01-04|Checking|Costco|Food|Personal|-3000",
        "2026-01-05|Checking|Grocer|Food|Personal|-1000"}},
      {"business",
       true,
       Side::Business,
       {"2026-01-03|Biz card|Printer||Business|-2000",
        "2026-01-04|Checking|Costco|Supplies|Business|-2000",
        "2026-01-05|Checking|Office lunch|Meals|Business|-3000",
        "2026-01-06|Biz card|Software|Apps|Business|-2500",
        "2026-01-06|Biz card|Software|Hosting|Business|-1500"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    EXPECT_EQ(shown(ex::rows(f.lines, f.books, c.business, c.only)), c.want) << c.what;
  }
  // A line with no side anywhere is personal.
  Fixture f;
  f.books.account_sides.clear();
  EXPECT_EQ(ex::rows(f.lines, f.books, true, Side::Personal).size(), 6u);
}

TEST(ExportRows, CsvText) {
  Fixture f;
  // The memo goes on a business line and the payee on a personal one, so each shows up in a
  // different export below.
  f.lines[1].memo = "=HYPERLINK(\"x\")";
  f.lines[2].payee = "Smith, J";
  const auto rows = ex::rows(f.lines, f.books, true, Side::Personal);
  EXPECT_EQ(ex::csv(rows, true),
            "Date,Account,Payee,Memo,Amount,Category,Side\r\n"
            "2026-01-02,,Refund,,7.00,Food,Personal\r\n"
            "2026-01-04,Checking,Costco,,-30.00,Food,Personal\r\n"
            "2026-01-05,Checking,\"Smith, J\",weekly,-10.00,Food,Personal\r\n");
  // Without rows the header is still written, and the false flag drops the Side column.
  EXPECT_EQ(ex::csv({}, false), "Date,Account,Payee,Memo,Amount,Category\r\n");
  const auto business = ex::rows(f.lines, f.books, true, Side::Business);
  // The memo is both marked with an apostrophe and quoted, while the negative amount stays a bare
  // number. The line break right after Meals shows that no empty Side cell is left behind.
  EXPECT_NE(ex::csv(business, false).find(",\"'=HYPERLINK(\"\"x\"\")\",-30.00,Meals\r\n"),
            std::string::npos);
}

TEST(ExportRows, Workbook) {
  Fixture f;
  auto rows = ex::rows(f.lines, f.books, true, Side::Personal);
  const auto bytes = ex::workbook(std::move(rows), true);
  ASSERT_TRUE(bytes);
  const auto xml = fin_report::testing::part(*bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<c r=\"G1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Side</t>"),
            std::string::npos);
  // 46024 is the spreadsheet serial number of 2026-01-02, so the day is stored as a number and not
  // as text. The empty account still gets its cell.
  EXPECT_NE(xml.find("<row r=\"2\"><c r=\"A2\" s=\"3\"><v>46024</v></c>"
                     "<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"></t></is></c>"),
            std::string::npos);
  EXPECT_NE(xml.find("<c r=\"E3\" s=\"2\"><v>-30.00</v></c>"), std::string::npos);
  // Seven columns, and the header plus three personal rows.
  EXPECT_NE(xml.find("<autoFilter ref=\"A1:G4\"/>"), std::string::npos);
  EXPECT_NE(
      fin_report::testing::part(*bytes, "xl/workbook.xml").find("<sheet name=\"Transactions\""),
      std::string::npos);

  const auto empty = ex::workbook({}, false);
  const auto empty_xml = fin_report::testing::part(*empty, "xl/worksheets/sheet1.xml");
  EXPECT_NE(empty_xml.find("<autoFilter ref=\"A1:F1\"/>"), std::string::npos);
  EXPECT_EQ(empty_xml.find("<row r=\"2\""), std::string::npos);

  // A sheet holds 1,048,576 rows and the header takes one, so one line fewer is the most that
  // fits.
  EXPECT_TRUE(ex::fits_one_sheet(1'048'575));
  const auto too_many = ex::fits_one_sheet(1'048'576);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(
      too_many.error(),
      "That range has too many lines for one sheet. Export it as CSV, or pick a shorter range.");
}

}  // namespace
