/*
 * PDF statement reading is tested from the smallest piece upwards: single words as money, dates at
 * the start of a line, lines as rows, the statement's year, and then the signs and closing balance
 * worked out from whole texts. The last tests build real PDF bytes and send them through
 * extract_text and the general statement functions. Small helpers turn each result into a string
 * so that the tables stay readable. One fixed clock serves the tests that need a current date, so
 * results do not depend on the day they run.
 */
#include "fin_ingest/pdf.hpp"

#include <gtest/gtest.h>

#include "fin_ingest/sniff.hpp"
#include "outcome.hpp"
#include "pdf_file.hpp"

namespace fin_ingest {
namespace {

using fin_core::day::format_day;
using pdf::Amount;
using pdf::AmountSign;
using testing::describe;
using testing::ymd;

// Its year, 2024, is what a statement gets when its text names no usable year.
const fin_core::FixedClock kClock(ymd(2024, 6, 15));

// The cents stay positive and the sign is reported apart, so "(45.00)" becomes "4500 minus". An
// unmarked amount prints no word at all, which keeps it distinct from an explicit plus; parse_text
// treats the two differently.
std::string money(std::string_view word) {
  const auto m = pdf::parse_money(word);
  if (!m) return "not money";
  const char* sign = m->sign == AmountSign::Minus  ? " minus"
                     : m->sign == AmountSign::Plus ? " plus"
                                                   : "";
  return std::to_string(m->cents) + sign;
}

TEST(PdfMoney, Words) {
  // A word is money only with exactly two decimals and at least one digit before the point. Commas
  // are optional, but when present they must split the digits into threes, so "1234,567.00" is
  // refused. The minus goes before the dollar sign, not after it, and CR or dr must be in a single
  // case. The last two rows sit on either side of the 64-bit maximum, one cent apart.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1,234.56", "123456"},
      {"(45.00)", "4500 minus"},
      {"45.00-", "4500 minus"},
      {"-$45.00", "4500 minus"},
      {"45.00CR", "4500 plus"},
      {"45.00dr", "4500 minus"},
      {"+1.00", "100 plus"},
      {"$0.99", "99"},
      {" 12.50 ", "1250"},
      {"45.00Cr", "not money"},
      {"12,34.00", "not money"},
      {"1234,567.00", "not money"},
      {"125", "not money"},
      {"1.5", "not money"},
      {"1.500", "not money"},
      {".50", "not money"},
      {"$-5.00", "not money"},
      {"CR", "not money"},
      {"()", "not money"},
      {"1,.00", "not money"},
      {"abc.de", "not money"},
      {"92233720368547758.07", "9223372036854775807"},
      {"92233720368547758.08", "not money"},
  };
  for (const auto& [word, want] : cases) {
    SCOPED_TRACE(word);
    EXPECT_EQ(money(word), want);
  }
}

std::string leading(std::string_view line) {
  // Runs of spaces produce no empty words. The views point into line, which outlives the call to
  // leading_date.
  const auto words = [&] {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
      // For the last word find returns npos. Clipping it to the line's size makes the next i
      // larger than the size and ends the loop; unclipped, j + 1 would wrap to 0 and the scan
      // would start over without end.
      const auto j = std::min(line.find(' ', i), line.size());
      if (j > i) out.push_back(line.substr(i, j - i));
      i = j + 1;
    }
    return out;
  }();
  const auto d = pdf::leading_date(words, 2024);
  if (!d) return "none";
  // The word count tells a caller where the description begins: "Jan 15, 2023 Transfer" uses three
  // words, "Jan 15 Transfer" two with the year filled in from the argument.
  return format_day(d->day) + " " + std::to_string(d->words_used) +
         (d->year_inferred ? " inferred" : "");
}

