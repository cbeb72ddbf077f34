// Past balances: reading pasted lines, merging into the stored list, removing a month.
#include "fin_app/import/past_balances.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace fin_app {
namespace {

using testing::AppTest;

// "2024-03 1234567; ... | problem | problem".
std::string read(std::string_view text) {
  // Today is fixed in mid-March 2026, so 2026-03 is the last month accepted and 2026-04 the first
  // one in the future.
  const auto parsed = past_balances::parse(text, testing::day("2026-03-15"));
  std::string out;
  for (const auto& e : parsed.entries)
    out += (out.empty() ? "" : "; ") + e.month + " " + std::to_string(e.net_worth_cents);
  // A result with problems alone starts with " | ", because no entry comes before it.
  for (const auto& p : parsed.problems) out += " | " + p;
  return out;
}

TEST(PastParse, Lines) {
  // Months come out as year-month and amounts as cents: 12,345.67 gives 1234567, and parentheses
  // mean a negative, so (500) gives -50000. One or two decimals are read, three are not, and an
  // amount needs a digit before its point. The largest amount is 100000000000.00, and one cent
  // more is refused. A repeated month keeps its last amount, and entries are sorted by month.
  // Blank lines count towards the line numbers, and a problem quotes at most 40 characters of its
  // line. The header is skipped on the first line only; with a digit in it, it is reported.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2024-03 12,345.67", "2024-03 1234567"},
      {"2024-03 (500)", "2024-03 -50000"},
      {"2024/3 -1.5", "2024-03 -150"},
      {"03/2024 5", "2024-03 500"},
      {"3-2024 5", "2024-03 500"},
      {"03/31/2024 250", "2024-03 25000"},
      {"2024-03-31,250", "2024-03 25000"},
      {"\"Mar 2024\",\"$1,000\"", "2024-03 100000"},
      {"Mar 2024 $1,000", "2024-03 100000"},
      {"September, 2024; 7", "2024-09 700"},
      {"Sept. 2024 7", "2024-09 700"},
      {"2024-03. 1 ", "2024-03 100"},
      {"Month,Net worth\n2024-01 1", "2024-01 100"},  // a header line is skipped
      {"Month,Net worth 2\n2024-01 1",
       "2024-01 100 | Line 1: no month found in \"Month,Net worth 2\"."},
      {"\nMonth,Net worth\n2024-01 1",
       "2024-01 100 | Line 2: no month found in \"Month,Net worth\"."},
      {"Jan-2020 500", " | Line 1: no month found in \"Jan-2020 500\"."},
      {"31/03/2024 250", " | Line 1: no month found in \"31/03/2024 250\"."},
      {"1899-12 5", " | Line 1: no month found in \"1899-12 5\"."},
      {"2024-13 5", " | Line 1: no month found in \"2024-13 5\"."},
      {"x 0123456789012345678901234567890123456789 tail",
       " | Line 1: no month found in \"x 01234567890123456789012345678901234567\"."},
      {"Mar 2024: 1000", " | Line 1: no amount found after the month."},
      {"2024-03 1.234", " | Line 1: no amount found after the month."},
      {"2024-03 .5", " | Line 1: no amount found after the month."},
      {"2024-03 1.5", "2024-03 150"},
      {"2024-03", " | Line 1: no amount found after the month."},
      {"2024-03 100000000000.00", "2024-03 10000000000000"},
      {"2024-03 100000000000.01", " | Line 1: no amount found after the month."},
      {"2024-03 99999999999999999999", " | Line 1: no amount found after the month."},
      {"2026-03 1", "2026-03 100"},
      {"2026-04 1", " | Line 1: 2026-04 is in the future."},
      {"2027-01 1", " | Line 1: 2027-01 is in the future."},
      {"2024-03 1\r\n2024-03 2\r\n2024-02 3", "2024-02 300; 2024-03 200"},
      {"2024-01 1\n\n2024-02 x", "2024-01 100 | Line 3: no amount found after the month."},
  };
  for (const auto& [text, want] : cases) {
    // Every case shares one expectation, so the trace names the pasted text that failed.
    SCOPED_TRACE(text);
    EXPECT_EQ(read(text), want);
  }
}

