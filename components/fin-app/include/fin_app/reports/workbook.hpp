// fin_app/reports/workbook.hpp: the household workbook. `prepare` copies everything its nine sheets
// show for a date range out of the books (on a reader of their last commit, beside the writer);
// `build` runs the plans and draws the sheets from that copy alone, and `save` writes the file,
// both without the books.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/days.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/budget.hpp"
#include "fin_plan/quickplan.hpp"
#include "fin_report/xlsx.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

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

// How a line counts: matched (netted) lines and transfers in no total, refunds as spending.
enum class LineKind { Income, Spending, Transfer, Matched };
std::string_view kind_text(LineKind kind);  // "Income", "Spending", "Transfer", "Matched"
LineKind kind_of(std::string_view category, std::int64_t cents, bool netted, bool refund);

// A line of the range, or one part of a split line.
struct Line {
  std::string account;  // empty when no account has the line's account id
  std::string payee;
  std::string memo;
  std::string category;  // empty when uncategorised
  std::string tags;      // pieces trimmed, blanks dropped, joined by ", "
  std::string note;
  std::string part;  // "Part 2 of 3"; empty for a line that is not split
  std::int64_t cents = 0;
  std::size_t owner = 0;  // index into `choices`
  Day day{};
  fin_db::sides::Side side = fin_db::sides::Side::Personal;
  LineKind kind = LineKind::Income;
  bool operator==(const Line&) const = default;
};

struct AccountLine {
  std::string name;
  std::string kind;
  std::string institution;
  std::string side;  // "personal" or "business"
  std::size_t owner = 0;
  std::int64_t balance_cents = 0;  // money owed is negative
  bool operator==(const AccountLine&) const = default;
};

// A planning assumption with its options' likelihoods and the option in use.
struct AssumptionOption {
  std::string label;
  double probability = 0;
};
struct Assumption {
  std::string key;
  std::vector<AssumptionOption> options;
  std::string active;
};

using PlanEntry = scenarios::ComparePrep::Plan;

// Rows a sheet can hold, its header row included.
inline constexpr std::size_t kSheetRows = 1'048'576;
// The Transactions sheet of that many lines, with its title, note, header and total rows.
constexpr bool fits_one_sheet(std::size_t lines) {
  return lines <= kSheetRows - 4;
}

struct WorkbookPrep {
  household::Household household;
  std::vector<owners::OwnerChoice> choices;                // the people, then Joint, always last
  std::vector<AccountLine> accounts;                       // by owner, then name byte-wise
  std::vector<Line> lines;                                 // by day, then line id, parts in order
  std::vector<fin_ledger::budget::BudgetRow> budget_rows;  // this month's, at `to`
  std::map<std::string, std::int64_t> budgets;             // monthly; "*" the overall
  std::vector<Assumption> assumptions;
  std::vector<PlanEntry> plans;    // the base plan first
  std::vector<std::string> notes;  // plans left out, one line each
  Day today{};
  Day from{};
  Day to{};
  bool business = false;

  OwnerSplit owner_split(std::size_t owner) const;
  std::vector<OwnerSplit> owner_split() const;  // one per choice, in order

  // "Transactions from {from} to {to} · exported {today} · a read-only copy: ...".
  std::string range_note() const;
};

// "not a date: {}" for a day that does not read (trimmed, "%Y-%m-%d"); "The start date is after
// the end date.". A plan list that cannot be made leaves no plans and the note "The plan can't
// run yet: {}".
Result<WorkbookPrep> prepare(const App& app, std::string_view from, std::string_view to);

// The range's lines, a split line as one line per part.
Result<std::vector<Line>> workbook_lines(const App& app, Day from, Day to,
                                         const owners::Owners& owners,
                                         const std::map<std::int64_t, std::string>& names,
                                         const std::vector<owners::OwnerChoice>& choices);

// "marlow-household-2026-03-31.xlsx".
std::string workbook_file_name(Day day);

// The plans that ran, in order, and the notes of those that did not (after the prepared ones).
struct PlanRuns {
  std::vector<scenarios::CompareColumn> columns;
  bool base_ran = false;  // the first column is the base plan's
  std::vector<std::string> notes;
};
PlanRuns run_plans(const WorkbookPrep& prep, std::uint64_t runs);

// The nine sheets. Only a base plan that ran counts as the current plan: a scenario's figures
// never stand in for it. Fails only with "These amounts are too large to add up.".
Result<std::vector<fin_report::xlsx::Sheet>> sheets(const WorkbookPrep& prep, const PlanRuns& runs);
// The Plan sheet, with the current plan's result when it ran.
fin_report::xlsx::Sheet plan_sheet(const WorkbookPrep& prep,
                                   const fin_plan::quickplan::QuickPlanResult* result);

// The file's bytes: the plans run with `runs` futures each, then the sheets. A range whose
// Transactions sheet would not fit is refused first: "That range has too many lines for one
// workbook sheet. Pick a shorter range.".
Result<std::string> build(WorkbookPrep prep, std::uint64_t runs);

// Writes the workbook (1,000 futures a plan) to `path`, ".xlsx" added unless its extension is
// xlsx in any case, its folder made when missing: a temporary file beside it, then renamed into
// place, mode 0600, so a failed write keeps the file it would replace. "Couldn't save the
// workbook: {}". Answers the path written.
Result<std::filesystem::path> save(WorkbookPrep prep, const std::filesystem::path& path);
// The same as a new file in `folder` under `workbook_file_name(today)`, " (2)", " (3)", ...
// when taken; nothing is ever replaced.
Result<std::filesystem::path> save_new(WorkbookPrep prep, const std::filesystem::path& folder);

inline constexpr std::uint64_t kFutures = 1000;

}  // namespace fin_app::workbook
