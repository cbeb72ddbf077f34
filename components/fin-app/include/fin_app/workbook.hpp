// fin_app/workbook.hpp: the household workbook's preparation of a date range, as far as the
// mine, yours and ours report needs it: the owner list, the range's lines by owner and class,
// and the accounts by owner.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app.hpp"
#include "fin_app/owners.hpp"

namespace fin_app::workbook {

// One owner's totals for the range.
struct OwnerSplit {
  std::string id;  // a person id, or "joint"
  std::string label;
  std::int64_t income_cents = 0;
  std::int64_t spending_cents = 0;  // money out as a positive amount, refunds taken off
  std::int64_t holds_cents = 0;     // accounts at zero or more
  std::int64_t owes_cents = 0;      // accounts below zero, as a positive amount
  std::map<std::string, std::int64_t> by_category;  // "Uncategorized" for none
  bool operator==(const OwnerSplit&) const = default;
};

enum class LineClass { Netted, Transfer, Spending, Income };

struct Entry {
  std::int64_t cents = 0;
  std::string category;   // may be empty
  std::size_t owner = 0;  // index into the owner list
  LineClass kind = LineClass::Income;
};

struct AccountEntry {
  std::int64_t balance_cents = 0;
  std::size_t owner = 0;
};

struct WorkbookPrep {
  Day from{};
  Day to{};
  std::vector<owners::OwnerChoice> owners;  // the people, then Joint
  std::vector<Entry> lines;                 // a line, or each part of a split line
  std::vector<AccountEntry> accounts;
  OwnerSplit owner_split(std::size_t owner) const;
};

// "not a date: {}" for a day that does not read (trimmed, "%Y-%m-%d"); "The start date is after
// the end date.".
Result<WorkbookPrep> prepare(App& app, std::string_view from, std::string_view to);

}  // namespace fin_app::workbook
