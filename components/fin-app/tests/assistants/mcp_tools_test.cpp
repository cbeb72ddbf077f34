// The assistant server's tools over a real store: the argument rules read before anything runs,
// and the filters and shapes of the answers.
#include <gmock/gmock.h>

#include "app_fixture.hpp"
#include "fin_app/assistants/mcp.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_plan/estimate.hpp"

namespace {

using fin_app::mcp::Json;
namespace mcp = fin_app::mcp;

// Calls the tools directly, without the dispatcher, so no test here has to switch access on or
// look at the log.
class McpTools : public fin_app::testing::AppTest {
 protected:
  // The answer as compact JSON, or "! message".
  std::string run(std::string_view name, std::string_view args = "{}") {
    const auto r = mcp::call(*app, name, Json::parse(args));
    return r ? r->dump() : "! " + r.error().text();
  }
  // For calls that must succeed. A failure is reported with the tool's message and gives a null
  // value, so the test runs on and can report its other checks.
  Json value(std::string_view name, std::string_view args = "{}") {
    const auto r = mcp::call(*app, name, Json::parse(args));
    EXPECT_TRUE(r) << name << ": " << r.error().text();
    return r ? *r : Json();
  }
};

// The store has no accounts, scenarios or household here, so the messages come from reading the
// arguments and not from missing data.
TEST_F(McpTools, ReadTheirArgumentsFirst) {
  // Some rows show the order of the checks: a limit of 0 is reported although the dates are
  // missing too, and a bad onScenario comes before the missing question. Others show what passes
  // for a number. The year 2025.0 is refused because it is written with a fraction, and
  // 4294967296, which is 2 to the power 32, is too large for a year or a scenario id. As a month
  // count, 5000000000 is read and then fails the range, while -1 is not accepted as a number at
  // all.
  const struct {
    std::string_view tool;
    std::string_view args;
    std::string_view answer;
  } cases[] = {
      {"transactions", R"({"limit":0})", "! Choose a limit between 1 and 200."},
      {"transactions", R"({"limit":201,"from":"2026-01-01","to":"2026-02-01"})",
       "! Choose a limit between 1 and 200."},
      {"transactions", R"({"limit":-1})", "! Choose a limit between 1 and 200."},
      {"transactions", R"({"limit":10.5})", "! Choose a limit between 1 and 200."},
      {"transactions", R"({"limit":"10"})", "! Choose a limit between 1 and 200."},
      {"transactions", R"({"limit":true})", "! Choose a limit between 1 and 200."},
      {"transactions", R"({"to":"2026-02-01"})", R"(! Missing text argument "from".)"},
      {"transactions", R"({"from":"2026-13-01","to":"2026-02-01"})", "! not a date: 2026-13-01"},
      {"compare_scenarios", "{}", R"(! Missing list argument "ids".)"},
      {"compare_scenarios", R"({"ids":5})", R"(! Missing list argument "ids".)"},
      {"compare_scenarios", R"({"ids":["1"]})", "! ids must be scenario ids."},
      {"compare_scenarios", R"({"ids":[-1]})", "! ids must be scenario ids."},
      {"compare_scenarios", R"({"ids":[4294967296]})", "! ids must be scenario ids."},
      {"compare_scenarios", R"({"ids":[]})", "! Choose at least one scenario to compare."},
      {"compare_scenarios", R"({"ids":[1,2,3,4]})", "! You can compare up to 3 scenarios at once."},
      {"tax_estimate", R"({"wagesCents":5000.5,"filing":"single","state":"CA"})",
       "! Give wagesCents (a whole number), filing (single, married_joint, married_separate or "
       "head_of_household) and a two-letter state."},
      {"tax_estimate", R"({"wagesCents":5000,"filing":"joint","state":"CA"})",
       "! Give wagesCents (a whole number), filing (single, married_joint, married_separate or "
       "head_of_household) and a two-letter state."},
      {"schedule_c", R"({"year":"2025"})", R"(! Missing number argument "year".)"},
      {"schedule_c", R"({"year":2025.5})", R"(! Missing number argument "year".)"},
      {"schedule_c", R"({"year":2025.0})", R"(! Missing number argument "year".)"},
      {"schedule_c", R"({"year":4294967296})", R"(! Missing number argument "year".)"},
      {"forecast", R"({"months":3.5})", R"(! Missing number argument "months".)"},
      {"forecast", R"({"months":-1})", R"(! Missing number argument "months".)"},
      {"forecast", R"({"months":0})", "! Choose between 1 and 60 months."},
      {"forecast", R"({"months":5000000000})", "! Choose between 1 and 60 months."},
      {"net_worth_history", R"({"months":5000000000})", "! Choose between 1 and 120 months."},
      {"investment_checkup", "{}", R"(! Missing text argument "risk".)"},
      {"investment_checkup", R"({"risk":"Moderate"})",
       "! Risk must be conservative, moderate or aggressive."},
      {"investment_checkup", R"({"risk":3})",
       "! Risk must be conservative, moderate or aggressive."},
      {"cash_flow", R"({"from":"2026-01-01"})", R"(! Missing text argument "to".)"},
      {"cash_flow", R"({"from":"2026-01-01","to":"2026-03-01","grain":"day"})",
       "! unknown grain: day"},
      {"cash_flow", R"({"from":"2026-01-01","to":"2026-03-01","grain":"month","side":"family"})",
       R"(! Unknown side "family".)"},
      {"budgets", R"({"side":"family"})", R"(! Unknown side "family".)"},
      {"debt_plan", R"({"extraCents":-100})", "! The extra payment can't be negative."},
      {"debt_plan", R"({"extraCents":1.5})", R"(! Missing number argument "extraCents".)"},
      {"suggest_allocation", R"({"yearlySavingsCents":-1})", "! Savings can't be negative."},
      {"history_replay", R"({"stockShare":1.5})",
       "! Give the stock share as a number from 0 to 1 (0.6 is 60% stocks)."},
      {"history_replay", R"({"stockShare":-0.1})",
       "! Give the stock share as a number from 0 to 1 (0.6 is 60% stocks)."},
      {"history_replay", R"({"stockShare":"0.6"})",
       "! Give the stock share as a number from 0 to 1 (0.6 is 60% stocks)."},
      {"history_replay", "{}",
       "! Give the stock share as a number from 0 to 1 (0.6 is 60% stocks)."},
      {"compare_mixes", R"({"stockShares":[]})", "! Give 1 to 6 stock shares."},
      {"compare_mixes", R"({"stockShares":[0.1,0.2,0.3,0.4,0.5,0.6,0.7]})",
       "! Give 1 to 6 stock shares."},
      {"compare_mixes", R"({"stockShares":[0.4,2]})",
       "! Give the stock share as a number from 0 to 1 (0.6 is 60% stocks)."},
      {"compare_mixes", R"({"stockShares":0.6})", R"(! Missing list argument "stockShares".)"},
      {"roth_conversions", R"({"untilAge":65.5})", R"(! Missing number argument "untilAge".)"},
      {"roth_conversions", R"({"untilAge":"65"})", R"(! Missing number argument "untilAge".)"},
      {"month_close_check", "{}", R"(! Missing text argument "month".)"},
      {"month_close_check", R"({"month":"October"})", "! Use a month like 2026-10."},
      {"estimated_payments", R"({"year":2025.0})", R"(! Missing number argument "year".)"},
      {"estimated_payments", R"({"year":2026})",
       R"({"federalPaidCents":0,"payments":[],"statePaidCents":0})"},
      {"gain_harvesting", R"({"filing":"joint"})",
       "! filing must be single, married_joint, married_separate or head_of_household."},
      {"gain_harvesting", R"({"incomeCents":1})",
       "! filing must be single, married_joint, married_separate or head_of_household."},
      {"gain_harvesting",
       R"({"filing":"single","incomeCents":1,"gainsCents":-5,"householdSize":1})",
       "! Income and gains cannot be negative."},
      {"gain_harvesting", R"({"filing":"single","incomeCents":1,"householdSize":11})",
       "! Household size should be between 1 and 10."},
      {"gain_harvesting", R"({"filing":"single","incomeCents":1.5,"householdSize":1})",
       R"(! Missing number argument "incomeCents".)"},
      {"retire_when", "{}", R"(! Missing number argument "target".)"},
      {"safe_spend", "{}", R"(! Missing number argument "target".)"},
      {"ask", "{}", R"(! Missing text argument "question".)"},
      {"what_if", R"({"onScenario":-1})", "! onScenario must be a scenario id."},
      {"what_if", R"({"onScenario":3.5,"question":"retire at 62"})",
       "! onScenario must be a scenario id."},
      {"what_if", R"({"onScenario":"3"})", "! onScenario must be a scenario id."},
      {"what_if", R"({"onScenario":null})", R"(! Missing text argument "question".)"},
      // Names are exact: a family claims only its own.
      {"Budgets", "{}", R"(! Unknown tool "Budgets".)"},
      {"month-close-check", "{}", R"(! Unknown tool "month-close-check".)"},
  };
  // A null onScenario counts as not given, so that row goes on to the missing question, while the
  // text "3" is refused. Messages are compared whole, so rewording one in a tool means changing
  // its row here.
  for (const auto& c : cases) EXPECT_EQ(run(c.tool, c.args), c.answer) << c.tool << " " << c.args;
}

TEST_F(McpTools, TransactionsFilterByWordsAndCategory) {
  const auto main = account("Main");
  // Five lines on successive days, so the expected order, newest first, can be read from the
  // dates. Each of the first four can be found in a different way: by description, by upper-case
  // description, by tags and by split parts.
  const auto coffee = line(main, "2026-03-01", -450, "Blue Coffee Shop");
  const auto house = line(main, "2026-03-02", -300, "COFFEE house", "Dining");
  const auto tagged = line(main, "2026-03-03", -200, "Corner", "groceries");
  const auto split = line(main, "2026-03-04", -1000, "Market", "Home");
  line(main, "2026-03-05", -100, "Elsewhere");
  // The words are only in the tags and in the other order, so a match here proves that tags are
  // searched and word order is ignored.
  ASSERT_TRUE(fin_app::transactions::set_note_tags(*app, tagged, "", "shop, coffee"));
  // The parts add up to the line's own -1000. The category looked for below is on a part only; the
  // line itself says Home.
  ASSERT_TRUE(fin_app::transactions::set_splits(
      *app, split,
      std::vector<fin_app::transactions::SplitPart>{{"GROCERIES", -600, {}}, {"Home", -400, {}}}));

  // Returns the ids in the order of the answer, so the checks cover the sorting as well as the
  // filter.
  const auto ids = [&](std::string_view args) {
    std::vector<std::int64_t> found;
    const Json answer = value("transactions", args);
    for (const auto& row : answer["transactions"]) found.push_back(row["id"]);
    return found;
  };
  const std::string range = R"("from":"2026-03-01","to":"2026-03-31")";
  // The search is split at any white space, letter case is ignored and every word must be found.
  // "COFFEE house" has no "shop" and drops out.
  EXPECT_THAT(ids("{" + range + R"(,"search":"  Coffee \t SHOP "})"),
              ::testing::ElementsAre(tagged, coffee));
  // A word may match just part of another one, so "cof" also finds the house.
  EXPECT_THAT(ids("{" + range + R"(,"search":"cof"})"),
              ::testing::ElementsAre(tagged, house, coffee));
  // A search that isn't text is ignored rather than refused, so all five lines come back.
  EXPECT_EQ(ids("{" + range + R"(,"search":5})").size(), 5u);
  // Outer spaces and letter case don't matter for categories either. The split line is found
  // through its GROCERIES part.
  EXPECT_THAT(ids("{" + range + R"(,"category":" Groceries "})"),
              ::testing::ElementsAre(split, tagged));
  // A blank category means no filter, not lines without a category.
  EXPECT_EQ(ids("{" + range + R"(,"category":"   "})").size(), 5u);
  // Only a real true turns this filter on; the text "yes" leaves it off.
  EXPECT_EQ(ids("{" + range + R"(,"onlyUncategorized":"yes"})").size(), 5u);
  // The two lines entered without a category are left: the coffee shop and Elsewhere.
  EXPECT_EQ(ids("{" + range + R"(,"onlyUncategorized":true})").size(), 2u);
}

TEST_F(McpTools, TransactionsShowTheFirstLimitAndSayWhenMoreMatched) {
  const auto main = account("Main");
  for (int i = 0; i < 120; ++i) line(main, "2026-02-10", -100 - i, "Shop " + std::to_string(i));
  const Json capped = value("transactions", R"({"from":"2026-02-01","to":"2026-02-28"})");
  // The count covers every match, while the lines returned stop at 50, the limit when none is
  // given.
  EXPECT_EQ(capped["matched"], 120);
  EXPECT_EQ(capped["shown"], 50);
  EXPECT_EQ(capped["transactions"].size(), 50u);
  EXPECT_EQ(capped["note"],
            "More lines matched than were returned: narrow the dates or raise the limit.");
  // A null limit is the same as none. "shop" and "1" are separate words, so every shop with a 1
  // anywhere in its number matches.
  const Json all = value(
      "transactions", R"({"from":"2026-02-01","to":"2026-02-28","limit":null,"search":"shop 1"})");
  EXPECT_EQ(all["matched"], 39);  // 1, 10..19, 21..91 by tens, 100..119
  EXPECT_EQ(all["shown"], 39);
  // All 39 fit under the limit of 50, so there is no note.
  EXPECT_EQ(all["note"], "");
}

// The search reads every line of the range, not only the newest few hundred: 1,200 lines match
// among 1,500, and the shown ones are the newest matches.
TEST_F(McpTools, TransactionsSearchAndCountEveryLineOfTheRange) {
  const auto main = account("Main");
  std::vector<std::int64_t> lines;
  // One transaction around all the inserts avoids 1,500 separate commits, which would make the
  // test slow.
  ASSERT_TRUE(db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    for (int i = 0; i < 1500; ++i) {
      // Each month gets 150 lines, six to a day, so dates rise with i and stay within days 1 to
      // 25. For i = 1498 the month is 1 + 9 = 10 and the day is 1 + 148 / 6 = 25, giving
      // 2025-10-25.
      const std::string on = fmt::format("2025-{:02}-{:02}", 1 + i / 150, 1 + i % 150 / 6);
      // Every fifth line is "Other", which leaves 1,200 of the 1,500 for the search.
      lines.push_back(
          line(main, on, -100 - i, (i % 5 == 4 ? "Other " : "Starbucks ") + std::to_string(i)));
    }
    return {};
  }));
  const Json found =
      value("transactions",
            R"({"from":"2025-01-01","to":"2025-12-31","search":"starbucks","limit":200})");
  EXPECT_EQ(found["matched"], 1200);
  EXPECT_EQ(found["shown"], 200);
  ASSERT_EQ(found["transactions"].size(), 200u);
  EXPECT_EQ(found["transactions"][0]["id"], lines[1498]);  // the newest match
  EXPECT_EQ(found["note"],
            "More lines matched than were returned: narrow the dates or raise the limit.");
  const Json uncategorized =
      value("transactions", R"({"from":"2025-01-01","to":"2025-12-31","onlyUncategorized":true})");
  // No line was given a category, so all are counted, far past the limit on those shown.
  EXPECT_EQ(uncategorized["matched"], 1500);
}