TEST(PdfLeadingDate, Forms) {
  // A number after the day is taken as the year only when it is plausible. 1989 is not, so "Feb 29
  // 1989" uses two words and becomes 29 February 2024, a leap day. With 2024 written out, "Feb 30
  // 2024" is an impossible date and gives none. A longer word that merely starts with a month
  // name, such as "Mayday", does not count.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Jan 15, 2023 Transfer", "2023-01-15 3"},
      {"Jan 15 Transfer", "2024-01-15 2 inferred"},
      {"Jan. 15 x", "2024-01-15 2 inferred"},
      {"SEPT 3 x", "2024-09-03 2 inferred"},
      {"Feb 30 2024", "none"},
      {"Feb 29 1989", "2024-02-29 2 inferred"},
      {"Jan x", "none"},
      {"Jan", "none"},
      {"01/15/2023 x", "2023-01-15 1"},
      {"2023-01-15", "2023-01-15 1"},
      {"01/15 COFFEE", "2024-01-15 1 inferred"},
      {"+1/+2", "2024-01-02 1 inferred"},
      {"13/01", "none"},
      {"02/30", "none"},
      {"15 Jan 2024", "none"},
      {"", "none"},
      {"Mayday 1", "none"},
  };
  for (const auto& [line, want] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(leading(line), want);
  }
}

TEST(PdfRows, ShapesOfLines) {
  // Nine lines give four rows. Undated lines, dated lines without an amount and dated balance
  // summaries are dropped, but "Balance adjustment" is a transaction and stays. In the third line
  // the second date is removed from the text, and of the two amounts the last is the running
  // balance.
  const auto rs = pdf::rows(
      "Beginning Balance 1,000.00\n01/01 Beginning balance 1,000.00\n01/15 01/16 ONLINE TRANSFER "
      "50.00 450.00\r\n"
      "01/31 Ending balance 1,200.00\n01/31 Balance 1,200.00\n01/31 Balance adjustment 5.00\n"
      "01/15 Page 2\nJan 15, 2024 Transfer 100.00\n01/20 12.00\n",
      2024);
  ASSERT_EQ(rs.size(), 4u);
  EXPECT_EQ(rs[0], (pdf::Row{"ONLINE TRANSFER", Amount{5000, AmountSign::Unmarked},
                             Amount{45000, AmountSign::Unmarked}, ymd(2024, 1, 15), true}));
  EXPECT_EQ(rs[1].text, "Balance adjustment");
  EXPECT_EQ(rs[1].balance, std::nullopt);
  EXPECT_EQ(rs[2], (pdf::Row{"Transfer", Amount{10000, AmountSign::Unmarked}, std::nullopt,
                             ymd(2024, 1, 15), false}));
  // A date and an amount are enough for a row; the description may be empty.
  EXPECT_EQ(rs[3].text, "");
}

std::string days_of(std::string_view text) {
  std::string out;
  // The year is found from the same text first, because rows needs it for dates such as 12/28 that
  // carry none.
  for (const auto& r : pdf::rows(text, pdf::statement_year(text, kClock)))
    out += format_day(r.day) + " ";
  return out;
}

TEST(PdfRows, StatementsAcrossNewYear) {
  const std::string lines = "12/28 A 1.00\n12/30 B 1.00\n01/02 C 1.00\n01/05 D 1.00\n";
  // 2024 is the most frequent year and 2025 is also named, so December keeps 2024 and January
  // moves forward.
  EXPECT_EQ(days_of("2024 2024 2025 Statement\n" + lines),
            "2024-12-28 2024-12-30 2025-01-02 2025-01-05 ");
  // Without a mention of 2025 the January rows keep 2024 and December moves back to 2023, even
  // though the text does not name that year.
  EXPECT_EQ(days_of("2024 2024 Statement\n" + lines),
            "2023-12-28 2023-12-30 2024-01-02 2024-01-05 ");
  // A summer month means the statement is a long one, not one across New Year.
  EXPECT_EQ(days_of("2024\n" + lines + "06/01 E 1.00\n"),
            "2024-12-28 2024-12-30 2024-01-02 2024-01-05 2024-06-01 ");
  // 29 February does not exist in the corrected year and keeps its own.
  EXPECT_EQ(days_of("2024 2024 2025\n12/30 A 1.00\n02/29 B 1.00\n"), "2024-12-30 2024-02-29 ");
}

