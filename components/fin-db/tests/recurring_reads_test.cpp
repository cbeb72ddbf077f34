// The repeating-payment read: a range of lines by day then id, each with its own side or else
// its account's, and left out when netted, a refund or hidden.
#include <gtest/gtest.h>

#include "fin_db/recurring_reads.hpp"
#include "fin_db/sides.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using sides::Side;

class RecurringRead : public LedgerTest {};

TEST_F(RecurringRead, GivesSidesAndLeftOutMarksOfTheRange) {
  const auto personal = account("Checking");
  const auto business = account("Shop card");
  ASSERT_TRUE(fin_db::sides::set_account_side(*db, ledger::AccountId{business}, Side::Business));
  add(personal, "2026-03-02", -1500, "Fun", "STREAMLY");
  add(business, "2026-03-01", -800, "", "Paper Co");
  const auto own_side = add(business, "2026-03-02", -200, "Fun", "Lunch");
  set(own_side, "side='personal'");
  const auto netted = add(personal, "2026-03-03", 500, "", "Back");
  set(netted, "netted=1");
  const auto refund = add(personal, "2026-03-04", 700, "Fun", "STREAMLY");
  set(refund, "refund=1");
  const auto hidden = add(personal, "2026-03-05", -900, "Fun", "Hidden");
  set(hidden, "hidden=1");
  add(personal, "2026-02-28", -100, "Fun", "Before");
  add(personal, "2026-03-06", -100, "Fun", "After");

  // "day cents payee category side" with "left out" at the end where it is.
  const auto shown = [&](std::string_view from, std::string_view to) {
    auto read = recurring_reads::lines_between(*db, d(from), d(to));
    if (!read) return std::vector<std::string>{read.error().text()};
    std::vector<std::string> out;
    for (const auto& o : read->lines)
      out.push_back(fin_core::day::format_day(o.day) + " " + std::to_string(o.cents) + " " +
                    std::string(o.payee) + " " + std::string(o.category.value_or("-")) + " " +
                    std::string(o.side) + (o.left_out ? " left out" : ""));
    return out;
  };
  EXPECT_EQ(shown("2026-03-01", "2026-03-05"), (std::vector<std::string>{
                                                   "2026-03-01 -800 Paper Co - business",
                                                   "2026-03-02 -1500 STREAMLY Fun personal",
                                                   "2026-03-02 -200 Lunch Fun personal",
                                                   "2026-03-03 500 Back - personal left out",
                                                   "2026-03-04 700 STREAMLY Fun personal left out",
                                                   "2026-03-05 -900 Hidden Fun personal left out",
                                               }));
  EXPECT_EQ(shown("2026-03-07", "2026-03-31"), std::vector<std::string>{});
}

}  // namespace
}  // namespace fin_db::testing
