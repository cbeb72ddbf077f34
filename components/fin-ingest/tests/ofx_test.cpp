/*
 * Checks reading bank statements in both OFX forms, SGML with unclosed tags and XML. Two sample
 * statements are shared by the transaction and ledger balance tests, and a helper wraps loose
 * fields in one transaction for the error cases. Parsing gives either the transactions or one
 * error text, while a ledger balance that cannot be read is simply absent.
 */
#include "fin_ingest/ofx.hpp"

#include <gtest/gtest.h>

#include "outcome.hpp"

namespace fin_ingest {
namespace {

using testing::describe;
using testing::ymd;

// The first date carries a time and zone, of which the leading eight digits count. The second
// transaction has an empty NAME, so PAYEE fills in.
constexpr std::string_view kSgml =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<BANKMSGSRSV1><STMTTRNRS><STMTRS>\n<"
    "BANKTRANLIST>\n"
    "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240115120000.000[-5:EST]\n<TRNAMT>-12.50\n<FITID>1\n"
    "<NAME>Coffee Shop\n<MEMO>card 1234\n"
    "<STMTTRN>\n<TRNTYPE>CREDIT\n<DTPOSTED>20240116\n<TRNAMT>1,234.56\n<NAME>\n<PAYEE>Employer "
    "Inc\n"
    "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>5.07\n<DTASOF>20240131\n</LEDGERBAL>\n</STMTRS></"
    "STMTTRNRS></BANKMSGSRSV1>\n"
    "</OFX>\n";

// Covers lower-case tags, a decimal comma, and a transaction with a memo but no name.
constexpr std::string_view kXml =
    "<?xml version=\"1.0\"?>\n<?OFX "
    "OFXHEADER=\"200\"?>\n<ofx><bankmsgsrsv1><stmttrnrs><stmtrs><banktranlist>\n"
    "<stmttrn><trntype>DEBIT</trntype><dtposted>20240201</dtposted><trnamt>-12,50</trnamt>"
    "<name>Caf\u00e9 &amp; Bar</name></stmttrn>\n"
    "<stmttrn><dtposted>20240202</dtposted><trnamt>+5</trnamt><memo>Interest</memo></stmttrn>\n"
    "</banktranlist><ledgerbal><balamt>-3.00</balamt><dtasof>20240229</dtasof></ledgerbal></"
    "stmtrs></stmttrnrs>"
    "</bankmsgsrsv1></ofx>\n";

TEST(OfxParse, SgmlAndXmlForms) {
  EXPECT_EQ(describe(ofx::parse(kSgml)),
            "2024-01-15 -1250 Coffee Shop [card 1234]; 2024-01-16 123456 Employer Inc");
  // Values keep their case and are not unescaped.
  EXPECT_EQ(describe(ofx::parse(kXml)),
            "2024-02-01 -1250 Caf\u00e9 &amp; Bar; 2024-02-02 500 [Interest]");
  EXPECT_EQ(describe(ofx::parse("<OFX><BANKTRANLIST></BANKTRANLIST></OFX>")), "(no lines)");
}

std::string one(std::string_view fields) {
  return describe(ofx::parse("<OFX><STMTTRN>" + std::string(fields) + "</STMTTRN></OFX>"));
}

TEST(OfxParse, TransactionErrors) {
  // A lone comma is read as the decimal point, so 1,234 turns into 1.234 and fails for its three
  // decimals; the message shows the converted text. A date must begin with eight digits, and a
  // date tag with no value counts as missing.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<TRNAMT>1.00", "row 1: missing DTPOSTED"},
      {"<DTPOSTED><TRNAMT>1.00", "row 1: missing DTPOSTED"},
      {"<DTPOSTED>20240115", "row 1: missing TRNAMT"},
      {"<DTPOSTED>2024-01-15<TRNAMT>1.00", "row 1: bad date '2024-01-15'"},
      {"<DTPOSTED>2024<TRNAMT>1.00", "row 1: bad date '2024'"},
      {"<DTPOSTED>20240115<TRNAMT>1,234", "row 1: invalid amount: 1.234"},
      {"<DTPOSTED>20240115<TRNAMT>12.345", "row 1: invalid amount: 12.345"},
      {"<DTPOSTED>20240115<TRNAMT>99999999999999999999", "row 1: amount out of range"},
      {"<DTPOSTED>20240115<TRNAMT>  -0.5  <NAME>  x  ", "2024-01-15 -50 x"},
  };
  for (const auto& [fields, want] : cases) {
    SCOPED_TRACE(fields);
    EXPECT_EQ(one(fields), want);
  }
  // OFXHEADER does not stand in for the opening OFX tag.
  EXPECT_EQ(describe(ofx::parse("OFXHEADER:100\n<STMTTRN><DTPOSTED>20240115<TRNAMT>1")),
            "not a recognized OFX file");
  // Rows count transactions from 1. The first bad one ends the parse: the good rows 1 and 2 are
  // not returned, and row 4 is not reported.
  const std::string third_bad =
      "<ofx><stmttrn><dtposted>20240101<trnamt>1<stmttrn><dtposted>20240102<trnamt>2"
      "<stmttrn><dtposted>20240103<name>no amount<stmttrn><dtposted>bad";
  EXPECT_EQ(describe(ofx::parse(third_bad)), "row 3: missing TRNAMT");
}

// The middle case is shown by kSgml: no transaction there is closed, so its first block stops
// where the second starts.
TEST(OfxParse, BlockEndsAtCloseTagElseNextStartElseEnd) {
  // The first block has no closing tag, so it runs to the first one in the file and swallows
  // the second block; the third runs to the end.
  const std::string text =
      "<OFX><STMTTRN><DTPOSTED>20240101<TRNAMT>1<STMTTRN><DTPOSTED>20240102<TRNAMT>2</STMTTRN>"
      "<STMTTRN><DTPOSTED>20240103<TRNAMT>3";
  EXPECT_EQ(describe(ofx::parse(text)), "2024-01-01 100; 2024-01-03 300");
}

TEST(OfxReader, TagAndAmount) {
  // Tag names match in any case but must match whole, so NAMES is not NAME. A value stops before
  // the next tag, and one of spaces alone counts as absent.
  EXPECT_EQ(ofx::tag("<name>Coffee Shop\n<MEMO>x", "NAME"), "Coffee Shop");
  EXPECT_EQ(ofx::tag("<NAME>Coffee Shop</NAME>", "NAME"), "Coffee Shop");
  EXPECT_EQ(ofx::tag("<NAME>   </NAME>", "NAME"), std::nullopt);
  EXPECT_EQ(ofx::tag("<NAMES>x", "NAME"), std::nullopt);
  EXPECT_EQ(ofx::amount("-12,50")->cents(), -1250);
  // With a point in the text as well, the comma only groups thousands.
  EXPECT_EQ(ofx::amount("1,234.56")->cents(), 123456);
  EXPECT_EQ(ofx::amount("+5")->cents(), 500);
  EXPECT_EQ(ofx::amount("1,234").error().text(), "invalid amount: 1.234");
}

TEST(OfxReader, LedgerBalance) {
  EXPECT_EQ(ofx::ledger_balance(kSgml), (std::pair{ymd(2024, 1, 31), Money(507)}));
  EXPECT_EQ(ofx::ledger_balance(kXml), (std::pair{ymd(2024, 2, 29), Money(-300)}));
  // Here the date stands after the closing tag and so outside the block. In the next two the block
  // is never closed, and a bad amount or a dashed date gives no balance.
  EXPECT_EQ(ofx::ledger_balance("<OFX><LEDGERBAL><BALAMT>5.07</LEDGERBAL><DTASOF>20240131"),
            std::nullopt);
  EXPECT_EQ(ofx::ledger_balance("<OFX><LEDGERBAL><BALAMT>x<DTASOF>20240131"), std::nullopt);
  EXPECT_EQ(ofx::ledger_balance("<OFX><LEDGERBAL><BALAMT>1<DTASOF>2024-01-31"), std::nullopt);
  EXPECT_EQ(ofx::ledger_balance("<OFX><AVAILBAL><BALAMT>1<DTASOF>20240131"), std::nullopt);
}

}  // namespace
}  // namespace fin_ingest