TEST(PdfYear, CountsAndTies) {
  // Four digits count even between letters, as in "x2024y", but not inside a longer number such as
  // 12024. 1989 and 2101 fall outside the accepted years, while 2100 is still inside.
  EXPECT_EQ(pdf::year_counts("2023 x2024y 12024 1989 2100 2101 2023"),
            (std::map<int, std::size_t>{{2023, 2}, {2024, 1}, {2100, 1}}));
  // In a tie 2024 wins, which is both the later year and the clock's.
  EXPECT_EQ(pdf::statement_year("2023 2023 2023 2024 2024 2024", kClock), 2024);
  EXPECT_EQ(pdf::statement_year("2023 2023 2024", kClock), 2023);
  EXPECT_EQ(pdf::statement_year("no year here 1800", kClock), 2024);
}

TEST(PdfParseText, SignsFromBalancesMarksAndCardPhrases) {
  // With running balances the sign comes from the change: 1,000.00 to 995.50 is a fall of 4.50, so
  // the coffee is -450. One row that does not fit refuses the whole text, as with the ATM row,
  // where the balance falls by 95.50 instead of 20.00. Without balances, marks decide and unmarked
  // amounts are money in, unless a card phrase such as "Minimum Payment Due" turns them around:
  // purchases become negative and the -200.00 payment positive. A first row with a balance needs
  // an opening balance or a mark to settle its sign.
  const std::pair<std::string, std::string> cases[] = {
      {"Statement 2024\nBeginning balance 1,000.00\n01/15 COFFEE SHOP 4.50 995.50\n01/16 PAYROLL "
       "500.00 1,495.50\n",
       "2024-01-15 -450 COFFEE SHOP; 2024-01-16 50000 PAYROLL"},
      {"Statement 2024\nBeginning balance 1,000.00\n01/15 COFFEE SHOP 4.50 995.50\n01/16 PAYROLL "
       "500.00 1,495.50\n"
       "01/17 ATM 20.00 1,400.00\n",
       "row 3: the balance after \"ATM\" doesn't match the amount, so the lines can't be read "
       "reliably"},
      {"2024\nMinimum Payment Due 25.00\n02/03 GROCERY 56.20\n02/05 PAYMENT THANK YOU "
       "-200.00\n02/06 REFUND 3.00CR\n",
       "2024-02-03 -5620 GROCERY; 2024-02-05 20000 PAYMENT THANK YOU; 2024-02-06 300 REFUND"},
      {"2024\n02/03 GROCERY 56.20\n02/04 FEE 5.00-\n",
       "2024-02-03 5620 GROCERY; 2024-02-04 -500 FEE"},
      {"2024\n02/03 GROCERY 56.20 943.80\n",
       "row 1: can't tell whether \"GROCERY\" is money in or out. Download a CSV or OFX file "
       "instead."},
      {"2024\n02/03 WITHDRAWAL 56.20- 943.80\n02/04 DEPOSIT 6.20 950.00\n",
       "2024-02-03 -5620 WITHDRAWAL; 2024-02-04 620 DEPOSIT"},
      {"2024\nOpening balance (overdrawn) (10.00)\n02/03 DEPOSIT 15.00 5.00\n",
       "2024-02-03 1500 DEPOSIT"},
      {"2024\nPrevious balance\n02/03 X 1.00\n", "2024-02-03 100 X"},
      // Both balances on one summary line, in either order: each is read after its own label.
      {"Statement 2024\nBeginning balance $1,482.10   Ending balance $1,703.82\n10/02 PAYROLL "
       "250.00 1,732.10\n10/05 GROCER 28.28 1,703.82\n",
       "2024-10-02 25000 PAYROLL; 2024-10-05 -2828 GROCER"},
      {"Statement 2024\nEnding balance $1,703.82 Beginning balance $1,482.10\n10/02 PAYROLL "
       "250.00 1,732.10\n",
       "2024-10-02 25000 PAYROLL"},
      {"Nothing dated here 2024\nTotal 5.00\n",
       "Found no dated transaction lines in this PDF. Download a CSV or OFX file from your bank "
       "instead."},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(describe(pdf::parse_text(text, kClock)), want);
  }
}

TEST(PdfParseText, HugeBalancesDoNotOverflow) {
  // The balance drops from the largest amount to its negative, a change of twice the 64-bit range.
  // The comparison must end in a mismatch and not in signed overflow.
  const std::string text =
      "Opening balance 92233720368547758.07\n01/02 X 1.00 92233720368547758.07-\n";
  EXPECT_EQ(describe(pdf::parse_text(text, kClock)),
            "row 1: the balance after \"X\" doesn't match the amount, so the lines can't be read "
            "reliably");
}

