// Holdings: the stored list, holdings read from an exported file, and assets added as accounts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/goals/investments.hpp"
#include "fin_db/accounts.hpp"

namespace fin_app::testing {
namespace {

using fin_plan::investments::Class;
using fin_plan::investments::Holding;

// Gives the JSON text of a list, so one string comparison covers every field and the order of the
// holdings. It is handed to outcome, which yields this text on success and the error's own words
// on failure.
std::string listed(const std::vector<Holding>& holdings) {
  return investments::write_list(holdings);
}

// The initialiser is positional, so the order of Holding's fields matters here. The four empty
// members at the end do not show up in the written JSON.
Holding holding(std::string name) {
  return Holding{std::move(name), 100, Class::Stock, 0, false, {}, {}, {}, {}};
}

using HoldingsTest = AppTest;

TEST_F(HoldingsTest, StoredListReads) {
  // Before anything is set, reading gives an empty list rather than an error.
  EXPECT_EQ(outcome(fin_app::investments::holdings(*app), listed), "[]");
  // An entry may leave out expenseBp and singleStock, which are written back as 0 and false, but a
  // missing class is refused.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "[]"},
      {R"([{"name":"A","valueCents":5,"class":"cash","ticker":"X"}])",
       R"([{"name":"A","valueCents":5,"class":"cash","expenseBp":0,"singleStock":false,"ticker":"X"}])"},
      // The reader's own words, with no prefix.
      {R"([{"name":"A","valueCents":5}])", "missing field `class`"},
      {"nonsense",
       "parse error at line 1, column 2: syntax error while parsing value - invalid literal; "
       "last read: 'no'"},
  };
  for (const auto& [stored, want] : cases) {
    SCOPED_TRACE(stored);
    set(investments::kSetting, stored);
    EXPECT_EQ(outcome(fin_app::investments::holdings(*app), listed), want);
  }
}

TEST_F(HoldingsTest, SaveChecksTheListAndStoresItAsSent) {
  // Exactly 200 holdings is the most that saves; the push_back below makes it 201.
  std::vector<Holding> list(200, holding("Fund"));
  ASSERT_TRUE(fin_app::investments::save_holdings(*app, list));
  const std::string stored = setting(investments::kSetting);

  list.push_back(holding("  "));  // the count rule comes first
  EXPECT_EQ(outcome(fin_app::investments::save_holdings(*app, list)),
            "Keep it to 200 holdings or fewer.");
  // The blank name sits second, so the check has to go past the first entry. A space and a tab
  // count as blank.
  EXPECT_EQ(outcome(fin_app::investments::save_holdings(
                *app, std::vector<Holding>{holding("A"), holding(" \t")})),
            "Give every holding a name.");
  // Neither refusal may touch the setting: a list is checked in full before anything is written.
  EXPECT_EQ(setting(investments::kSetting), stored);

  // Trimming serves only to detect a blank name; the name is stored with its outer blanks.
  ASSERT_TRUE(
      fin_app::investments::save_holdings(*app, std::vector<Holding>{holding(" Blanks kept ")}));
  EXPECT_EQ(
      outcome(fin_app::investments::holdings(*app), listed),
      R"([{"name":" Blanks kept ","valueCents":100,"class":"stock","expenseBp":0,"singleStock":false}])");
  // An empty list is a valid save and replaces the holding stored just before.
  ASSERT_TRUE(fin_app::investments::save_holdings(*app, std::vector<Holding>{}));
  EXPECT_EQ(outcome(fin_app::investments::holdings(*app), listed), "[]");
}

TEST_F(HoldingsTest, ParseReadsAFileWithoutStoringIt) {
  set(investments::kSetting, "[]");
  // The quotes keep the comma of "$1,500.00" inside one field, which becomes 150000 cents. An
  // empty expense ratio reads as 0, and 0.04% as 4 basis points. The ETFs row comes out as bond,
  // so its class does not rest on that column alone, and the Symbol column is not returned as a
  // ticker. A row worth 0.00 is dropped, and a file left with no rows is an error.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Symbol,Description,Market Value,Asset Class,Expense Ratio\n"
       "AAPL,Apple Inc,\"$1,500.00\",Common Stock,\n"
       "VBTLX,Total Bond Market Index Fund,$12345.67,ETFs,0.04%\n",
       R"([{"name":"Apple Inc","valueCents":150000,"class":"stock","expenseBp":0,"singleStock":true},)"
       R"({"name":"Total Bond Market Index Fund","valueCents":1234567,"class":"bond","expenseBp":4,)"
       R"("singleStock":false}])"},
      {"Name,Value\nA,0.00\n", "No holdings with a value were found in that file."},
      {"Name;Value\nA;1.00\n", "could not find a name column and a value column"},
  };
  for (const auto& [file, want] : cases) {
    SCOPED_TRACE(file);
    EXPECT_EQ(outcome(fin_app::investments::parse_holdings(*app, file), listed), want);
  }
  // Even the successful parse leaves the setting alone; keeping the result takes a separate
  // save_holdings.
  EXPECT_EQ(setting(investments::kSetting), "[]");
}