using PastBalancesApp = AppTest;

TEST_F(PastBalancesApp, ImportMergesAndRemoves) {
  // Gives an error as its text, so a failed import shows its reason in the comparison.
  const auto shown = [](const Result<past_balances::PastImport>& r) {
    return r ? fin_core::json::write(past_balances::to_json(*r)) : r.error().text();
  };
  // With nothing stored yet, the list is empty and not an error.
  EXPECT_EQ(fin_app::past_balances::list(*app)->size(), 0u);
  // A line that does not read is reported without holding back the good ones, and the months come
  // back sorted although March was pasted first.
  EXPECT_EQ(
      shown(fin_app::past_balances::import_past_balances(*app, "2024-03 100\n2024-01 50\noops")),
      R"({"added":2,"replaced":0,"problems":["Line 3: no month found in \"oops\"."],)"
      R"("entries":[{"month":"2024-01","netWorthCents":5000},)"
      R"({"month":"2024-03","netWorthCents":10000}]})");
  // March is already stored, so its 10000 becomes 30000 and counts as replaced; February is new
  // and goes in between.
  EXPECT_EQ(shown(fin_app::past_balances::import_past_balances(*app, "Mar 2024 300\nFeb 2024 20")),
            R"({"added":1,"replaced":1,"problems":[],)"
            R"("entries":[{"month":"2024-01","netWorthCents":5000},)"
            R"({"month":"2024-02","netWorthCents":2000},)"
            R"({"month":"2024-03","netWorthCents":30000}]})");
  EXPECT_EQ(setting(past_balances::kSetting),
            R"([{"month":"2024-01","netWorthCents":5000},{"month":"2024-02","netWorthCents":2000},)"
            R"({"month":"2024-03","netWorthCents":30000}])");

  auto left = fin_app::past_balances::remove_past_balance(*app, "2024-02");
  ASSERT_TRUE(left);
  EXPECT_EQ(left->size(), 2u);
  left =
      fin_app::past_balances::remove_past_balance(*app, "2024-2");  // not stored: nothing changes
  ASSERT_TRUE(left);
  EXPECT_EQ(left->size(), 2u);
}

TEST_F(PastBalancesApp, AtMost1200MonthsAndAnUnreadableList) {
  std::vector<past_balances::PastBalance> full;
  // Fills 100 years of 12 months without a repeat: i = 0 is 1901-01 and i = 1199 is 2000-12.
  for (int i = 0; i < 1200; ++i)
    full.push_back({fmt::format("{:04}-{:02}", 1901 + i / 12, 1 + i % 12), i});
  ASSERT_TRUE(fin_app::past_balances::save_past(*app, full));
  const std::string stored = setting(past_balances::kSetting);
  // 1900-05 lies before the filled months, so it would be the 1201st; the import is refused whole
  // and the stored text stays as it was.
  EXPECT_EQ(fin_app::past_balances::import_past_balances(*app, "1900-05 1").error().text(),
            "Keep at most 1200 months.");
  EXPECT_EQ(setting(past_balances::kSetting), stored);
  // The cap applies to the merged list: 1901-01 is there already, so the count stays at 1200.
  ASSERT_TRUE(
      fin_app::past_balances::import_past_balances(*app, "1901-01 7"));  // a replaced month fits

  set(past_balances::kSetting, R"([{"month":"2024-01"}])");
  // One entry without its amount makes the whole list unreadable. Listing, importing and removing
  // each give that error, and neither change writes over the stored text.
  EXPECT_EQ(fin_app::past_balances::list(*app).error().text(), "missing field `netWorthCents`");
  EXPECT_EQ(fin_app::past_balances::import_past_balances(*app, "2024-02 1").error().text(),
            "missing field `netWorthCents`");
  EXPECT_EQ(fin_app::past_balances::remove_past_balance(*app, "2024-01").error().text(),
            "missing field `netWorthCents`");
  EXPECT_EQ(setting(past_balances::kSetting), R"([{"month":"2024-01"}])");
}

}  // namespace
}  // namespace fin_app
