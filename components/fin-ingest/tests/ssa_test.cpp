/*
 * Checks how monthly benefit estimates are picked out of statement text by the age named near
 * them, and how a monthly amount becomes a yearly one. Table rows compare a whole parse at once,
 * so an amount filed under the wrong age fails as surely as a missing one.
 */
#include "fin_ingest/ssa.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace fin_ingest::ssa {
namespace {

// Prints the amounts for 62, full retirement and 70, then the full retirement age, with "-" for
// whatever is absent; a failed parse gives its error text instead.
std::string describe(std::string_view text) {
  const auto r = parse(text);
  if (!r) return r.error().text();
  auto m = [](const std::optional<Money>& v) { return v ? v->to_string() : std::string("-"); };
  return m(r->monthly_at_62) + " " + m(r->monthly_at_full) + " " + m(r->monthly_at_70) + " " +
         (r->full_retirement_age ? std::to_string(*r->full_retirement_age) : "-");
}

TEST(SocialSecurityReader, ReadsTheThreeEstimates) {
  const std::string head = "Your Social Security Statement\n";
  // An amount may stand up to two lines below its age, so one blank line before $2,900 is fine and
  // two are not. An age of 68 is dropped while its amount is kept, and "66 and 4 months" gives 66.
  // "$ 1,500" with a space is no amount, and the $1,500.50 three lines down is too far to serve
  // for 62.
  const std::pair<std::string, std::string> cases[] = {
      {"A bank statement", "This doesn't look like a Social Security Statement."},
      {"Social Security card", "This doesn't look like a Social Security Statement."},
      {head + "At age 62 you get a lot",
       "I couldn't find the monthly benefit amounts on this statement."},
      {head + "At full retirement age (67), your payment would be about $2,345 a month",
       "- $2,345.00 - 67"},
      {head + "If you wait until age 70\n\n$2,900 a month", "- - $2,900.00 -"},
      {head + "If you wait until age 70\n\n\n$2,900 a month",
       "I couldn't find the monthly benefit amounts on this statement."},
      // A line naming both ages is read for 62 only while 62 is missing.
      {head + "age 62: $1,500 or age 70\nage 70 $2,000", "$1,500.00 - $2,000.00 -"},
      // A full-retirement line without an amount nearby is not read for the other ages.
      {head + "full retirement age at 62\nx\nx\nx\nfull retirement age 66 and 4 months $2,100",
       "- $2,100.00 - 66"},
      {head + "full retirement age 68 $2,100", "- $2,100.00 - -"},
      {head + "at 62 $ 1,500\nx\nx\nat 70 $1,500.50.", "- - $1,500.50 -"},
      {"retirement at 62 social security $1,234", "$1,234.00 - - -"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(describe(text), want);
  }
}

TEST(SocialSecurityReader, AmountNearLooksTwoLinesAhead) {
  const std::string_view lines[] = {"age 62", "", "$10", "$20"};
  EXPECT_EQ(amount_near(lines, 0)->cents(), 1000);
  EXPECT_EQ(amount_near(lines, 3)->cents(), 2000);
  // Index 4 is one past the last line and must give nothing rather than read beyond the span.
  EXPECT_FALSE(amount_near(lines, 4));
}

TEST(SocialSecurityReader, YearlyBenefitStaysInRange) {
  EXPECT_EQ(yearly(Money(234500))->cents(), 2814000);
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // The 64-bit maximum leaves 7 when divided by 12, so the largest monthly amount accepted gives
  // the maximum minus 7. One more cent a month would pass the limit by 5, and must be an error
  // rather than wrap around.
  EXPECT_EQ(yearly(Money(kMax / 12))->cents(), kMax / 12 * 12);
  EXPECT_EQ(yearly(Money(kMax / 12 + 1)).error().text(), "That amount is too large.");
}

}  // namespace
}  // namespace fin_ingest::ssa
