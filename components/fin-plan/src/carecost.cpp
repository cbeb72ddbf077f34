// carecost.cpp: the care-cost table.
#include "fin_plan/carecost.hpp"

#include <array>
#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "bundled_tables.hpp"
#include "fin_core/text.hpp"

namespace fin_plan::carecost {

namespace {

// Outside names for the care kinds, kept apart from the table's column names:
// "nursing_home_private" here is read from the column "nh_private". A new kind needs an entry here
// and a case in column_of.
constexpr std::array<std::pair<std::string_view, Care>, 5> kKeys{{
    {"nursing_home_private", Care::NursingHomePrivate},
    {"nursing_home_semi_private", Care::NursingHomeSemiPrivate},
    {"assisted_living", Care::AssistedLiving},
    {"adult_day", Care::AdultDay},
    {"caregiver", Care::Caregiver},
}};

// The table's column of each kind.
std::string_view column_of(Care kind) {
  switch (kind) {
    case Care::Caregiver:
      return "caregiver";
    case Care::NursingHomePrivate:
      return "nh_private";
    case Care::NursingHomeSemiPrivate:
      return "nh_semi";
    case Care::AssistedLiving:
      return "assisted_living";
    case Care::AdultDay:
      return "adult_day";
  }
  // Reached only when `kind` holds a value that is none of the enumerators; the caregiver column
  // then stands in.
  return "caregiver";
}

// Cuts at every comma, with no quoting. Empty cells are kept so that positions still match the
// header: "TX,,5" gives three cells, and an empty line gives one empty cell. The views point into
// `line`.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::size_t from = 0;;) {
    const std::size_t comma = line.find(',', from);
    out.push_back(line.substr(from, comma == std::string_view::npos ? line.npos : comma - from));
    if (comma == std::string_view::npos) return out;
    from = comma + 1;
  }
}

// Dollars a year by state code, then by column; an empty cell is absent.
using Table = std::map<std::string, std::map<std::string, std::int64_t, std::less<>>, std::less<>>;

Table read_table(std::string_view text) {
  Table table;
  std::vector<std::string_view> header;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline the whole rest is consumed, which is what ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const auto cells = split(line);
    // The first line that isn't blank names the columns; later ones are data.
    if (header.empty()) {
      header = cells;
      continue;
    }
    auto& row = table[std::string(cells[0])];
    // Cell 0 is the state code, so values start at 1. Cells beyond the header have no name and are
    // dropped.
    for (std::size_t i = 1; i < cells.size() && i < header.size(); ++i) {
      std::int64_t dollars = 0;
      const auto [at, error] =
          std::from_chars(cells[i].data(), cells[i].data() + cells[i].size(), dollars);
      // The number must fill the whole cell: "12.5" or "12x" is left out, just like an empty cell,
      // rather than read as 12.
      if (!cells[i].empty() && error == std::errc() && at == cells[i].data() + cells[i].size()) {
        row.emplace(std::string(header[i]), dollars);
      }
    }
  }
  return table;
}

const Table& table() {
  // Parsed once, on the first call, and shared from then on.
  static const Table t = read_table(bundled::care_costs());
  return t;
}

std::optional<std::int64_t> cell(std::string_view code, Care kind) {
  const auto row = table().find(code);
  if (row == table().end()) return std::nullopt;
  const auto value = row->second.find(column_of(kind));
  if (value == row->second.end()) return std::nullopt;
  return value->second;
}

}  // namespace

// The match is exact, including case; an unknown key gives nullopt.
std::optional<Care> care_from_key(std::string_view key) {
  for (const auto& [text, kind] : kKeys) {
    if (key == text) return kind;
  }
  return std::nullopt;
}

// Looks up the trimmed, upper-cased code, so " tx " finds "TX". Table dollars become cents here.
CareCost cost(std::string_view state, Care kind) {
  std::string code(fin_core::text::trim_view(state));
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (code != "US") {
    if (const auto dollars = cell(code, kind)) return {*dollars * 100, false};
  }
  // The flag is true whenever the national row answers: for "US" itself, for an unknown state and
  // for a state whose cell is absent. If that row has no figure either, the cost is 0.
  return {cell("US", kind).value_or(0) * 100, true};
}

}  // namespace fin_plan::carecost
