// Which account of the books a statement belongs to, when more than one could be.
#include "fin_app/import/account_match.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace fin_app {
namespace {

class AccountMatch : public testing::AppTest {};

// Two accounts that both hold the statement's lines are told apart by what the statement says of
// its own account; an account holding more of them wins whatever the number says.
TEST_F(AccountMatch, TwoAccountsHoldingTheLinesAreToldApartByTheStatement) {
  const auto joint = account("Joint 1111");
  const auto spare = account("Spare 2222");
  const std::vector<fin_ingest::ParsedTxn> statement = {
      {testing::day("2026-03-02"), fin_core::money::Money(-1250), "Grocer", ""},
      {testing::day("2026-03-09"), fin_core::money::Money(-4000), "Fuel", ""},
      {testing::day("2026-03-16"), fin_core::money::Money(250000), "Payroll", ""}};
  for (const auto id : {joint, spare})
    for (const auto& l : statement)
      line(id, fin_core::day::format_day(l.day), l.cents.cents(), l.payee);
  struct Case {
    account_match::StatementAccount own;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {{"", "", "2222"}, "Spare 2222"},
      {{"", "", "1111"}, "Joint 1111"},
      {{"", "spare", std::nullopt}, "Spare 2222"},
      {{"", "", std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.value_or("none"));
    EXPECT_EQ(account_match::existing_account(*app, c.own, statement), c.want);
  }
  // One line more in Joint: the lines point there, the number notwithstanding.
  line(joint, "2026-03-23", -999, "Pharmacy");
  auto more = statement;
  more.push_back({testing::day("2026-03-23"), fin_core::money::Money(-999), "Pharmacy", ""});
  EXPECT_EQ(account_match::existing_account(*app, {"", "", "2222"}, more), "Joint 1111");
}

}  // namespace
}  // namespace fin_app
