// Schedule C lines: default lines by word, the user's choices and the year's report.
#include "fin_ledger/schedule_c.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace fin_ledger::schedule_c {
namespace {

TEST(ScheduleC, DefaultLineByWholeWords) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Business meals", "24b"},
      {"Gasoline", "27a"},     // whole words only
      {"Car insurance", "9"},  // the earliest row wins
      {"Merchant fees", "10"},
      {"Software", "18"},
      {"Web-Hosting", "18"},  // cut at every character that is no letter or digit
      {"Office/Rent", "18"},
      {"RESTAURANT’S", "24b"},
      {"Ads2026", "27a"},  // digits belong to the word
      {"CAFÉ MEALS", "24b"},
      {"Contract labor", "11"},
      {"Legal and professional", "17"},
      {"Hotel stays", "24a"},
      {"Mobile phone", "25"},
      {"Payroll", "26"},
      {"Permits", "23"},
      {"Equipment", "22"},
      {"Repairs", "21"},
      {"Coworking", "20b"},
      {"Loan interest", "16b"},
      {"Insurance", "15"},
      {"Marketing", "8"},
      {"", "27a"},
      {"!!!", "27a"},
  };
  for (const auto& [category, want] : cases) {
    SCOPED_TRACE(category);
    EXPECT_EQ(default_line(category), want);
  }
}

TEST(ScheduleC, LineLookup) {
  ASSERT_EQ(lines().size(), 17u);
  EXPECT_EQ(fin_core::json::write(choice_json(lines()[13])),
            R"({"line":"24b","label":"Deductible meals"})");
  for (const std::string_view line : {"8", "16b", "27a"}) EXPECT_NE(line_info(line), nullptr);
  for (const std::string_view line : {" 18", "19", "24B", ""}) EXPECT_EQ(line_info(line), nullptr);
  EXPECT_EQ(line_info("24b")->percent, 50);
}

TEST(ScheduleC, ChoosingLines) {
  struct Case {
    std::string_view category;
    std::optional<std::string_view> line;
    std::string_view want;  // the map afterwards, or the message
  };
  const Case cases[] = {
      {"Software", "27a", R"({"Software":"27a","Travel":"24a"})"},
      {" Software ", " 18 ", R"({"Software":"18","Travel":"24a"})"},
      {"Software", "19", "There is no Schedule C line 19."},
      {"Software", " 19 ", "There is no Schedule C line 19."},
      {"  ", "18", "Choose a category."},
      {"Travel", std::nullopt, "{}"},
      {" Travel ", "  ", "{}"},
      {"Absent", std::nullopt, R"({"Travel":"24a"})"},  // removing what is not there is no error
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    CategoryMap map{{"Travel", "24a"}};
    const auto got = choose_line(map, c.category, c.line);
    EXPECT_EQ(got ? write_map(map) : got.error(), c.want);
  }
}

TEST(ScheduleC, StoredMap) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"b":"8","a":"nope"})", R"({"a":"nope","b":"8"})"},
      {"[]", "invalid type: sequence, expected a map"},
      {R"({"a":8})", "invalid type: integer `8`, expected a string"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto got = read_map(text);
    EXPECT_EQ(got ? write_map(*got) : got.error(), want);
  }
}

std::string report_of(std::vector<CategoryTotal> in, std::vector<CategoryTotal> out,
                      const CategoryMap& map = {}) {
  const auto got = report(2026, in, out, map);
  return got ? fin_core::json::write(to_json(*got)) : got.error();
}

TEST(ScheduleC, Report) {
  EXPECT_EQ(
      report_of({}, {}),
      R"({"year":2026,"grossReceiptsCents":0,"income":[],"lines":[],"expensesCents":0,"netProfitCents":0})");
  // Lines in form order, categories in the order met; meals at half, truncated; tax payments and
  // zero totals left out of the expenses, though tax money in is income; a map key must match
  // exactly, and a mapped line outside the table falls back to the default.
  EXPECT_EQ(
      report_of({{"Consulting", 500000}, {"Estimated Taxes", 1000}, {"Refunds", 0}},
                {{"Software", 30000},
                 {"Business meals", 1999},
                 {"Estimated Taxes", 250000},
                 {"federal income tax", 100},
                 {"Advertising", 0},
                 {"Hosting", 5000},
                 {"Stationery", 700},
                 {"Coffee", 300}},
                {{"software", "27a"}, {"Stationery", "19"}, {"Coffee", "22"}}),
      R"({"year":2026,"grossReceiptsCents":501000,)"
      R"("income":[{"category":"Consulting","cents":500000},{"category":"Estimated Taxes","cents":1000}],)"
      R"("lines":[{"line":"18","label":"Office expense","cents":35000,"deductibleCents":35000,)"
      R"("categories":[{"category":"Software","cents":30000},{"category":"Hosting","cents":5000}]},)"
      R"({"line":"22","label":"Supplies","cents":300,"deductibleCents":300,"categories":[{"category":"Coffee","cents":300}]},)"
      R"({"line":"24b","label":"Deductible meals","cents":1999,"deductibleCents":999,"categories":[{"category":"Business meals","cents":1999}]},)"
      R"({"line":"27a","label":"Other expenses","cents":700,"deductibleCents":700,"categories":[{"category":"Stationery","cents":700}]}],)"
      R"("expensesCents":36999,"netProfitCents":464001})");
  // Mapping Software away from its default moves it; a loss is a negative profit.
  EXPECT_EQ(
      report_of({}, {{"Software", 1999}}, {{"Software", "27a"}}),
      R"({"year":2026,"grossReceiptsCents":0,"income":[],"lines":[{"line":"27a","label":"Other expenses","cents":1999,"deductibleCents":1999,)"
      R"("categories":[{"category":"Software","cents":1999}]}],"expensesCents":1999,"netProfitCents":-1999})");
}

TEST(ScheduleC, SumsNeverOverflow) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::pair<std::string, std::string> cases[] = {
      {report_of({{"A", kMax}, {"B", 1}}, {}), "That amount is too large."},
      {report_of({}, {{"Software", kMax}, {"Hosting", 1}}), "That amount is too large."},
      {report_of({}, {{"Software", kMax}, {"Advertising", 1}}), "That amount is too large."},
      {report_of({{"A", -kMax}}, {{"Software", 2}}), "That amount is too large."},
      // Half of the largest amount is formed in 128 bits.
      {report_of({}, {{"Meals", kMax}}),
       R"({"year":2026,"grossReceiptsCents":0,"income":[],"lines":[{"line":"24b","label":"Deductible meals","cents":9223372036854775807,)"
       R"("deductibleCents":4611686018427387903,"categories":[{"category":"Meals","cents":9223372036854775807}]}],)"
       R"("expensesCents":4611686018427387903,"netProfitCents":-4611686018427387903})"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace fin_ledger::schedule_c
