/*
 * Paystub text goes through parse, and each outcome is flattened into one line for comparison:
 * employer, gross and net, six deduction sums and three dates, or the error's text. Amounts appear
 * in cents, so 2,000.00 reads 200000. The later tests leave the text behind and push the sums,
 * times and income_tax_rate_bp to the edge of the 64-bit range, where an error must come back
 * instead of a wrapped number.
 */
#include "fin_ingest/paystub.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "fin_core/day.hpp"

namespace fin_ingest::paystub {
namespace {

// A failed parse yields only its error text, so one table can mix good and refused stubs. A date
// that was not found prints as "-", while a deduction that was not found prints as 0.
std::string describe(std::string_view text) {
  const auto r = parse(text);
  if (!r) return r.error().text();
  auto c = [](Money m) { return std::to_string(m.cents()); };
  auto d = [](const std::optional<Day>& day) {
    return day ? fin_core::day::format_day(*day) : std::string("-");
  };
  return r->employer + "|" + c(r->gross) + "|" + c(r->net) + "|fed " + c(r->federal_tax) +
         " state " + c(r->state_tax) + " ss " + c(r->social_security) + " med " + c(r->medicare) +
         " ret " + c(r->retirement) + " ben " + c(r->benefits) + "|" + d(r->pay_date) + " " +
         d(r->period_start) + " " + d(r->period_end);
}

constexpr std::string_view kNoGross = "I couldn't find the gross pay on this paystub.";
constexpr std::string_view kNoNet = "I couldn't find the net pay on this paystub.";
constexpr std::string_view kNoAddUp =
    "The paystub's numbers don't add up (gross minus deductions is far from net pay).";

TEST(PaystubReader, ReadsFiguresAndChecksThatTheyAddUp) {
  const std::string taxes =
      "Gross Pay 2,000.00 24,000.00\nFederal income tax 200.00\nState tax 80.00\n"
      "Social Security 124.00\nMedicare 29.00\n";
  // The first stub lists 433.00 of deductions, leaving 1,567.00. A net of 1,570.00 still passes,
  // 1,600.00 does not. A net below the remainder is accepted: 100.00 less 35.00 listed leaves
  // 65.00, yet a net of 50.00 passes. The first amount after a label counts, so the 24,000.00
  // beside the gross is ignored, and an amount on the next line is not picked up. Deductions
  // written as -20.00 or (10.00) count as positive.
  const std::pair<std::string, std::string> cases[] = {
      {taxes + "Net Pay 1,567.00",
       "|200000|156700|fed 20000 state 8000 ss 12400 med 2900 ret 0 ben 0|- - -"},
      {taxes + "Net Pay 1,600.00", std::string(kNoAddUp)},
      {taxes + "Net Pay 1,570.00",
       "|200000|157000|fed 20000 state 8000 ss 12400 med 2900 ret 0 ben 0|- - -"},
      {"Gross pay 2,000.00\nNet pay 2,100.00", std::string(kNoAddUp)},
      {"Gross Pay\n2,000.00\nNet pay 100.00", std::string(kNoGross)},
      {"Gross Pay\n2,000.00\nTotal earnings 1,900.00\nNet pay 100.00",
       "|190000|10000|fed 0 state 0 ss 0 med 0 ret 0 ben 0|- - -"},
      {"Gross pay 100.00", std::string(kNoNet)},
      {"Gross pay 100.00\nNet pay 50.00\nFIT -20.00\nState withholding (10.00)\n401(k) 5.00",
       "|10000|5000|fed 2000 state 1000 ss 0 med 0 ret 500 ben 0|- - -"},
      // Short labels count only as whole words: "benefits" holds "fit", "TSPX" holds "tsp".
      {"Gross pay 100.00\nNet pay 50.00\nBenefits 45.00\nTSPX 1.00\nHSA: 2.00\nDental 3.00",
       "|10000|5000|fed 0 state 0 ss 0 med 0 ret 0 ben 500|- - -"},
      {"Employer: Acme Widgets\nCompany Name ACME\nGross pay 1.00\nNet pay 1.00",
       "Acme Widgets|100|100|fed 0 state 0 ss 0 med 0 ret 0 ben 0|- - -"},
      {"  company name ACME\nGross pay 1.00\nNet pay 1.00",
       "company name ACME|100|100|fed 0 state 0 ss 0 med 0 ret 0 ben 0|- - -"},
      {"Our employer is Acme\nGross pay 1.00\nNet pay 1.00",
       "|100|100|fed 0 state 0 ss 0 med 0 ret 0 ben 0|- - -"},
      {"Gross pay 1.00\nNet pay 1.00\nPay Date March 15, 2026\nCheck date:03/15/2026\n"
       "Pay period start 2026-03-01\nPeriod ending 03/14/26",
       "|100|100|fed 0 state 0 ss 0 med 0 ret 0 ben 0|2026-03-15 2026-03-01 2026-03-14"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(describe(text), want);
  }
}

TEST(PaystubReader, SumsBeyondTheRangeOfAnAmountAreRefused) {
  const std::string huge = "Federal income tax 92233720368547758.07\n";
  EXPECT_EQ(describe("Gross pay 92233720368547758.07\nNet pay 0.00\n" + huge + huge), kNoAddUp);
  // The two deductions land in different fields, so each fits, although together they exceed the
  // 64-bit maximum of 9223372036854775807 cents. The stub is still accepted.
  EXPECT_EQ(describe("Gross pay 92233720368547758.07\nNet pay 0.00\nFIT 92233720368547758.07\n"
                     "Dental 1.00"),
            "|9223372036854775807|0|fed 9223372036854775807 state 0 ss 0 med 0 ret 0 ben 100|- "
            "- -");
  // Both labels feed federal_tax, so here the field's own sum overflows and the parse fails.
  EXPECT_EQ(describe("Gross pay 92233720368547758.07\nNet pay 0.00\nFIT 92233720368547758.07\n"
                     "Federal withholding 1.00"),
            "That amount is too large.");
}

TEST(PaystubReader, YearlyFiguresAndTaxRateStayInRange) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(times(Money(200000), 26)->cents(), 5200000);
  // Integer division leaves a remainder of 7, so kMax / 26 is the largest amount that can be
  // multiplied by 26. One cent more, on the next line, has to fail.
  EXPECT_EQ(times(Money(kMax / 26), 26)->cents(), kMax / 26 * 26);
  EXPECT_EQ(times(Money(kMax / 26 + 1), 26).error().text(), "That amount is too large.");
  // The same limit holds below zero: 13 times a twelfth of the range falls under the minimum.
  EXPECT_EQ(times(Money(-(kMax / 12) - 1), 13).error().kind(), PaystubError::Kind::TooLarge);

  Paystub stub;
  stub.gross = Money(300000);
  stub.federal_tax = Money(30000);
  stub.state_tax = Money(10000);
  // 400.00 of tax on 3,000.00 is 13.33 percent, or 1333 basis points.
  EXPECT_EQ(*income_tax_rate_bp(stub), 1333);
  stub.gross = Money(0);
  // A gross of zero gives a rate of 0 instead of a division by zero.
  EXPECT_EQ(*income_tax_rate_bp(stub), 0);
  stub.gross = Money(1);
  // state_tax still holds 10000 from above, so the two taxes already overflow when added.
  stub.federal_tax = Money(kMax);
  EXPECT_EQ(income_tax_rate_bp(stub).error().text(), "That amount is too large.");
}

}  // namespace
}  // namespace fin_ingest::paystub
