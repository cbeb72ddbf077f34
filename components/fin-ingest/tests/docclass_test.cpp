/*
 * Checks how document text is sorted into a kind and how amounts and a tax year are read out of
 * it. The classifier tests compare printed labels, while a helper flattens the recogniser's result
 * into one line of fields, year and kind. Rows lean on rule order, so moving a rule can change the
 * kind of a text that satisfies several.
 */
#include "fin_ingest/docclass.hpp"

#include <gtest/gtest.h>

namespace fin_ingest::docclass {
namespace {

TEST(DocumentClassifier, FirstRuleThatHoldsGivesTheKind) {
  // The first 1040 row lacks a filing status, so the W-2 phrase decides; with a filing status,
  // 1040 wins over the same phrase. A text naming both 1099-INT and 1099-DIV is 1099-INT.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "Document"},
      {"FORM 1040 ... Wage and Tax Statement", "W-2"},
      {"Form 1040\nFiling status: single\nwage and tax statement", "1040"},
      {"SSA-1099", "SSA-1099"},
      {"Social Security Benefit Statement", "SSA-1099"},
      {"Form 1099-INT and 1099-DIV", "1099-INT"},
      {"1099-DIV", "1099-DIV"},
      {"Proceeds From Broker and Barter Exchange", "1099-B"},
      {"Distributions From Pensions", "1099-R"},
      {"1099-NEC", "1099-NEC"},
      {"Mortgage Interest Statement", "1098"},
      {"Net Pay 100.00\nEarnings", "Paystub"},
      // Net pay alone falls through to the later rules.
      {"Net pay\nStatement period 01/01-01/31", "Bank statement"},
      {"Minimum Payment Due\nNew Balance\nStatement period", "Credit card statement"},
      {"Statement Period\nyour PORTFOLIO", "Brokerage statement"},
      {"Beginning balance 10.00", "Bank statement"},
      {"Amount due 12.00\nDue date 03/01/2026", "Bill"},
      {"Subtotal 4.00\nTotal 4.20", "Receipt"},
      {"Ünïcode TOTAL, THANK YOU", "Receipt"},
      {"A letter from a friend", "Document"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(label(classify(text)), want);
  }
}

TEST(DocumentClassifier, LabelsAndTaxForms) {
  EXPECT_EQ(label(DocKind::W2), "W-2");
  EXPECT_EQ(label(DocKind::BrokerageStatement), "Brokerage statement");
  EXPECT_EQ(label(static_cast<DocKind>(15)), "Document");
  EXPECT_TRUE(is_tax_form(DocKind::Return1040));
  EXPECT_FALSE(is_tax_form(DocKind::Paystub));
}

// "Label=amount; ...|year|kind".
std::string describe(std::string_view text) {
  const Recognised r = recognise(text);
  std::string out;
  for (const Field& f : r.fields) {
    if (!out.empty()) out += "; ";
    out += std::string(f.label) + "=" + f.amount.to_string();
  }
  // A missing year prints as a dash, which keeps the three parts apart even without fields: an
  // empty text gives |-|Document.
  return out + "|" + (r.year ? std::to_string(*r.year) : "-") + "|" + std::string(label(r.kind));
}

TEST(DocumentRecogniser, ReadsFieldsAndTaxYear) {
  // An amount needs two decimals: in Proceeds 1,000 1,200.50 the first number is passed over, and
  // 12.345 is no amount. It may stand on the next line, as 52,345.67 does, and brackets do not
  // make it negative. Fields follow a fixed order, so Beginning balance is listed first though
  // Ending balance comes earlier in the text. Total finds 4.20, not the 4.00 behind Subtotal.
  // 24/25 is no year, so the search goes on to 2023.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "|-|Document"},
      {"Form W-2 Wage and Tax Statement 2025\nWages, tips, other compensation\n52,345.67\n"
       "Federal income tax withheld $5,000.00\nState income tax (1,200.00)",
       "Wages=$52,345.67; Federal tax withheld=$5,000.00; State tax withheld=$1,200.00|2025|W-2"},
      {"1099-B\nProceeds 1,000 1,200.50", "Proceeds=$1,200.50|-|1099-B"},
      {"1099-DIV\nOrdinary dividends 5.00\nTotal ordinary dividends 10.00",
       "Ordinary dividends=$5.00|-|1099-DIV"},
      // The rest of the line after a phrase is cut where the line as written has it, even where
      // lower-casing changed the length of an earlier character.
      {"1099-INT İİ interest income 7.50 Tax year 2024", "Interest income=$7.50|2024|1099-INT"},
      {"1099-INT\nInterest income -12.00 1.2.3 12.345", "|-|1099-INT"},
      {"1099-INT Tax year 24/25 for calendar year 2023", "|2023|1099-INT"},
      {"1099-INT Tax year 1985", "|-|1099-INT"},
      {"1099-INT tax year 20 24", "|-|1099-INT"},
      {"Subtotal 4.00\nTotal 4.20", "Total=$4.20|-|Receipt"},
      {"Amount due 120.00\nMinimum payment due 25.00\nDue date 03/15/2026\nNew balance\n"
       "Statement date 02/20/2026",
       "Amount due=$120.00; Minimum due=$25.00|2026|Credit card statement"},
      {"Statement period\nEnding balance\n$9.99\nBeginning balance 1.00",
       "Beginning balance=$1.00; Ending balance=$9.99|-|Bank statement"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(describe(text), want);
  }
}

}  // namespace
}  // namespace fin_ingest::docclass
