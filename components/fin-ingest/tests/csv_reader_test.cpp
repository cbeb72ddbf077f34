/*
 * Checks the CSV statement reader from raw text to transactions, along with the helpers for
 * headers, delimiters, columns and card signs. Whole-file results are flattened by describe into
 * one string: each line as date, cents, payee and a memo in brackets, joined by "; ", or the error
 * text if parsing failed. Reading in parts is compared with reading the whole, so the two paths
 * must agree on both lines and errors. The tests keep no shared state.
 */
#include "fin_ingest/csv_reader.hpp"

#include <gtest/gtest.h>

#include "outcome.hpp"

namespace fin_ingest {
namespace {

using testing::describe;
using testing::ymd;

// `want` holds either the described lines or an error text, so the success and failure tables can
// share this type.
struct Case {
  std::string_view name;
  std::string_view text;
  std::string_view want;
};

TEST(CsvParse, BankLayouts) {
  // Amounts are in cents, so -3.50 shows as -350. A debit comes out negative whether the file
  // writes 20.00 or -20.00, and a row with both columns empty counts as 0. A debit type makes
  // 10.00 negative, but a credit type leaves -10.00 as it is. In the semicolon file the comma is
  // the decimal sign, so 1.234,56 is 123456 cents. Row numbers in errors include the header and
  // dateless rows but not blank lines, which is why the Fee line is row 3.
  const Case cases[] = {
      {"single signed column, preamble skipped",
       "Account 1234\nStatement for "
       "May\nDate,Description,Amount\n05/01/2024,Coffee,-3.50\n05/02/2024,Salary,1500.00\n",
       "2024-05-01 -350 Coffee; 2024-05-02 150000 Salary"},
      {"debit and credit columns, CRLF",
       "Date, Description, Debit, Credit\r\n2024-01-02,Rent,20.00,\r\n2024-01-03,Refund,-20.00,\r\n"
       "2024-01-04,Deposit,,15.00\r\n2024-01-05,Nothing,,\r\n",
       "2024-01-02 -2000 Rent; 2024-01-03 -2000 Refund; 2024-01-04 1500 Deposit; 2024-01-05 0 "
       "Nothing"},
      {"trailing minus", "Date,Payee,Amount\n01/02/2024,Shop,12.50-\n01/03/2024,Shop,45.10 -\n",
       "2024-01-02 -1250 Shop; 2024-01-03 -4510 Shop"},
      {"decimal comma with semicolons",
       "Date;Description;Amount\n01/02/2024;Coffee;-3,50\n01/03/2024;Rent;1.234,56\n",
       "2024-01-02 -350 Coffee; 2024-01-03 123456 Rent"},
      {"thousands comma with commas", "Date,Description,Amount\n01/02/2024,Rent,\"1,234.56\"\n",
       "2024-01-02 123456 Rent"},
      {"tab separated with memo",
       "Posting Date\tMerchant\tAmt\tReference\n2024-03-01\tBakery\t-2.00\tREF 9\n",
       "2024-03-01 -200 Bakery [REF 9]"},
      {"card export with positive charges",
       "Transaction Date,Description,Amount\n02/01/2024,GROCERY,56.20\n02/05/2024,AUTOPAY THANK "
       "YOU,-200.00\n",
       "2024-02-01 5620 GROCERY; 2024-02-05 -20000 AUTOPAY THANK YOU"},
      {"type column marks debits",
       "Date,Description,Amount,Type\n01/02/2024,a,10.00,DR\n01/03/2024,b,-10.00,Debit\n01/04/"
       "2024,c,-10.00,CR\n"
       "01/05/2024,d,10.00,debit\n",
       "2024-01-02 -1000 a; 2024-01-03 -1000 b; 2024-01-04 -1000 c; 2024-01-05 -1000 d"},
      {"amount column wins over debit", "Date,Amount,Debit\n01/02/2024,5.00,7.00\n",
       "2024-01-02 500"},
      {"payee word priority", "Date,Name,Description,Amount\n01/02/2024,n,d,1\n",
       "2024-01-02 100 d"},
      {"quoted fields and doubled quotes",
       "\"Date\", \"Description\", \"Amount\"\n\"01/02/2024\", \"Joe's \"\"Diner\"\", NYC\", "
       "\"-1.00\"\n",
       "2024-01-02 -100 Joe's \"Diner\", NYC"},
      {"rows without a date are skipped, short rows lack columns",
       "Date,Description,Amount\n,Total,99.00\n\n01/02/2024,Fee\n", "row 3: empty amount"},
      {"footer without date", "Date,Description,Amount\n01/02/2024,a,1.00\nTotal,,1.00\n",
       "row 3: bad date 'Total'"},
      {"header only", "Date,Description,Amount\n", "(no lines)"},
      {"utf-8 byte-order mark",
       "\xEF\xBB\xBF"
       "Date,Amount\n01/02/2024,1.00\n",
       "2024-01-02 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(csv_reader::parse(c.text)), c.want);
  }
}

TEST(CsvParse, Errors) {
  // The header is row 1, so the sixth record is reported as row 7, and its 31/12 fails because the
  // month comes first. In the semicolon file the dot is dropped as a thousands mark and the comma
  // read as the decimal sign, so "1,234.56" is reported as 1.23456. In the range case each amount
  // alone just fits in 64-bit cents, but a debit and a negative credit of that size together do
  // not.
  const Case cases[] = {
      {"empty", "", "file is empty"},
      {"white space", " \n\t\r\n", "file is empty"},
      {"no date word", "Datum;Omschrijving;Bedrag\n01/02/2024;x;1\n",
       "could not find a date column"},
      {"preamble taken as header",
       "Last updated 2024-05-01, account 1234\nDate,Description,Amount\n",
       "could not find a date column"},
      {"no amount", "Date,Description\n01/02/2024,x\n", "could not find an amount column"},
      {"bad date in the sixth record",
       "Date,Amount\n01/01/2024,1\n01/02/2024,1\n01/03/2024,1\n01/04/2024,1\n01/05/2024,1\n31/12/"
       "2024,1\n",
       "row 7: bad date '31/12/2024'"},
      {"pending", "Date,Amount\n01/01/2024,1\n01/02/2024,1\n01/03/2024,1\nPending,1\n",
       "row 5: bad date 'Pending'"},
      {"empty amount", "Date,Amount\n01/01/2024,\n", "row 2: empty amount"},
      {"lone minus", "Date,Amount\n01/01/2024,-\n", "row 2: invalid amount: -"},
      {"semicolon file with dot thousands", "Date;Amount\n01/01/2024;1,234.56\n",
       "row 2: invalid amount: 1.23456"},
      {"debit and credit beyond range",
       "Date,Debit,Credit\n01/01/2024,92233720368547758.07,-92233720368547758.07\n",
       "row 2: amount out of range"},
      {"bad debit", "Date,Debit,Credit\n01/01/2024,abc,\n", "row 2: invalid amount: abc"},
      {"unclosed quote",
       "Date,Amount,Memo\n01/01/2024,1.00,ok\n01/02/2024,2.00,\"never closed\n01/03/2024,3.00,x\n",
       "CSV error on line 3: a quoted field is never closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(csv_reader::parse(c.text)), c.want);
  }
}

// Read a part at a time, a file gives the lines, or the error, it gives read whole; after an
// error the reader stays at the end.
TEST(CsvParse, InPartsAsWhole) {
  // The texts cover an empty file, a missing column, a skipped row, a quoted field that spans two
  // lines, and a bad date after three good lines.
  const std::string_view texts[] = {
      "",
      "Date,Description\n01/02/2024,x\n",
      "Date,Description,Amount\n01/01/2024,A,-1\n,skipped,2\n01/02/2024,\"B\nC\",3\n"
      "01/03/2024,D,4\n01/04/2024,E,5\n",
      "Date,Amount\n01/01/2024,1\n01/02/2024,1\n01/03/2024,1\nPending,1\n01/05/2024,1\n",
  };
  for (const auto text : texts) {
    SCOPED_TRACE(text);
    // Sizes this small put the breaks between parts at different records, including beside the
    // skipped row and the failing one.
    for (const std::size_t size : {1, 2, 3}) {
      csv_reader::Reader reader(text);
      tl::expected<std::vector<ParsedTxn>, IngestError> got = std::vector<ParsedTxn>();
      while (true) {
        // next appends to the vector and returns how many lines it added, with 0 for the end.
        // Dereferencing `got` is valid because the loop is left as soon as it holds an error.
        const auto n = reader.next(*got, size);
        if (!n) {
          // Lines collected before the error are thrown away, since parse gives only the error in
          // that case.
          got = tl::unexpected(n.error());
          std::vector<ParsedTxn> after;
          // The fallback of 99 makes a second error fail the check too: after an error the reader
          // has to report a plain end.
          EXPECT_EQ(reader.next(after, size).value_or(99), 0u);
          break;
        }
        if (*n == 0) break;
        EXPECT_LE(*n, size);
      }
      EXPECT_EQ(describe(got), describe(csv_reader::parse(text))) << "parts of " << size;
    }
  }
}

TEST(CsvReader, FromHeaderAndDelimiter) {
  // Everything above the header line is cut off; when no line looks like a header, the text comes
  // back unchanged.
  EXPECT_EQ(csv_reader::from_header("Account 1\nStatement\nDate,Amount\n1,2\n"),
            "Date,Amount\n1,2\n");
  EXPECT_EQ(csv_reader::from_header("no header here\nat all"), "no header here\nat all");
  EXPECT_EQ(csv_reader::from_header("Updated\nPOSTED DATE;x\n"), "POSTED DATE;x\n");
  // The most frequent delimiter wins. One semicolon against one comma is a tie that goes to the
  // comma, as does a line with no delimiter, while two tabs beat one semicolon.
  EXPECT_EQ(csv_reader::sniff_delimiter("Date;Amount,Note"), ',');
  EXPECT_EQ(csv_reader::sniff_delimiter("Date;Amount;Note,x"), ';');
  EXPECT_EQ(csv_reader::sniff_delimiter("Date\tAmount\tNote,x"), '\t');
  EXPECT_EQ(csv_reader::sniff_delimiter("Date"), ',');
  EXPECT_EQ(csv_reader::sniff_delimiter("a;b\tc\td"), '\t');
}

TEST(CsvReader, Columns) {
  // Names are matched without regard to case or outer spaces. "Payee" at index 5 is preferred to
  // "Details" at 6, and "Memo" at 1 fills the last field.
  const std::vector<std::string> headers = {" Trans. Date ", "Memo",  "DEBIT",  "Credit",
                                            "Dr/Cr",         "Payee", "Details"};
  const auto c = csv_reader::columns(headers);
  ASSERT_TRUE(c);
  // The empty second field is the amount column: separate debit and credit columns are enough
  // without it.
  EXPECT_EQ(*c, (csv_reader::Columns{0, std::nullopt, 2, 3, 4, 5, 1}));
  EXPECT_EQ(csv_reader::columns({}).error().text(), "could not find a date column");
}

TEST(CsvReader, SignLayout) {
  // The first flag is set for an amount column without a type column or a debit and credit pair.
  // The second is set as well when the header has card wording, such as "Card Member" or both a
  // transaction and a post date. There is no layout without an amount, for empty text, or when a
  // quote in the header is left open.
  const std::pair<std::string_view, std::optional<SignLayout>> cases[] = {
      {"Date,Description,Amount,Card Member\n", SignLayout{true, true}},
      {"Trans. Date,Post Date,Description,Amount,Category\n", SignLayout{true, true}},
      {"Date,Appears On Your Statement As,Amount\n", SignLayout{true, true}},
      {"Date,Description,Amount\n", SignLayout{true, false}},
      {"Date,Description,Amount,Type\n", SignLayout{false, false}},
      {"Date,Debit,Credit\n", SignLayout{false, false}},
      {"Date,Description\n", std::nullopt},
      {"", std::nullopt},
      {"Date,\"Amount\n", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(csv_reader::sign_layout(text), want);
  }
}

TEST(CsvReader, PaymentLines) {
  // Any character outside ASCII letters and digits ends a word.
  for (const auto payee : {"PAYMENT - THANK YOU", "AUTOPAY 0423", "Online Credit",
                           "thank you for your payment", "e-payment\u00e9"})
    EXPECT_TRUE(csv_reader::is_payment_line(payee)) << payee;
  for (const auto payee : {"PAYMENTS INC", "CREDITUNION", "prepayment", ""})
    EXPECT_FALSE(csv_reader::is_payment_line(payee)) << payee;
}

TEST(CsvReader, CardSignsReversed) {
  // Only the amount and the payee matter to this check, so the date is fixed and the memo left
  // empty.
  const auto line = [](std::int64_t cents, std::string payee) {
    return ParsedTxn{ymd(2024, 1, 1), Money(cents), std::move(payee), {}};
  };
  // Purchases are positive and the payment negative, the reverse of a bank file's signs.
  const std::vector<ParsedTxn> card = {line(4500, "A"), line(1200, "B"), line(800, "C"),
                                       line(-20000, "AUTOPAY")};
  EXPECT_TRUE(csv_reader::card_signs_reversed(card));
  // One ordinary line is too little evidence, even with a negative payment beside it.
  EXPECT_FALSE(
      csv_reader::card_signs_reversed(std::vector{line(4500, "A"), line(-20000, "AUTOPAY")}));
  // The payment-like lines disagree here, with +20000 and -100, and a payment of 0 in the next
  // check isn't negative either; both give false.
  EXPECT_FALSE(csv_reader::card_signs_reversed(
      std::vector{line(4500, "A"), line(1200, "B"), line(20000, "PAYMENT"), line(-100, "CREDIT")}));
  EXPECT_FALSE(csv_reader::card_signs_reversed(
      std::vector{line(4500, "A"), line(1200, "B"), line(0, "PAYMENT")}));
  // 3 of 4 positive is enough; 2 of 4 is not.
  EXPECT_TRUE(csv_reader::card_signs_reversed(
      std::vector{line(1, "A"), line(1, "B"), line(1, "C"), line(-1, "D"), line(-5, "PAYMENT")}));
  EXPECT_FALSE(csv_reader::card_signs_reversed(
      std::vector{line(1, "A"), line(1, "B"), line(-1, "C"), line(-1, "D"), line(-5, "PAYMENT")}));
  // With no payment line to compare against, positive amounts alone prove nothing.
  EXPECT_FALSE(csv_reader::card_signs_reversed(std::vector{line(1, "A"), line(1, "B")}));
}

TEST(CsvReader, Table) {
  // The limit of 2 leaves out the third row. Both byte-order marks are removed, and " b " is
  // trimmed.
  const auto t =
      csv_reader::table("\xEF\xBB\xBF\xEF\xBB\xBFWhen;What;How much\n1;a;2\n3; b ;4\n5;c;6\n", 2);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->headers, (std::vector<std::string>{"When", "What", "How much"}));
  EXPECT_EQ(t->rows, (std::vector<std::vector<std::string>>{{"1", "a", "2"}, {"3", "b", "4"}}));
  // A single column does not make a table, and neither does empty text.
  EXPECT_EQ(csv_reader::table("Date\n1\n", 5), std::nullopt);
  EXPECT_EQ(csv_reader::table("", 5), std::nullopt);
  // A limit of 0 still gives the column names, so a caller can read the header alone.
  const auto names = csv_reader::table("Date,Amount\n1,2\n", 0);
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->rows.empty());
}

TEST(CsvReader, WithHeaderKeepsPreambleAndRows) {
  // The quote marks inside the second name check that they are doubled on output.
  const std::vector<std::string> names = {"Date", "Say \"hi\"", "Amount"};
  // Only the header line is replaced. The preamble, the semicolon and the "\r\n" ending are
  // carried over, and each new name is quoted.
  EXPECT_EQ(csv_reader::with_header(
                "Account 1234\nStatement for May\nWhen (date);What;Sum\r\n1;2;3\n", names),
            "Account 1234\nStatement for May\n\"Date\";\"Say \"\"hi\"\"\";\"Amount\"\r\n1;2;3\n");
  // Without a recognisable header the first line is replaced. The byte-order mark goes, the comma
  // is taken from the old line, all three names are written although it had two columns, and no
  // line ending is added.
  EXPECT_EQ(csv_reader::with_header("\xEF\xBB\xBFx,y", names),
            "\"Date\",\"Say \"\"hi\"\"\",\"Amount\"");
  // The mapped names are then recognised by the reader.
  const auto mapped =
      csv_reader::with_header("When,What,Sum\n01/02/2024,Tea,-2.00\n",
                              std::vector<std::string>{"Date", "Description", "Amount"});
  EXPECT_EQ(describe(csv_reader::parse(mapped)), "2024-01-02 -200 Tea");
}

}  // namespace
}  // namespace fin_ingest
