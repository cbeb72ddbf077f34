// schedule_c.cpp: the line table, default lines by word, the user's choices and the report.
#include "fin_ledger/schedule_c.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include <fmt/format.h>

#include "fin_core/text.hpp"
#include "fin_ledger/est_payments.hpp"
#include "json_read.hpp"

namespace fin_ledger::schedule_c {

namespace {

// Sorts a year's category totals onto Schedule C lines and works out the deductible expenses and
// the net profit. The table kLines carries the rest: its order is the order of the report, and
// report uses a row's position in it as an index. A category reaches its line through line_of,
// which prefers the user's choice in the CategoryMap and otherwise goes by the words of the name.
// choose_line edits that map, and read_map and write_map carry it from and to text. Amounts are
// whole cents, and a total that overflows fails the whole report.
constexpr std::array<LineInfo, 17> kLines{{
    {"8", "Advertising", 100},
    {"9", "Car and truck expenses", 100},
    {"10", "Commissions and fees", 100},
    {"11", "Contract labor", 100},
    {"15", "Insurance (other than health)", 100},
    {"16b", "Interest (other)", 100},
    {"17", "Legal and professional services", 100},
    {"18", "Office expense", 100},
    {"20b", "Rent or lease (other business property)", 100},
    {"21", "Repairs and maintenance", 100},
    {"22", "Supplies", 100},
    {"23", "Taxes and licenses", 100},
    {"24a", "Travel", 100},
    {"24b", "Deductible meals", 50},
    {"25", "Utilities", 100},
    {"26", "Wages", 100},
    {"27a", "Other expenses", 100},
}};

struct WordRow {
  std::string_view line;
  std::initializer_list<std::string_view> words;
};

// Tried in this order; the first row holding a word of the name gives its line.
const std::array<WordRow, 16>& word_rows() {
  // The order settles names that hold words of several rows: "Travel meals" gives 24b, not 24a,
  // and "Car insurance" gives 9, not 15. A line named here must also stand in kLines, because
  // report relies on finding it there.
  static const std::array<WordRow, 16> rows{{
      {"24b", {"meal", "meals", "dining", "restaurant", "restaurants"}},
      {"8", {"ads", "marketing", "advertising"}},
      {"9", {"car", "gas", "auto", "fuel", "truck", "tolls", "vehicle", "mileage", "parking"}},
      {"10", {"merchant", "commissions", "commission", "processing"}},
      {"11", {"contract", "contractors", "freelancers", "contractor", "freelancer"}},
      {"15", {"insurance"}},
      {"16b", {"interest"}},
      {"17", {"legal", "lawyer", "accounting", "accountant", "bookkeeping", "professional"}},
      {"18", {"saas", "office", "postage", "hosting", "software", "shipping", "subscriptions"}},
      {"20b", {"coworking", "lease", "rent"}},
      {"21", {"repair", "repairs", "maintenance"}},
      {"22", {"supplies", "materials", "equipment"}},
      {"23", {"taxes", "licenses", "license", "permits", "fees"}},
      {"24a", {"travel", "airfare", "flights", "hotel", "hotels", "lodging"}},
      {"25", {"utilities", "phone", "internet", "electric", "electricity", "mobile"}},
      {"26", {"wages", "payroll", "salaries"}},
  }};
  return rows;
}

// The lower-cased name cut at every character that is not a letter or a digit.
std::vector<std::string> words_of(std::string_view name) {
  const std::string lowered = fin_core::text::to_lower(name);
  std::vector<std::string> words;
  std::string word;
  for (std::size_t pos = 0; pos < lowered.size();) {
    // next_char moves pos past the character it returns, which is why the loop has no step of its
    // own. Reading whole characters keeps an accented letter from cutting a word in two.
    const char32_t c = fin_core::text::next_char(lowered, pos);
    if (fin_core::text::is_alphanumeric(c)) {
      fin_core::text::append_utf8(word, c);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is emptied before the next word is
      // gathered.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

tl::unexpected<std::string> too_large() {
  return tl::unexpected(std::string("That amount is too large."));
}

fin_core::json::OrderedJson rows_json(const std::vector<CategoryTotal>& rows) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::array();
  for (const auto& row : rows) {
    fin_core::json::OrderedJson r = fin_core::json::OrderedJson::object();
    r["category"] = row.category;
    r["cents"] = row.cents;
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::span<const LineInfo> lines() {
  return kLines;
}

// The deductible percentage is not part of a choice; it takes effect in report.
fin_core::json::OrderedJson choice_json(const LineInfo& line) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["line"] = line.line;
  out["label"] = line.label;
  return out;
}

// The pointer leads into kLines itself, which lets report work out the row's position from it.
// Null means there is no such line. The comparison is exact, so "24B" is not found.
const LineInfo* line_info(std::string_view line) {
  const auto it = std::find_if(kLines.begin(), kLines.end(),
                               [&](const LineInfo& row) { return row.line == line; });
  return it == kLines.end() ? nullptr : &*it;
}

std::string_view default_line(std::string_view category) {
  const std::vector<std::string> words = words_of(category);
  for (const WordRow& row : word_rows())
    for (const std::string& word : words)
      if (std::find(row.words.begin(), row.words.end(), word) != row.words.end()) return row.line;
  return "27a";
}

// Line names are not compared with the table at this point; line_of deals with unknown ones when
// the map is used.
tl::expected<CategoryMap, std::string> read_map(std::string_view text) {
  return json_read::read_text_map(text);
}

std::string write_map(const CategoryMap& map) {
  return json_read::write_text_map(map);
}

tl::expected<void, std::string> choose_line(CategoryMap& map, std::string_view category,
                                            std::optional<std::string_view> line) {
  // Trimmed, so that "Meals" and "Meals " share one entry.
  const std::string name = fin_core::text::trim(category);
  if (name.empty()) return tl::unexpected(std::string("Choose a category."));
  const std::string_view chosen = line ? fin_core::text::trim_view(*line) : std::string_view();
  // A missing or blank line withdraws the user's choice, and the category goes back to its default
  // line. Withdrawing a choice that was never made also succeeds.
  if (chosen.empty()) {
    map.erase(name);
    return {};
  }
  // Checked before the map is touched, so a refused line leaves the earlier choice in place.
  if (line_info(chosen) == nullptr)
    return tl::unexpected(fmt::format("There is no Schedule C line {}.", chosen));
  map[name] = std::string(chosen);
  return {};
}

// A stored line that is not in the table counts as no choice. The result views the table's own
// text, not the map's, so it stays valid when the map changes. Since default_line also answers
// with table lines, line_info finds a row for each result.
std::string_view line_of(const CategoryMap& map, std::string_view category) {
  const auto mapped = map.find(category);
  if (mapped != map.end())
    if (const LineInfo* row = line_info(mapped->second)) return row->line;
  return default_line(category);
}

fin_core::json::OrderedJson to_json(const ScheduleC& report) {
  using fin_core::json::OrderedJson;
  OrderedJson lines_out = OrderedJson::array();
  for (const auto& line : report.lines) {
    OrderedJson l = OrderedJson::object();
    l["line"] = line.line;
    l["label"] = line.label;
    l["cents"] = line.cents;
    l["deductibleCents"] = line.deductible_cents;
    l["categories"] = rows_json(line.categories);
    lines_out.push_back(std::move(l));
  }
  OrderedJson out = OrderedJson::object();
  out["year"] = report.year;
  out["grossReceiptsCents"] = report.gross_receipts_cents;
  out["income"] = rows_json(report.income);
  out["lines"] = std::move(lines_out);
  out["expensesCents"] = report.expenses_cents;
  out["netProfitCents"] = report.net_profit_cents;
  return out;
}

tl::expected<ScheduleC, std::string> report(std::int32_t year,
                                            std::span<const CategoryTotal> money_in,
                                            std::span<const CategoryTotal> money_out,
                                            const CategoryMap& map) {
  ScheduleC out;
  out.year = year;
  for (const auto& row : money_in) {
    if (row.cents == 0) continue;
    // Amounts keep their sign, so a negative row lowers the receipts.
    if (__builtin_add_overflow(out.gross_receipts_cents, row.cents, &out.gross_receipts_cents))
      return too_large();
    out.income.push_back(row);
  }
  // Each table row's categories, in the order met.
  std::array<std::vector<CategoryTotal>, kLines.size()> on_line;
  for (const auto& row : money_out) {
    // Tax payment categories are left out altogether: they reach neither a line nor the expenses.
    if (row.cents == 0 || est_payments::is_tax_payment_category(row.category)) continue;
    const LineInfo* line = line_info(line_of(map, row.category));
    // The pointer leads into kLines, so the difference is the row's position. It is not null,
    // because line_of answers with lines of the table.
    on_line[static_cast<std::size_t>(line - kLines.data())].push_back(row);
  }
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    // Lines without rows are left out of the report. A line whose rows cancel out to 0 still
    // appears.
    if (on_line[i].empty()) continue;
    // The rows move out of on_line[i] here, so the sum below must read line.categories.
    ReportLine line{kLines[i].line, kLines[i].label, 0, 0, std::move(on_line[i])};
    for (const auto& row : line.categories)
      if (__builtin_add_overflow(line.cents, row.cents, &line.cents)) return too_large();
    // Below 100 %, the product needs more than 64 bits before the division brings it back.
    line.deductible_cents =
        static_cast<std::int64_t>(static_cast<__int128>(line.cents) * kLines[i].percent / 100);
    // Only the deductible part counts as an expense. Meals of 2,501 cents at 50 % give 125,050 /
    // 100 = 1,250, with the fraction dropped, while the line's own total stays 2,501.
    if (__builtin_add_overflow(out.expenses_cents, line.deductible_cents, &out.expenses_cents))
      return too_large();
    out.lines.push_back(std::move(line));
  }
  // With receipts of 100,000, office expense of 20,000 and meals of 5,000, expenses are 20,000 +
  // 2,500 = 22,500 and the net is 77,500. A loss comes out negative.
  if (__builtin_sub_overflow(out.gross_receipts_cents, out.expenses_cents, &out.net_profit_cents))
    return too_large();
  return out;
}

}  // namespace fin_ledger::schedule_c