TEST_F(McpTools, DocumentsSearchWithoutWildcards) {
  // The first two names really contain "%" and "_", the characters that SQL's LIKE treats as
  // wildcards.
  ASSERT_TRUE(fin_app::vault::add(*app, "100% sure.txt", "first"));
  ASSERT_TRUE(fin_app::vault::add(*app, "tax_2025.txt", "second"));
  ASSERT_TRUE(fin_app::vault::add(*app, "other.txt", "third"));
  const auto names = [&](std::string_view args) {
    std::vector<std::string> found;
    for (const auto& doc : value("documents", args)) found.push_back(doc["name"]);
    return found;
  };
  // An assistant's "%" or "_" is dropped from the search, never read as a wildcard.
  EXPECT_EQ(names(R"({"query":"%"})").size(), 3u);
  // With "_" dropped the search is "tax". Read as a wildcard it would need one more character
  // between "ta" and "x" and find nothing.
  EXPECT_THAT(names(R"({"query":"ta_x"})"), ::testing::ElementsAre("tax_2025.txt"));
  // This becomes "or", which is in none of the three names.
  EXPECT_THAT(names(R"({"query":"o_r"})"), ::testing::IsEmpty());
  // A query that isn't text is ignored, so every document is listed, just as without a query.
  EXPECT_EQ(names(R"({"query":7})").size(), 3u);
  EXPECT_EQ(names("{}").size(), 3u);
}

