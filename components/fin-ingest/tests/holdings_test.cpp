/*
 * Checks turning a brokerage CSV export into holdings with a value in cents, an asset class and an
 * expense ratio in basis points. A helper prints either the holdings or the error text, so good
 * and bad input compare as strings. Classification is also tested alone, and expense ratios go
 * through a one-row CSV.
 */
#include "fin_ingest/holdings.hpp"

#include <gtest/gtest.h>

namespace fin_ingest {
namespace {

using holdings::AssetClass;

std::string describe(std::string_view text) {
  const auto r = holdings::parse(text);
  if (!r) return r.error().text();
  std::string out;
  for (const auto& h : *r) {
    if (!out.empty()) out += "; ";
    // The class prints as its number: 0 stock, 1 bond, 2 cash, 3 other. Reordering the enum
    // therefore breaks the expected strings.
    out += h.name + " " + std::to_string(h.value_cents.cents()) + " class " +
           std::to_string(static_cast<int>(h.asset_class)) + " bp " + std::to_string(h.expense_bp) +
           (h.single_stock ? " single" : "");
  }
  return out.empty() ? "(none)" : out;
}

TEST(HoldingsParse, BrokerageExport) {
  // Lines before the header are skipped, and the name comes from Description, not Symbol. Rows
  // with a zero, negative or empty value, without a name, or holding a total are dropped without
  // an error. The common stock is marked single, the stock fund is not.
  const std::string_view text =
      "Account: Brokerage 1234\nAs of 05/01/2024\n\n"
      "Symbol,Description,Quantity,Price,Market Value,Asset Class,Expense Ratio\n"
      "AAPL,Apple Inc,10,150.00,\"$1,500.00\",Common Stock,\n"
      "VBTLX,Total Bond Market Index Fund,5,10.00,$12345.67,ETFs,0.04%\n"
      "SPAXX,Government Money Market,1,1.00,250.00,Cash & Sweep,0.42\n"
      "VFIAX,S&P 500 Index Fund,1,1.00,100.00,Stock Fund,12\n"
      "GLD,Gold Trust,1,1.00,50.00,,n/a\n"
      "XX,Written off,1,1.00,0.00,,\n"
      "YY,Short,1,1.00,-5.00,,\n"
      ",,,,99.00,,\n"
      "Total,,,,14245.67,,\n"
      "ZZ,Account Total,,,14245.67,,\n"
      "WW,GRAND TOTAL,,,14245.67,,\n"
      "VV,No value,,,,,\n";
  EXPECT_EQ(
      describe(text),
      "Apple Inc 150000 class 0 bp 0 single; Total Bond Market Index Fund 1234567 class 1 bp 4; "
      "Government Money Market 25000 class 2 bp 42; S&P 500 Index Fund 10000 class 0 bp 0; "
      "Gold Trust 5000 class 3 bp 0");
}

TEST(HoldingsParse, Errors) {
  // Row numbers count the header as row 1, so C is row 4. Unlike an empty value, -- fails the
  // whole file. The UTF-16 text holds zero bytes and so passes its length: a 2-byte mark plus 14
  // characters of 2 bytes make 30. Its literal is split before the 1, which would otherwise join
  // the \0 escape.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "file is empty"},
      {"  \n ", "file is empty"},
      {"Name;Value\nA;1.00\n", "could not find a name column and a value column"},
      {"Name,Price\nA,1.00\n", "could not find a name column and a value column"},
      {"Name,Value\n", "(none)"},
      {"Name,Value\nA,1.00\nB,2.00\nC,--\n", "row 4: invalid amount: --"},
      {"\"Fund Name\",\"Balance\"\nA,\"1.00\n",
       "CSV error on line 2: a quoted field is never closed"},
      // UTF-16 exports are decoded first.
      {std::string_view("\xFF\xFEN\0a\0m\0e\0,\0V\0a\0l\0u\0e\0\n\0A\0,\0"
                        "1\0",
                        30),
       "A 100 class 3 bp 0"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(describe(text), want);
  }
}

TEST(HoldingsClassify, ClassColumnThenName) {
  // A class column that names a class wins, so Equities beats a name with Bond in it. ETFs does
  // not settle the class, so the name decides.
  const std::tuple<std::string_view, std::string_view, AssetClass> cases[] = {
      {"Fixed Income", "x", AssetClass::Bond},
      {"Money Market", "x", AssetClass::Cash},
      {"Cash & Sweep", "x", AssetClass::Cash},
      {"Equities", "Bond Fund", AssetClass::Stock},
      {"ETFs", "Total Bond Market Index Fund", AssetClass::Bond},
      {"", "S&P 500 Index Fund", AssetClass::Stock},
      {"", "Gold Trust", AssetClass::Other},
      {"", "Cashmere Corp", AssetClass::Cash},
      {"", "Intl Index", AssetClass::Stock},
      {"", "US TREASURY 2030", AssetClass::Bond},
  };
  for (const auto& [cls, name, want] : cases) {
    SCOPED_TRACE(std::string(cls) + "/" + std::string(name));
    EXPECT_EQ(holdings::classify(cls, name), want);
  }
}

TEST(HoldingsParse, ExpenseRatios) {
  // A ratio is a percentage with or without its sign, times 100 and rounded: 0.145 is 14.5 and
  // becomes 15, 0.144 becomes 14. A ratio that is above 10, negative or unreadable counts as 0.
  const std::pair<std::string_view, std::int64_t> cases[] = {
      {"0.04%", 4}, {"0.03", 3}, {" 0.5 % ", 50}, {"10", 1000},  {"10.001", 0}, {"12", 0},
      {"n/a", 0},   {"-0.1", 0}, {"0.145", 15},   {"0.144", 14}, {".5", 50},    {"", 0},
  };
  for (const auto& [ratio, want] : cases) {
    SCOPED_TRACE(ratio);
    const auto r = holdings::parse("Name,Value,Expense Ratio\nA,1.00," + std::string(ratio) + "\n");
    // ASSERT leaves the test here, because front() needs a parsed list that is not empty.
    ASSERT_TRUE(r && r->size() == 1);
    EXPECT_EQ(r->front().expense_bp, want);
  }
}

}  // namespace
}  // namespace fin_ingest
