/*
 * Feeds raw statement bytes to the readers and compares what comes back with short expected text
 * or values. The inputs are CSV, OFX, PDF-like and plain text, in several encodings. describe
 * flattens a read, good or failed, into one string, so a table row can state either outcome. The
 * calls that need a clock share one fixed at 15 June 2024, so results don't depend on the day the
 * tests run.
 */
#include "fin_ingest/sniff.hpp"

#include <gtest/gtest.h>

#include "fin_ingest/encoding.hpp"
#include "outcome.hpp"

namespace fin_ingest {
namespace {

using testing::describe;
using testing::ymd;

const fin_core::FixedClock kClock(ymd(2024, 6, 15));

// A character above U+FFFF arrives as two surrogate units and needs no special case: U+1F600 is
// D83D DE00, written little-endian as 3D D8 00 DE.
std::string utf16(std::u16string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    // The braces build strings of exactly two bytes, so a zero half survives. Big-endian "x" is 00
    // 78, which would add nothing if appended as a C string.
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(ReadStatement, SendsEachKindToItsReader) {
  // Expected lines give amounts in cents: 1.00 reads as 100, and -1,50 in the semicolon file as
  // -150. Some literals are split after a byte-order mark because a hex escape swallows every hex
  // digit that follows, here the D of Date.
  const std::pair<std::string, std::string> cases[] = {
      {"", "file is empty"},
      {" \n\t", "file is empty"},
      {" %PDF-1.4\n", "could not find a date column"},  // not a PDF: read as CSV
      {"  \nOFXHEADER:100\nDATA:OFXSGML\n", "not a recognized OFX file"},
      {"Date,Memo,Amount\n01/02/2024,<OFX>,1.00\n", "(no lines)"},  // OFX marker anywhere
      {"Date,Memo,Amount\n01/02/2024,<Ofx>,1.00\n", "2024-01-02 100 [<Ofx>]"},
      {"<ofx><stmttrn><dtposted>20240105<trnamt>-1</stmttrn></ofx>", "2024-01-05 -100"},
      // Encodings: UTF-8 with a byte-order mark, Windows-1252, UTF-16 both ways.
      {"\xEF\xBB\xBF"
       "Date,Description,Amount\n01/02/2024,Caf\xC3\xA9,1.00\n",
       "2024-01-02 100 Caf\u00e9"},
      {"Date,Description,Amount\n01/02/2024,Caf\xE9 \x80 \x81,1.00\n",
       "2024-01-02 100 Caf\u00e9 \u20ac \ufffd"},
      {utf16(u"Date,Description,Amount\r\n01/02/2024,Caf\u00e9 \U0001F600,-1.00\r\n", false),
       "2024-01-02 -100 Caf\u00e9 \U0001F600"},
      {utf16(u"Date;Description;Amount\n01/02/2024;Na\u00efve;-1,50\n", true),
       "2024-01-02 -150 Na\u00efve"},
      {utf16(u"OFXHEADER:100\n<OFX><STMTTRN><DTPOSTED>20240103<TRNAMT>2", false), "2024-01-03 200"},
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(describe(read_statement(bytes, kClock)), want);
  }
}

TEST(DecodeText, Encodings) {
  // The surrogate row passes its length, 4, because its bytes 00 D8 61 00 contain zeros that would
  // otherwise end the string early.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xEF\xBB\xBF"
       "bom",
       "bom"},
      {"ok \xC3\xA9 then \xE9", "ok \u00e9 then \u00e9"},          // each bad byte as Windows-1252
      {"cut \xE2\x82", "cut \u00e2\u201a"},                        // a truncated sequence too
      {"\x8D\x8F\x90\x9D\x9F", "\ufffd\ufffd\ufffd\ufffd\u0178"},  // undefined in the code page
      {utf16(u"a\u00e9\U0001F600", false), "a\u00e9\U0001F600"},
      {utf16(u"x", true) + std::string(1, '\0'), "x\ufffd"},  // a lone last byte
      {"\xFF\xFE" + std::string("\x00\xD8"
                                "a\x00",
                                4),
       "\ufffda"},  // unpaired surrogate
      {"\xFF\xFE", ""},
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(decode_text(bytes), want);
    // Decoding text that is already decoded must change nothing, so a second pass does no harm.
    EXPECT_EQ(decode_text(decode_text(bytes)), decode_text(bytes));
  }
}

TEST(SniffedQuestions, SignLayoutBalanceAndTotal) {
  EXPECT_EQ(csv_sign_layout("Date,Description,Amount,Card Member\n"), (SignLayout{true, true}));
  EXPECT_EQ(csv_sign_layout("OFXHEADER:100\n<OFX>"), std::nullopt);
  EXPECT_EQ(csv_sign_layout("%PDF-1.4"), std::nullopt);
  EXPECT_EQ(csv_sign_layout("just words"), std::nullopt);

  EXPECT_EQ(
      statement_balance("<OFX><LEDGERBAL><BALAMT>12.00<DTASOF>20240131</LEDGERBAL></OFX>", kClock),
      (std::pair{ymd(2024, 1, 31), Money(1200)}));
  // A CSV with amounts but no balance gives no balance, rather than zero or a sum of its lines.
  EXPECT_EQ(statement_balance("Date,Amount\n01/02/2024,1.00\n", kClock), std::nullopt);
  EXPECT_EQ(statement_balance("%PDF-broken", kClock), std::nullopt);

  const std::vector<ParsedTxn> lines = {{ymd(2024, 1, 1), Money(250), "", ""},
                                        {ymd(2024, 1, 2), Money(-100), "", ""}};
  EXPECT_EQ(total(lines), Money(150));
  EXPECT_EQ(total({}), Money(0));
}

}  // namespace
}  // namespace fin_ingest
