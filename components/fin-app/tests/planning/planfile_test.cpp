// The plan file: written from the base plan, read back strictly, and stored whole or not at all.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/goals/investments.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/planfile.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/scenarios.hpp"

namespace {

using fin_app::testing::AppTest;
namespace hh = fin_app::household;
namespace pf = fin_app::planfile;
using fin_core::json::Json;

// Puts the counts or the refusal into one string, so a table can hold either outcome.
std::string said(const fin_app::Result<pf::Imported>& r) {
  return r ? std::to_string(r->people) + " people, " + std::to_string(r->holdings) + " holdings"
           : r.error().text();
}

class PlanFileTest : public AppTest {
 protected:
  // The exported document with `change` made to it.
  std::string edited(const std::function<void(Json&)>& change) {
    // Starts from a valid export of the store as it is at the time of the call, so the edit is the
    // one thing that can make the file wrong.
    Json doc = Json::parse(*pf::export_plan_file(*app));
    change(doc);
    return doc.dump();
  }
};

TEST_F(PlanFileTest, RoundTripToAnotherStore) {
  const std::string empty = *pf::export_plan_file(*app);
  EXPECT_NE(empty.find("\"holdings\": []"), std::string::npos);
  // rfind with position 0 matches at the very start or not at all, so this pins the order of the
  // first members and the two-space layout.
  EXPECT_EQ(
      empty.rfind("{\n  \"format\": \"marlow-plan\",\n  \"version\": 1,\n  \"household\": {", 0),
      0u);
  ASSERT_TRUE(hh::save(*app, hh::Household::sample()));
  std::vector<fin_plan::investments::Holding> holdings(2);
  holdings[0].name = "Index fund";
  holdings[0].value_cents = 1'000'000;
  holdings[0].ticker = "IDX";
  holdings[1].name = "Cash";
  ASSERT_TRUE(fin_app::investments::save_holdings(*app, holdings));
  // An alternate plan being viewed changes nothing in the file.
  const auto west = fin_app::plans::new_plan_viewed(*app, "Move west");
  ASSERT_TRUE(west);
  hh::Household mine = *hh::viewed(*app);
  // This goes to the viewed plan. If the export followed the view, the file would carry a spending
  // of 1 and the household comparison below would fail.
  mine.spendingCents = 1;
  ASSERT_TRUE(hh::save_viewed(*app, mine));
  const std::string file = *pf::export_plan_file(*app);
  const std::string household = setting("household");
  const std::string stored_holdings = setting("investments.holdings");

  // Declared before the database, so it is destroyed after it.
  fin_app::testing::TempDir other;
  auto db = fin_db::Db::open_encrypted(other / "marlow.db", fin_app::testing::kKey);
  ASSERT_TRUE(db);
  fin_app::App fresh(std::move(*db), clock);
  EXPECT_EQ(said(pf::import_plan_file(fresh, file)), "1 people, 2 holdings");
  // The stored text itself must match, not just the values read from it.
  EXPECT_EQ(*fresh.db().get_setting("household"), household);
  EXPECT_EQ(*fresh.db().get_setting("investments.holdings"), stored_holdings);
  // Alternate plans do not travel with the file.
  EXPECT_EQ(*fresh.db().get_setting("scenarios"), std::nullopt);
}

TEST_F(PlanFileTest, RefusedFilesChangeNothing) {
  ASSERT_TRUE(hh::save(*app, hh::Household::sample()));
  const std::string kept = setting("household");
  std::vector<fin_plan::investments::Holding> one(1);
  one[0].name = "Kept";
  ASSERT_TRUE(fin_app::investments::save_holdings(*app, one));
  const std::string kept_holdings = setting("investments.holdings");
  // Builds n holdings with the same value and fee, so a case can step just past one limit. The fee
  // is in hundredths of a percent: 501 is 5.01%.
  const auto holdings = [](int n, std::int64_t value, std::int64_t fee) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
      list.push_back({{"name", "H" + std::to_string(i)},
                      {"valueCents", value},
                      {"class", "stock"},
                      {"expenseBp", fee}});
    return list;
  };
  struct Case {
    const char* what;
    std::string text;
    const char* answer;
  };
  // The repeated member is written out by hand, because a Json object cannot hold one key twice.
  // The padding alone is as long as the size limit, so the rest of the file pushes it over. A null
  // answer means that the case must be refused, with any wording.
  const Case cases[] = {
      {"not JSON", "{", "That isn't a Marlow plan file."},
      {"capital letters", edited([](Json& d) { d["format"] = "MARLOW-PLAN"; }),
       "That isn't a Marlow plan file."},
      {"no household", edited([](Json& d) { d.erase("household"); }),
       "That isn't a Marlow plan file."},
      {"a bad member", edited([](Json& d) { d["household"]["spendingCents"] = "x"; }),
       "That isn't a Marlow plan file."},
      {"repeated member",
       R"({"format":"marlow-plan","format":"marlow-plan","version":1,"household":{}})",
       "That isn't a Marlow plan file."},
      {"too long", edited([](Json& d) { d["padding"] = std::string(pf::kMaxBytes, ' '); }),
       "That isn't a Marlow plan file."},
      {"newer", edited([](Json& d) { d["version"] = 2; }),
       "That plan file is from a newer Marlow. Update the app to open it."},
      {"no people", edited([](Json& d) { d["household"]["people"] = Json::array(); }), nullptr},
      {"filing the check leaves alone",
       edited([](Json& d) { d["household"]["filing"] = "sometimes"; }), nullptr},
      {"201 holdings", edited([&](Json& d) { d["holdings"] = holdings(201, 1, 0); }),
       "Keep it to 200 holdings or fewer."},
      {"too large", edited([&](Json& d) { d["holdings"] = holdings(1, 100'000'000'001, 0); }),
       "That amount is too large."},
      {"negative", edited([&](Json& d) { d["holdings"] = holdings(1, -1, 0); }),
       "Values and fees cannot be negative."},
      {"fee", edited([&](Json& d) { d["holdings"] = holdings(1, 1, 501); }),
       "A fee above 5% a year looks like a typo."},
  };
  // All cases run against one store, so a refused file that wrote anything would show up in the
  // two settings checked after it.
  for (const Case& c : cases) {
    const std::string answer = said(pf::import_plan_file(*app, c.text));
    if (c.answer) {
      EXPECT_EQ(answer, c.answer) << c.what;
    } else {
      // A successful import is worded to end in " holdings", so any other ending means a refusal.
      EXPECT_FALSE(answer.ends_with(" holdings")) << c.what << ": " << answer;  // refused
    }
    EXPECT_EQ(setting("household"), kept) << c.what;
    EXPECT_EQ(setting("investments.holdings"), kept_holdings) << c.what;
  }
  // Version 0 reads like 1; no holdings keep the stored ones; the holdings' write failing
  // leaves the household as it was.
  EXPECT_EQ(said(pf::import_plan_file(*app, edited([](Json& d) {
              d["version"] = 0;
              d["holdings"] = Json::array();
              d["household"]["spendingCents"] = 5;
            }))),
            "1 people, 0 holdings");
  EXPECT_EQ(setting("investments.holdings"), kept_holdings);
  const std::string five = setting("household");
  // The holdings are already stored, so writing them again is an update, which the trigger aborts.
  // It is a temporary trigger and belongs to this connection.
  ASSERT_EQ(sql("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.setting WHEN NEW.key = "
                "'investments.holdings' BEGIN SELECT RAISE(ABORT, 'write refused'); END;"),
            "");
  EXPECT_EQ(said(pf::import_plan_file(*app, edited([&](Json& d) {
              d["holdings"] = holdings(1, 1, 0);
              d["household"]["spendingCents"] = 6;
            }))),
            "database error: write refused");
  // Spending is still 5, not 6: the household and the holdings are stored together, so the failed
  // write takes the other one back.
  EXPECT_EQ(setting("household"), five);
}

}  // namespace