TEST_F(McpTools, AnswerTheOperationsRecords) {
  // With nothing stored the tool answers a JSON null, which is a success and not an error.
  EXPECT_EQ(run("progress"), "null");
  EXPECT_TRUE(value("household").is_object());
  EXPECT_EQ(value("goals"), Json::array());
  // "yes" is not a boolean, so it reads as false and both calls must give the same answer.
  EXPECT_EQ(value("categories", R"({"day":"2026-03-01","grain":"month","income":"yes"})"),
            value("categories", R"({"day":"2026-03-01","grain":"month","income":false})"));
  // The wages are in cents, so this is $50,000. The expected value comes straight from the
  // planner, which shows that the tool passes its arguments on correctly and returns the whole
  // answer.
  const auto ca =
      fin_plan::estimate::estimate({5'000'000, fin_plan::tax::federal::FilingStatus::Single, "CA"});
  ASSERT_TRUE(ca);
  // The state is given in lower case here and in capitals above; both must mean the same one.
  EXPECT_EQ(value("tax_estimate", R"({"wagesCents":5000000,"filing":"single","state":"ca"})"),
            Json(fin_core::json::answer_of(*ca)));
  const Json plan = value("retirement_plan");
  // Keys are sorted, so "alerts" comes first even though the loop below names it later.
  EXPECT_THAT(plan.items().begin().key(), "alerts");
  for (const char* key :
       {"successRate", "depletedYear", "milestones", "alerts", "legacy", "selfEmployedLimits"}) {
    EXPECT_TRUE(plan.contains(key)) << key;
  }
  // Together with the six names checked above, this rules out any further member.
  EXPECT_EQ(plan.size(), 6u);
}

