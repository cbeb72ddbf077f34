// fin_ledger/schedule_c.hpp: the 17 expense lines of the federal Schedule C, the line each
// business category lands on, the user's choices of line, and the year's report built from the
// business side's category totals. Pure.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_ledger::schedule_c {

struct LineInfo {
  std::string_view line;   // "8" ... "27a"
  std::string_view label;  // "Advertising"
  int percent = 100;       // of the amount that is deductible
};

// The 17 lines in form order.
std::span<const LineInfo> lines();

// {"line","label"}: one line offered for mapping.
fin_core::json::OrderedJson choice_json(const LineInfo& line);

// The row whose line text equals `line` exactly, or none.
const LineInfo* line_info(std::string_view line);

// The line found from the words of the category's name (lower-cased, cut at every character that
// is not a Unicode letter or digit): the first row with a word of the name, else "27a".
std::string_view default_line(std::string_view category);

// The user's choices: category name (trimmed, case kept) to line text, in ascending byte order.
using CategoryMap = std::map<std::string, std::string, std::less<>>;

// The stored text: a JSON object whose values are texts; anything else fails with the reader's
// message.
[[nodiscard]] tl::expected<CategoryMap, std::string> read_map(std::string_view text);
std::string write_map(const CategoryMap& map);

// Sets the trimmed category's line (the trimmed line text), or removes its entry when the line is
// none or blank. "Choose a category." for a blank category; "There is no Schedule C line {}." for
// a line text not in the table. The map is unchanged on failure.
[[nodiscard]] tl::expected<void, std::string> choose_line(CategoryMap& map,
                                                          std::string_view category,
                                                          std::optional<std::string_view> line);

// The line of a category: its mapped line when the map names one of the table (the name compared
// exactly), else its default line.
std::string_view line_of(const CategoryMap& map, std::string_view category);

// A category's total of the year.
struct CategoryTotal {
  std::string category;
  std::int64_t cents = 0;
  bool operator==(const CategoryTotal&) const = default;
};

struct ReportLine {
  std::string_view line;
  std::string_view label;
  std::int64_t cents = 0;             // the sum of its categories
  std::int64_t deductible_cents = 0;  // cents × percent ÷ 100, truncated toward zero
  std::vector<CategoryTotal> categories;
  bool operator==(const ReportLine&) const = default;
};

struct ScheduleC {
  std::int32_t year = 0;
  std::int64_t gross_receipts_cents = 0;  // the sum of `income`
  std::vector<CategoryTotal> income;
  std::vector<ReportLine> lines;      // in form order, only lines with categories
  std::int64_t expenses_cents = 0;    // the sum of the lines' deductible cents
  std::int64_t net_profit_cents = 0;  // gross receipts less expenses
  bool operator==(const ScheduleC&) const = default;
};

// {"year","grossReceiptsCents","income":[{"category","cents"}],"lines":[{"line","label","cents",
// "deductibleCents","categories"}],"expensesCents","netProfitCents"}.
fin_core::json::OrderedJson to_json(const ScheduleC& report);

// The report from the business side's money in and money out per category, in the store's order
// (largest first). Categories totalling zero are left out; so is money out under a tax-payment
// category. Fails with "That amount is too large." when a sum leaves 64 bits.
[[nodiscard]] tl::expected<ScheduleC, std::string> report(std::int32_t year,
                                                          std::span<const CategoryTotal> money_in,
                                                          std::span<const CategoryTotal> money_out,
                                                          const CategoryMap& map);

}  // namespace fin_ledger::schedule_c
