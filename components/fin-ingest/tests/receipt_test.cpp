/*
 * Receipt text is reduced to a merchant, a total and a date, each of which may be missing without
 * making the read fail. Each result is compared as one string, with "-" for an absent total or
 * date and nothing for an absent merchant. A second table checks which words make a text look like
 * a receipt at all.
 */
#include "fin_ingest/receipt.hpp"

#include <gtest/gtest.h>

#include "fin_core/day.hpp"

namespace fin_ingest::receipt {
namespace {

// "merchant|total|date".
std::string describe(std::string_view text) {
  const Receipt r = parse_receipt(text);
  return r.merchant + "|" + (r.total ? r.total->to_string() : "-") + "|" +
         (r.date ? fin_core::day::format_day(*r.date) : "-");
}

TEST(ReceiptReader, ReadsMerchantTotalAndDate) {
  // The merchant is the first line that is not a date, phone number or item with prices, so a lone
  // "Total" line can fill that place. The amount may stand on the line after the label, and a
  // later grand total beats an earlier total. "Total savings" is not a total.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"03/15/2026 14:32\nTEL 555-867-5309\nCOFFEE HOUSE", "COFFEE HOUSE|-|2026-03-15"},
      {"  Corner Deli  \nSubtotal 10.00\nTax 0.80\nTotal 10.80", "Corner Deli|$10.80|-"},
      {"TOTAL 10.80\nGRAND TOTAL 11.80", "TOTAL 10.80|$11.80|-"},
      {"Total savings 2.00", "Total savings 2.00|-|-"},
      {"2 X 3.50 TOTAL 7.00", "|$7.00|-"},
      {"Total\n$12.00", "Total|$12.00|-"},
      // A total line without an amount does not stop the search higher up.
      {"Total 4.00\nTotal items 3\nTotal", "Total 4.00|$4.00|-"},
      {"Date: 03/15/2026", "|-|2026-03-15"},
      {"at 14:32", "|-|-"},
      {"Paid on Mar 15, 2026 at noon", "Paid on Mar 15, 2026 at noon|-|2026-03-15"},
      {"", "|-|-"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(describe(text), want);
  }
}

TEST(ReceiptReader, TellsAReceiptByItsWords) {
  // A total alone is not enough, nor is a thank-you; two such signs are needed together.
  const std::pair<std::string_view, bool> cases[] = {
      {"Subtotal 4.00\nTotal 4.20", true},
      {"THANK YOU\nTOTAL 4.20", true},
      {"Total 4.20", false},
      {"Thank you for shopping", false},
      {"", false},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(looks_like_receipt(text), want);
  }
}

}  // namespace
}  // namespace fin_ingest::receipt