TEST_F(HoldingsTest, AddHoldingChecksBeforeAddingAnything) {
  // This account is what the duplicate-name case collides with, and the one account counted at the
  // end.
  account("Joint checking");
  // Names are compared without case or outer blanks, and the message quotes the name as typed,
  // trimmed, not as stored. The last amount is one cent over the limit that the next test accepts.
  const struct {
    std::string_view name, kind;
    std::int64_t cents;
    std::string_view want;
  } cases[] = {
      {"  ", "Vehicle", 1, "Give it a name, such as \"2019 Honda Civic\"."},
      {"Car", "car", 1,
       "Choose one of: Vehicle, Crypto, Private stock, Collectible, Precious metals, Property, "
       "Other asset."},
      {"Car", "Vehicle", -1, "A value can't be negative. Debts go in as loans or cards."},
      {" joint CHECKING ", "Vehicle", 1,
       "You already have an account or holding called joint CHECKING."},
      {"Yacht", "Other asset", 100'000'000'001, "That amount is too large."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(outcome(fin_app::investments::add_holding(*app, c.name, c.kind, c.cents)), c.want);
  }
  const auto accounts = fin_app::accounts::list(*app);
  ASSERT_TRUE(accounts);
  EXPECT_EQ(accounts->size(), 1u);
}

TEST_F(HoldingsTest, AddHoldingStoresAnAccountWithItsValue) {
  // The name is trimmed, and the kind matches despite its case and blanks.
  ASSERT_EQ(outcome(fin_app::investments::add_holding(*app, " 2019 Honda Civic ", "  vehicle ",
                                                      1'850'000)),
            "ok");
  // Exactly 100,000,000,000 cents is still allowed.
  ASSERT_EQ(outcome(fin_app::investments::add_holding(*app, "House", "PROPERTY", 100'000'000'000)),
            "ok");
  ASSERT_EQ(outcome(fin_app::investments::add_holding(*app, "Nothing yet", "Crypto", 0)), "ok");
  const auto accounts = fin_app::accounts::list(*app);
  ASSERT_TRUE(accounts);
  std::string rows;
  for (const auto& a : *accounts)
    rows += a.name + "|" + a.kind + "|" + std::to_string(a.opening_cents) + "|" +
            std::to_string(a.balance_cents) + "\n";
  // Vehicle and Crypto both become accounts of kind other, while Property has a kind of its own.
  // The value given is the opening amount and, with no transactions, also the balance.
  EXPECT_EQ(rows,
            "2019 Honda Civic|other|1850000|1850000\n"
            "House|property|100000000000|100000000000\n"
            "Nothing yet|other|0|0\n");
  // As the kind other no longer tells a vehicle from crypto, the chosen label is kept as the
  // account's institution, in its listed spelling: "  vehicle " is stored as "Vehicle".
  const auto institutions = fin_db::accounts::account_institutions(db());
  ASSERT_TRUE(institutions);
  std::string labels;
  for (const auto& [id, label] : *institutions) labels += label + ",";
  EXPECT_EQ(labels, "Vehicle,Property,Crypto,");
}

}  // namespace
}  // namespace fin_app::testing