TEST_F(McpTools, TheHouseholdsToolsWriteNothing) {
  // A household and goals from an older file, their ids not yet given: the tools answer from them
  // and store nothing, not even the ids.
  ASSERT_TRUE(db().set_setting(
      "goals", R"([{"name":"Car","targetCents":500000,"savedCents":0,"byDate":"2028-01-01"}])"));
  // All the fields are filled in so that the planning tools below have enough to answer from.
  // Without a household they might refuse, and a refusal would prove nothing about writing.
  ASSERT_TRUE(db().set_setting(
      "household",
      R"({"birthDate":"1981-06-15","retireAge":62,"filing":"single","state":"TX",)"
      R"("salaryCents":9000000,"contributionCents":0,"spendingCents":5000000,"cashCents":100000,)"
      R"("taxableCents":1000000,"traditionalCents":1000000,"rothCents":0,"ssAnnualCents":1500000})"));
  // SQLite counts every row inserted, updated or deleted through this connection since it was
  // opened. Comparing the count also catches a write that stores the same value again, which
  // comparing the settings would miss.
  const auto changes = [&] {
    return sqlite3_total_changes64(fin_db::detail::DbAccess::conn(db()));
  };
  // Taken after the two settings are stored, so that the test's own writes are not counted.
  const std::int64_t before = changes();
  const struct {
    std::string_view tool;
    std::string_view args;
  } reads[] = {
      {"household", "{}"},
      {"retirement_plan", "{}"},
      {"safe_spend", R"({"target":0.9})"},
      {"retire_when", R"({"target":0.9})"},
      {"social_security_ages", "{}"},
      {"compare_mixes", R"({"stockShares":[0.6]})"},
      {"goals", "{}"},
      {"what_if", R"({"question":"what if I retire at 65"})"},
  };
  for (const auto& read : reads) {
    const std::string got = run(read.tool, read.args);
    // Each tool must really answer: one that stopped at an error would leave the count unchanged
    // and pass unnoticed.
    EXPECT_NE(got.substr(0, 1), "!") << read.tool << ": " << got;
  }
  // Checked once after all the reads, so a difference says that some tool wrote but not which one.
  EXPECT_EQ(changes(), before);
}

}  // namespace
