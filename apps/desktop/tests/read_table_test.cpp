// Every read the registry serves (a row whose operation only reads the books) answers while a
// change holds the writer's lock, and answers as it did before the change began: a read bound to
// the writer's lock instead waits, and fails here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "beside_writer_fixture.hpp"
#include "commands/registry.hpp"

namespace marlow_desktop_lib::testing {
namespace {

// The arguments of the reads that need some; every other read is asked with none.
const std::map<std::string_view, std::string_view> kArgs = {
    {"transactions", R"({"from":"2026-03-01","to":"2026-03-31","onlyUncategorized":false})"},
    {"transaction_history", R"({"id":1})"},
    {"categories", R"({"day":"2026-03-10","grain":"month","income":false})"},
    {"cash_flow", R"({"from":"2026-01-01","to":"2026-03-31","grain":"month"})"},
    {"preview_smart_rule", R"({"rule":{"id":0,"name":"Cafes","when":{"merchant":{"text":"cafe"}},)"
                           R"("then":{"category":"Coffee"}}})"},
    {"budget_status", R"({"day":"2026-03-10","grain":"month"})"},
    {"budget_fill", R"({"day":"2026-03-10","months":2})"},
    {"budget_groups", R"({"day":"2026-03-10"})"},
    {"budget_grid", R"({"from":"2026-03","grain":"month","count":2})"},
    {"needs_wants", R"({"day":"2026-03-10"})"},
    {"recurring", R"({"from":"2026-01-01","to":"2026-03-31"})"},
    {"month_close_check", R"({"month":"2026-03"})"},
    {"forecast", R"({"months":3})"},
    {"vault_list", R"({"query":""})"},
    {"read_paystub", R"({"text":"Acme Corp\nGross pay 1,000.00\nNet pay 800.00"})"},
    {"spending_pace", R"({"today":"2026-03-15"})"},
    {"net_worth_history", R"({"months":3})"},
    {"net_worth_series", R"({"grain":"month","periods":3})"},
    {"schedule_c", R"({"year":2026})"},
    {"estimated_payments", R"({"year":2026})"},
    {"found_estimated_payments", R"({"year":2026})"},
    {"suggested_added", R"({"year":2026})"},
    {"item_plans", R"({"key":"household","list":"people","id":"nobody"})"},
    {"item_states", R"({"plan":1,"key":"household","list":"people"})"},
    {"mine_yours_ours", R"({"from":"2026-03-01","to":"2026-03-31"})"},
    {"debt_plan", R"({"extraCents":0})"},
    {"suggest_allocation", R"({"yearlySavingsCents":100000})"},
    {"parse_holdings", R"({"text":"Symbol,Shares\nVTI,10"})"},
    {"investment_checkup", R"({"risk":"moderate"})"},
};

// Operations over const books that use what only the writer's books hold (the library folder in
// use, the AI chain, its notice and its activity log, which `clear_ai_activity` empties): they run
// under the writer's lock by design.
const std::set<std::string_view> kOnTheWritersBooks = {
    "library_folder",    "inbox_folder",   "ai_settings",    "ai_notice",          "ai_activity",
    "clear_ai_activity", "explain_result", "estimate_value", "suggest_categories",
};

std::string_view args_of(std::string_view command) {
  const auto found = kArgs.find(command);
  return found == kArgs.end() ? std::string_view("{}") : found->second;
}

TEST_F(BesideTheWriterTest, EveryReadAnswersFromTheLastCommitWhileAChangeHoldsTheLock) {
  for (const std::string_view name : kOnTheWritersBooks) {
    const commands::Command* row = commands::find(name);
    EXPECT_TRUE(row != nullptr && row->reads) << name << " is no read the registry serves";
  }
  std::vector<std::string_view> reads;
  std::vector<std::string> before;
  for (const commands::Command* row : commands::served()) {
    if (!row->reads || kOnTheWritersBooks.count(row->name) != 0) continue;
    reads.push_back(row->name);
    before.push_back(answer(row->name, args_of(row->name)));
    // A read refused for its arguments never reached its operation: give it some above.
    EXPECT_NE(before.back().rfind("! invalid args", 0), 0u) << row->name << ": " << before.back();
  }
  ASSERT_GT(reads.size(), kArgs.size());

  // Each read that waits is let through by taking the change back, and the next is asked under a
  // change held anew, so that one waiting read names itself and spoils no other's answer.
  std::vector<std::string_view> waited;
  start_change(Ending::TakeBack);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const std::string got = answer_soon(reads[i], args_of(reads[i]));
    if (got == "waited") {
      waited.push_back(reads[i]);
      start_change(Ending::TakeBack);
      continue;
    }
    EXPECT_EQ(got, before[i]) << reads[i];
  }
  finish();
  EXPECT_EQ(fmt::format("{}", fmt::join(waited, ", ")), "") << "reads that waited for the lock";
}

}  // namespace
}  // namespace marlow_desktop_lib::testing