TEST(PdfClosingBalance, LastStatedElseLastRunningBalance) {
  const auto cb = [](std::string_view text) {
    const auto b = pdf::closing_balance(text, kClock);
    return b ? format_day(b->first) + " " + std::to_string(b->second.cents()) : "none";
  };
  // The last stated balance beats both the earlier one and the running balances. Its date is the
  // latest among the rows, 5 January, although the row for 3 January comes after it.
  EXPECT_EQ(cb("2024\nClosing balance 1.00\n01/05 A 1.00 2.00\n01/03 B 1.00 3.00\nClosing Balance "
               "(7.00)\n"),
            "2024-01-05 -700");
  // The closing label has no amount, so the last running balance in text order is used, 3.00 from
  // the 3 January row, again with the latest date.
  EXPECT_EQ(cb("2024\n01/05 A 1.00 2.00\n01/03 B 1.00 3.00CR\nEnding balance\n"), "2024-01-05 300");
  EXPECT_EQ(cb("2024\n01/05 A 1.00\n"), "none");
  // A balance without any dated row has no day to attach to and is dropped.
  EXPECT_EQ(cb("2024\nClosing balance 5.00\n"), "none");
  // The "as of 10/31" is not used as the date; the day still comes from the rows.
  EXPECT_EQ(cb("2024\nBeginning balance $1,482.10   Ending balance $1,703.82 as of 10/31\n10/05 "
               "A 1.00\n"),
            "2024-10-05 170382");
  EXPECT_EQ(cb("2024\nClosing balance $1,703.82 Opening balance $1,482.10\n10/05 A 1.00\n"),
            "2024-10-05 170382");
}

TEST(PdfExtract, TextOfAGeneratedPdf) {
  const std::string bytes = testing::pdf_with_lines(
      {"First Bank statement 2024", "Beginning balance 1,000.00", "01/15 COFFEE SHOP 4.50 995.50",
       "01/16 PAYROLL 500.00 1,495.50", "Ending balance 1,495.50"});
  const auto text = pdf::extract_text(bytes);
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_NE(text->find("COFFEE SHOP"), std::string::npos) << *text;
  EXPECT_EQ(describe(read_statement(bytes, kClock)),
            "2024-01-15 -450 COFFEE SHOP; 2024-01-16 50000 PAYROLL");
  // The stated ending balance is dated by the last row, 16 January.
  EXPECT_EQ(statement_balance(bytes, kClock), (std::pair{ymd(2024, 1, 16), Money(149550)}));
  EXPECT_EQ(csv_sign_layout(bytes), std::nullopt);
}

TEST(PdfExtract, DamagedScannedAndGarbageFilesGiveTheirErrors) {
  const std::string good =
      testing::pdf_with_lines({"First Bank statement 2024", "01/15 COFFEE SHOP 4.50"});
  // A single short word is too little text to count as readable, so this valid PDF stands in for a
  // scan.
  const std::string scanned = testing::pdf_with_lines({"PAID"});
  const std::string scanned_text =
      "This PDF has no readable text; it looks scanned. Reading scanned pages (OCR) isn't built in "
      "yet, so download "
      "a CSV or OFX file from your bank instead.";
  EXPECT_EQ(pdf::extract_text(scanned).error().text(), scanned_text);
  EXPECT_EQ(statement_balance(scanned, kClock), std::nullopt);
  // Four kinds of damage: a header followed by junk, the bare header, a real file cut to its first
  // third, and a header followed by zero bytes up to the real file's size.
  for (const std::string& bytes :
       {std::string("%PDF-1.7\n garbage \x01\x02\xff"), std::string("%PDF"),
        good.substr(0, good.size() / 3), std::string(good.size(), '\0').replace(0, 4, "%PDF")}) {
    SCOPED_TRACE(bytes.size());
    const auto text = pdf::extract_text(bytes);
    ASSERT_FALSE(text);
    // Damage may surface as a file that cannot be opened or as one without text, so either message
    // will do.
    EXPECT_TRUE(text.error().text() ==
                    "Could not read this PDF: the file is not a readable PDF document" ||
                text.error().text() == scanned_text)
        << text.error().text();
  }
}

}  // namespace
}  // namespace fin_ingest
