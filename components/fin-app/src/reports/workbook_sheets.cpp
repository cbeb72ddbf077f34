// workbook_sheets.cpp: the household workbook's nine sheets drawn from its prepared copy, the
// plan runs, and the file written beside its target and renamed into place.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/reports/workbook.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_report/exports.hpp"
#include "wide_sum.hpp"

namespace fin_app::workbook {

namespace x = fin_report::xlsx;
using Row = std::vector<x::Cell>;
using fin_plan::quickplan::QuickPlanResult;

namespace {

// Counted from 0: title 0, note 1, header 2. The ranges handed to x::sum count the same way, while
// formulas written out as text count rows from 1.
constexpr std::size_t kFirstRow = 3;  // below title, note and header

std::string spaced(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// An empty text is no cell at all: the same to a reader, and far less to write on long sheets.
x::Cell text_or_none(const std::string& text) {
  if (text.empty()) return x::Empty{};
  return x::Text{text};
}

// `header` is the header row's position counted from 0. It is 2 on most sheets and 3 on the
// Summary, which has a blank row above its header.
x::Sheet sheet(std::string name, std::size_t header, bool filter, std::vector<double> widths = {}) {
  return x::Sheet{std::move(name), {}, std::move(widths), header, filter};
}

// The sheets being drawn; a total beyond 64 bits marks the whole as too large.
class Draw {
 public:
  // Keeps references, so `prep` and `runs` must outlive the Draw. The first column is the current
  // plan only if `base_ran` is set; otherwise it may be a scenario or there may be no column at
  // all, and `current_` stays null.
  Draw(const WorkbookPrep& prep, const PlanRuns& runs)
      : prep_(prep),
        runs_(runs),
        current_(runs.base_ran ? &runs.columns.front().result : nullptr) {}

  // Tells something only after all() has run, since the flag is raised while the sheets are drawn.
  bool too_large() const { return too_large_; }

  // The order of these calls is the order of the sheets in the result.
  std::vector<x::Sheet> all() {
    std::vector<x::Sheet> out;
    out.push_back(summary());
    out.push_back(accounts());
    out.push_back(transactions());
    out.push_back(by_category());
    out.push_back(mine_yours_ours());
    out.push_back(budgets());
    out.push_back(plan_sheet(prep_, current_));
    out.push_back(projection());
    out.push_back(scenarios());
    return out;
  }

 private:
  // Returns 0 for a total that doesn't fit and raises the flag, so the drawing code needs no error
  // path of its own. The zero never leaves this file's callers as a figure, because sheets() drops
  // the whole result when the flag is up.
  std::int64_t fit(__int128 total) {
    if (auto narrow = wide_sum::narrow(total)) return *narrow;
    too_large_ = true;
    return 0;
  }

  std::string owner_label(std::size_t owner) const { return prep_.choices.at(owner).label; }

  x::Sheet summary() {
    // Debts are gathered as a positive sum and shown negative, while spending keeps its negative
    // sign. Hence net worth subtracts, and the period's net adds: 500000 income and -320000
    // spending leave 180000.
    __int128 holds = 0, owes = 0, income = 0, spending = 0;
    for (const AccountLine& a : prep_.accounts) {
      if (a.balance_cents >= 0)
        holds += a.balance_cents;
      else
        owes -= a.balance_cents;
    }
    for (const Line& l : prep_.lines) {
      if (l.kind == LineKind::Income) income += l.cents;
      if (l.kind == LineKind::Spending) spending += l.cents;
    }
    x::Sheet s = sheet("Summary", 3, false, {34, 18});
    s.rows = {{x::Title{"Marlow household workbook"}},
              {x::Note{prep_.range_note()}},
              {},
              {x::Text{"What"}, x::Text{"Amount"}},
              {x::Text{"Net worth"}, x::Money{fit(holds - owes)}},
              {x::Text{"What you hold"}, x::Money{fit(holds)}},
              {x::Text{"What you owe"}, x::Money{fit(-owes)}},
              {x::Text{"Income in this period"}, x::Money{fit(income)}},
              {x::Text{"Spending in this period"}, x::Money{fit(spending)}},
              {x::Text{"Net in this period"}, x::Money{fit(income + spending)}}};
    // The section appears only when the current plan ran. A scenario's result is never shown in
    // its place.
    if (current_ != nullptr) {
      s.rows.push_back({});
      s.rows.push_back({x::Bold{"Retirement plan"}});
      s.rows.push_back({x::Text{"Chance the money lasts"}, x::Percent{current_->success_rate}});
      s.rows.push_back({x::Text{"Median left at the end"}, x::Money{current_->p50_cents}});
      // No year means the typical run doesn't run out of money, and the row is left out.
      if (current_->depleted_year)
        s.rows.push_back({x::Text{"Typical year the money runs out"},
                          x::Number{static_cast<double>(*current_->depleted_year)}});
    }
    s.rows.push_back({});
    s.rows.push_back({x::Bold{"Sheets in this workbook"}});
    // These names repeat by hand the ones passed to sheet() in the methods below, so renaming a
    // sheet means changing it here too.
    static constexpr std::pair<std::string_view, std::string_view> kSheets[] = {
        {"Accounts", "Every account with its owner and balance."},
        {"Transactions", "Every line in the period; split lines show one row per part."},
        {"By category", "Income and spending by category, split by owner."},
        {"Mine Yours Ours", "Each person's and the joint share of income, spending and net worth."},
        {"Budgets", "Monthly budgets against this month's spending."},
        {"Plan", "The retirement plan's inputs and its year-by-year projection."},
        {"Scenarios", "The current plan beside each saved scenario."},
    };
    for (const auto& [name, what] : kSheets)
      s.rows.push_back({x::Text{std::string(name)}, x::Note{std::string(what)}});
    return s;
  }

  // "Total" (or `label`) in A, empty cells up to `column`, and the column's sum there.
  Row total_row(std::string label, std::size_t column, std::size_t count, __int128 total) {
    Row row{x::TotalLabel{std::move(label)}};
    // Fills the columns between the label in column 0 and the sum: for column 4, columns 1 to 3
    // stay empty.
    for (std::size_t c = 1; c < column; ++c) row.emplace_back(x::Empty{});
    // The cell carries both the computed total and the formula over the rows, so the two must
    // cover the same lines. With 10 rows from row 3 the range ends at row 12.
    row.emplace_back(x::TotalFormula{fit(total), x::sum(column, kFirstRow, kFirstRow + count - 1)});
    return row;
  }

  x::Sheet accounts() {
    x::Sheet s = sheet("Accounts", 2, true);
    s.rows.push_back({x::Title{"Accounts"}});
    s.rows.push_back(
        {x::Note{fmt::format("Balances as of {}. Money owed shows as a negative balance.",
                             fin_core::day::format_day(prep_.today))}});
    // The Side column exists only with the business part switched on, so header and rows must add
    // it under the same condition or the columns shift against each other.
    Row header{x::Text{"Account"}, x::Text{"Type"}, x::Text{"Institution"}, x::Text{"Owner"}};
    if (prep_.business) header.emplace_back(x::Text{"Side"});
    header.emplace_back(x::Text{"Balance"});
    // Taken from the finished header, since the balance sits in column 5 with the Side column and
    // in column 4 without it.
    const std::size_t balance = header.size() - 1;
    s.rows.push_back(std::move(header));
    __int128 total = 0;
    for (const AccountLine& a : prep_.accounts) {
      Row row{x::Text{a.name}, x::Text{a.kind}, x::Text{a.institution},
              x::Text{owner_label(a.owner)}};
      if (prep_.business) row.emplace_back(x::Text{a.side == "business" ? "Business" : "Personal"});
      row.emplace_back(x::Money{a.balance_cents});
      s.rows.push_back(std::move(row));
      total += a.balance_cents;
    }
    s.rows.push_back(total_row("Net worth", balance, prep_.accounts.size(), total));
    return s;
  }

  // One row per prepared line, so a split transaction fills several rows. Widths, header and cells
  // each add the optional Side column in the same place, after the seven fixed columns, which
  // gives eleven or twelve columns in all.
  x::Sheet transactions() {
    std::vector<double> widths{12, 20, 32, 20, 14, 14, 11};
    if (prep_.business) widths.push_back(10);
    widths.insert(widths.end(), {12, 18, 30, 30});
    x::Sheet s = sheet("Transactions", 2, true, std::move(widths));
    // The four extra rows are title, note, header and total.
    s.rows.reserve(prep_.lines.size() + 4);
    s.rows.push_back({x::Title{"Transactions"}});
    s.rows.push_back({x::Note{prep_.range_note()}});
    Row header{x::Text{"Date"},   x::Text{"Account"}, x::Text{"Payee"},    x::Text{"Category"},
               x::Text{"Amount"}, x::Text{"Owner"},   x::Text{"Counts as"}};
    if (prep_.business) header.emplace_back(x::Text{"Side"});
    for (const char* name : {"Split", "Tags", "Note", "Memo"}) header.emplace_back(x::Text{name});
    s.rows.push_back(std::move(header));
    // Covers each line shown, transfers and matched ones included, because the formula under the
    // column sums those rows as well. It can therefore differ from the Summary's net.
    __int128 total = 0;
    for (const Line& l : prep_.lines) {
      Row row{x::Date{l.day},
              x::Text{l.account},
              x::Text{l.payee},
              x::Text{l.category.empty() ? std::string("Uncategorized") : l.category},
              x::Money{l.cents},
              x::Text{owner_label(l.owner)},
              x::Text{std::string(kind_text(l.kind))}};
      if (prep_.business)
        row.emplace_back(
            x::Text{l.side == fin_db::sides::Side::Business ? "Business" : "Personal"});
      for (const std::string* optional : {&l.part, &l.tags, &l.note, &l.memo})
        row.push_back(text_or_none(*optional));
      s.rows.push_back(std::move(row));
      total += l.cents;
    }
    // Amount is column 4 with or without Side, which comes after it, so the position can be fixed
    // here.
    s.rows.push_back(total_row("Total", 4, prep_.lines.size(), total));
    return s;
  }

  // One section of By category: per category one amount per owner.
  void category_section(x::Sheet& s, std::string_view title,
                        const std::map<std::string, std::vector<__int128>>& amounts) {
    // Each vector in `amounts` must hold one amount per owner choice, in the order of the choices;
    // by_category sizes them that way.
    const std::size_t n = prep_.choices.size();
    struct Entry {
      std::string_view name;
      // Points into `amounts`, which isn't changed while the entries are in use, so the amounts
      // needn't be copied to be sorted.
      const std::vector<__int128>* cells;
      __int128 total;
    };
    std::vector<Entry> order;
    for (const auto& [name, cells] : amounts) {
      __int128 total = 0;
      for (__int128 c : cells) total += c;
      order.push_back({name, &cells, total});
    }
    // Largest total first. The map delivers the names in order and the sort is stable, so equal
    // totals stay alphabetical.
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry& a, const Entry& b) { return a.total > b.total; });
    s.rows.push_back({x::Bold{std::string(title)}});
    // Position of the first category row counted from 0, taken from the rows already there, so the
    // section works wherever on the sheet it starts.
    const std::size_t first = s.rows.size();
    // One sum per owner and a last one for the Total column.
    std::vector<__int128> column_totals(n + 1, 0);
    for (const Entry& e : order) {
      // The row about to be added, counted from 1 as the formula text needs it. The first income
      // category follows title, note, header and section name, so it is row 5, and with three
      // owners its formula reads SUM(B5:D5).
      const std::size_t number = s.rows.size() + 1;
      Row row{x::Text{std::string(e.name)}};
      for (std::size_t i = 0; i < n; ++i) {
        row.emplace_back(x::Money{fit((*e.cells)[i])});
        column_totals[i] += (*e.cells)[i];
      }
      row.emplace_back(x::MoneyFormula{fit(e.total),
                                       fmt::format("SUM(B{}:{}{})", number, x::column(n), number)});
      column_totals[n] += e.total;
      s.rows.push_back(std::move(row));
    }
    std::string lower(title);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    Row total{x::TotalLabel{"Total " + lower}};
    // Runs to n inclusive, since the Total column gets its own sum after the owners' columns.
    // Column 0 holds the label, hence `c + 1`.
    for (std::size_t c = 0; c <= n; ++c)
      total.emplace_back(
          x::TotalFormula{fit(column_totals[c]), x::sum(c + 1, first, first + order.size() - 1)});
    s.rows.push_back(std::move(total));
    // The blank row parts this section from the next.
    s.rows.push_back({});
  }

  // Collects amounts by category and owner for the two kinds that count, then lets
  // category_section draw each part. Income comes first, and the spending section starts below it
  // at whatever row that leaves.
  x::Sheet by_category() {
    const std::size_t n = prep_.choices.size();
    std::map<std::string, std::vector<__int128>> income, spending;
    for (const Line& l : prep_.lines) {
      if (l.kind != LineKind::Income && l.kind != LineKind::Spending) continue;
      auto& section = l.kind == LineKind::Income ? income : spending;
      auto& cells = section[l.category.empty() ? std::string("Uncategorized") : l.category];
      // Makes room for each owner, with zeros, when the category is first met; on later lines the
      // size already fits and nothing changes.
      cells.resize(n, 0);
      // Spending is turned positive here, unlike on the Summary: -5000 adds 5000, and a refund of
      // +2000 takes 2000 off the category again.
      cells[l.owner] += l.kind == LineKind::Income ? __int128{l.cents} : -__int128{l.cents};
    }
    x::Sheet s = sheet("By category", 2, false);
    s.rows.push_back({x::Title{"By category"}});
    s.rows.push_back({x::Note{prep_.range_note() +
                              " Transfers between your own accounts and matched lines are left "
                              "out, as in Marlow's own totals."}});
    Row header{x::Text{"Category"}};
    for (const auto& c : prep_.choices) header.emplace_back(x::Text{c.label});
    header.emplace_back(x::Text{"Total"});
    s.rows.push_back(std::move(header));
    category_section(s, "Income", income);
    category_section(s, "Spending", spending);
    return s;
  }

  // Sums lines and balances per owner and shows one row each, above the household total. Spending
  // and debts keep their negative sign, so both net columns are plain additions in the figures and
  // in the formulas.
  x::Sheet mine_yours_ours() {
    const std::size_t n = prep_.choices.size();
    std::vector<std::array<__int128, 4>> per(n, {0, 0, 0, 0});  // income, spending, holds, owes
    for (const Line& l : prep_.lines) {
      if (l.kind == LineKind::Income) per[l.owner][0] += l.cents;
      if (l.kind == LineKind::Spending) per[l.owner][1] += l.cents;
    }
    // Balances of zero or more go to the third sum, debts to the fourth.
    for (const AccountLine& a : prep_.accounts)
      per[a.owner][a.balance_cents >= 0 ? 2 : 3] += a.balance_cents;
    x::Sheet s = sheet("Mine Yours Ours", 2, false);
    s.rows.push_back({x::Title{"Mine, yours and ours"}});
    s.rows.push_back({x::Note{prep_.range_note() +
                              " Each line counts once, for its owner, so the rows add up to the "
                              "household."}});
    Row header;
    for (const char* name : {"Owner", "Income", "Spending", "Net", "Holds", "Owes", "Net worth"})
      header.emplace_back(x::Text{name});
    s.rows.push_back(std::move(header));
    std::array<__int128, 6> totals{};
    for (std::size_t i = 0; i < n; ++i) {
      // Counted from 1 for the formula text: the first owner is row 4, with B4+C4 for the net and
      // E4+F4 for the net worth.
      const std::size_t r = s.rows.size() + 1;
      const auto& [income, spending, holds, owes] = per[i];
      // In the order of the header after Owner. `values[2]` and `values[5]` are the two computed
      // columns, and `totals` follows the same order.
      const std::array<__int128, 6> values{income, spending, income + spending,
                                           holds,  owes,     holds + owes};
      for (std::size_t c = 0; c < 6; ++c) totals[c] += values[c];
      s.rows.push_back({x::Text{owner_label(i)}, x::Money{fit(income)}, x::Money{fit(spending)},
                        x::MoneyFormula{fit(values[2]), fmt::format("B{}+C{}", r, r)},
                        x::Money{fit(holds)}, x::Money{fit(owes)},
                        x::MoneyFormula{fit(values[5]), fmt::format("E{}+F{}", r, r)}});
    }
    Row total{x::TotalLabel{"Household"}};
    // The figures start in column 1, so total `c` belongs to column `c + 1`, over the n owner
    // rows.
    for (std::size_t c = 0; c < 6; ++c)
      total.emplace_back(
          x::TotalFormula{fit(totals[c]), x::sum(c + 1, kFirstRow, kFirstRow + n - 1)});
    s.rows.push_back(std::move(total));
    return s;
  }

  // Lists the budgets that have a status row first, then the ones that have only an amount, so
  // that no budget set is missing from the sheet.
  x::Sheet budgets() {
    x::Sheet s = sheet("Budgets", 2, true);
    s.rows.push_back({x::Title{"Budgets"}});
    s.rows.push_back({x::Note{fmt::format(
        "This month ({}) against each monthly budget. Remaining includes money rolled over from "
        "earlier months.",
        close::month_name(prep_.to))}});
    Row header;
    for (const char* name :
         {"Category", "Monthly budget", "Rolls over", "Rolled in", "Spent", "Remaining"})
      header.emplace_back(x::Text{name});
    s.rows.push_back(std::move(header));
    for (const auto& b : prep_.budget_rows)
      s.rows.push_back({x::Text{b.category}, x::Money{b.budget}, x::Text{b.rolls ? "Yes" : ""},
                        x::Money{b.rollover}, x::Money{b.spent}, x::Money{b.remaining}});
    for (const auto& [key, monthly] : prep_.budgets) {
      // The overall budget is stored under "*" but shown as "Total". The search below compares the
      // shown name, as the status rows carry names in that form.
      const std::string shown = key == "*" ? "Total" : key;
      const bool listed = std::any_of(prep_.budget_rows.begin(), prep_.budget_rows.end(),
                                      [&](const auto& b) { return b.category == shown; });
      // Only name and amount are known here, so the remaining cells of the row are left off
      // instead of being filled with zeros.
      if (!listed) s.rows.push_back({x::Text{shown}, x::Money{monthly}});
    }
    // Still at kFirstRow means title, note and header are the only rows.
    if (s.rows.size() == kFirstRow) s.rows.push_back({x::Note{"No budgets set yet."}});
    return s;
  }

  x::Sheet projection() {
    x::Sheet s = sheet("Projection", 2, true);
    s.rows.push_back({x::Title{"Projection"}});
    s.rows.push_back(
        {x::Note{"The current plan year by year, in today's dollars. Balances are the "
                 "median, 10th and 90th percentile of the simulated futures."}});
    Row header;
    for (const char* name :
         {"Year", "Age", "Balance (median)", "Poor markets", "Strong markets", "Spending", "Taxes",
          "Earned income", "Social Security", "Withdrawals", "Required withdrawals"})
      header.emplace_back(x::Text{name});
    s.rows.push_back(std::move(header));
    // Without a result or without years the sheet keeps its header and says why it is empty; the
    // return also guards the loop below against a null `current_`.
    if (current_ == nullptr || current_->years.empty()) {
      s.rows.push_back({x::Note{"The plan couldn't run with the household as it is."}});
      return s;
    }
    for (const auto& y : current_->years)
      s.rows.push_back({x::Number{static_cast<double>(y.year)}, x::Integer{y.age},
                        x::Money{y.p50_cents}, x::Money{y.p10_cents}, x::Money{y.p90_cents},
                        x::Money{y.spending_cents}, x::Money{y.taxes_cents},
                        x::Money{y.earned_cents}, x::Money{y.social_security_cents},
                        x::Money{y.withdrawals_cents}, x::Money{y.rmd_cents}});
    return s;
  }

  // One column for each plan that ran, in the order of the runs, and one row per figure. Plans
  // that failed have no column and appear as notes at the bottom.
  x::Sheet scenarios() {
    const auto& columns = runs_.columns;
    std::vector<double> widths{34};
    // Keeps the first width of 34 for the labels and adds 24 for each plan.
    widths.resize(columns.size() + 1, 24);
    x::Sheet s = sheet("Scenarios", 2, false, std::move(widths));
    s.rows.push_back({x::Title{"Scenarios"}});
    s.rows.push_back(
        {x::Note{"The current plan beside each saved scenario, each from the same "
                 "number of simulated futures."}});
    Row header{x::Text{""}};
    for (const auto& c : columns) header.emplace_back(x::Text{c.name});
    s.rows.push_back(std::move(header));
    // Adds one row by asking `cell` for each plan's value. The callbacks name x::Cell as their
    // return type because one of them gives a number for some plans and a text for others.
    const auto row_of = [&](std::string label, auto cell) {
      Row row{x::Text{std::move(label)}};
      for (const auto& c : columns) row.emplace_back(cell(c.result));
      s.rows.push_back(std::move(row));
    };
    row_of("Chance the money lasts",
           [](const QuickPlanResult& r) -> x::Cell { return x::Percent{r.success_rate}; });
    row_of("Left at the end, typical",
           [](const QuickPlanResult& r) -> x::Cell { return x::Money{r.p50_cents}; });
    row_of("Left at the end, poor markets",
           [](const QuickPlanResult& r) -> x::Cell { return x::Money{r.p10_cents}; });
    row_of("Left at the end, strong markets",
           [](const QuickPlanResult& r) -> x::Cell { return x::Money{r.p90_cents}; });
    row_of("Typical year the money runs out", [](const QuickPlanResult& r) -> x::Cell {
      if (r.depleted_year) return x::Number{static_cast<double>(*r.depleted_year)};
      return x::Text{"Never"};
    });
    // The longest list of changes sets the number of rows. With lists of 0, 2 and 3 entries there
    // are three rows, the shorter columns are filled with empty texts, and the label stands on the
    // first row only.
    std::size_t most = 0;
    for (const auto& c : columns) most = std::max(most, c.descriptions.size());
    for (std::size_t k = 0; k < most; ++k) {
      Row row{x::Text{k == 0 ? "What changes" : ""}};
      for (const auto& c : columns)
        row.emplace_back(x::Text{k < c.descriptions.size() ? c.descriptions[k] : std::string()});
      s.rows.push_back(std::move(row));
    }
    // A saved scenario that failed leaves a note, so the hint that none are saved is held back
    // whenever there are notes.
    if (columns.size() < 2 && runs_.notes.empty()) {
      s.rows.push_back({});
      s.rows.push_back(
          {x::Note{"No saved scenarios yet. Save one from a what-if in Marlow to see it here."}});
    }
    for (const auto& note : runs_.notes) s.rows.push_back({x::Note{"Left out: " + note}});
    return s;
  }

  const WorkbookPrep& prep_;
  const PlanRuns& runs_;
  const QuickPlanResult* current_;
  // Goes from false to true in fit() and is never reset, so one oversized total anywhere marks the
  // whole workbook.
  bool too_large_ = false;
};

// "62% likely" for 0.625: to the nearest whole percent, a half to the even neighbour.
std::string in_use(const Assumption& a) {
  for (const auto& o : a.options)
    if (o.label == a.active)
      return fmt::format("{} ({}% likely)", o.label,
                         static_cast<long long>(std::nearbyint(o.probability * 100)));
  // The active choice matches none of the options, so it is shown as it is stored, without a
  // likelihood.
  return a.active;
}

// Accepts the ending in any case, so "Home.XLSX" stays as it is. Another ending is kept and added
// to, not replaced: "home.2" becomes "home.2.xlsx", which leaves the chosen name recognisable.
std::filesystem::path with_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".xlsx") return path;
  return std::filesystem::path(path.string() + ".xlsx");
}

}  // namespace

// Runs each prepared plan with the same number of simulated futures. A plan that fails adds its
// name and reason to the notes and the others still run. The notes already gathered by prepare()
// come first.
PlanRuns run_plans(const WorkbookPrep& prep, std::uint64_t runs) {
  PlanRuns out;
  out.notes = prep.notes;
  for (std::size_t i = 0; i < prep.plans.size(); ++i) {
    const PlanEntry& p = prep.plans[i];
    auto result = fin_plan::quickplan::run_plan(p.input.input, p.input.picks, runs);
    if (!result) {
      out.notes.push_back(p.name + ": " + result.error());
      continue;
    }
    // The first entry is the current plan. If it fails, the first column belongs to a scenario, so
    // readers need this flag to tell the two cases apart.
    if (i == 0) out.base_ran = true;
    out.columns.push_back({p.name, p.lines, std::move(*result)});
  }
  return out;
}

// Shows the plan's inputs and, if `result` isn't null, its outcome below them. A null result still
// gives a useful sheet, ending in a note. The label column is wider with a result because the
// outcome labels are longer.
x::Sheet plan_sheet(const WorkbookPrep& prep, const QuickPlanResult* result) {
  x::Sheet s = sheet("Plan", 2, false,
                     result != nullptr ? std::vector<double>{48, 30} : std::vector<double>{34, 26});
  s.rows.push_back({x::Title{"Retirement plan"}});
  s.rows.push_back(
      {x::Note{"A projection in today's dollars, from many simulated futures. "
               "Educational only, not financial advice."}});
  s.rows.push_back({x::Text{"Input"}, x::Text{"Value"}});
  const auto& h = prep.household;
  for (std::size_t k = 0; k < h.people.size(); ++k) {
    const auto& p = h.people[k];
    // A name of blanks alone counts as missing, and the person is numbered from 1 instead.
    const bool blank = fin_core::text::trim(p.name).empty();
    s.rows.push_back({x::Bold{blank ? fmt::format("Person {}", k + 1) : p.name}});
    // A birth date that can't be read is shown as it was entered, so the sheet doesn't hide the
    // input.
    if (const auto born = fin_core::day::parse_day(p.birthDate))
      s.rows.push_back({x::Text{"  Born"}, x::Date{*born}});
    else
      s.rows.push_back({x::Text{"  Born"}, x::Text{p.birthDate}});
    s.rows.push_back({x::Text{"  Retires at"}, x::Integer{p.retireAge}});
    s.rows.push_back({x::Text{"  Social Security a year"}, x::Money{p.ssAnnualCents}});
  }
  s.rows.push_back({x::Text{"Filing status"}, x::Text{spaced(h.filing)}});
  s.rows.push_back({x::Text{"State"}, x::Text{h.state}});
  s.rows.push_back({x::Text{"Spending a year"}, x::Money{h.spendingCents}});
  for (const auto& stream : h.streams)
    s.rows.push_back({x::Text{"Income: " + stream.label}, x::Money{stream.annualCents}});
  s.rows.push_back({x::Text{"Cash"}, x::Money{h.cashCents}});
  s.rows.push_back({x::Text{"Taxable investments"}, x::Money{h.taxableCents}});
  s.rows.push_back({x::Text{"Traditional (pre-tax) retirement"}, x::Money{h.traditionalCents}});
  s.rows.push_back({x::Text{"Roth retirement"}, x::Money{h.rothCents}});
  if (!prep.assumptions.empty()) {
    s.rows.push_back({});
    s.rows.push_back({x::Bold{"Assumptions"}, x::Bold{"In use"}});
    for (const auto& a : prep.assumptions)
      s.rows.push_back({x::Text{spaced(a.key)}, x::Text{in_use(a)}});
  }
  // Ends the sheet here; the lines below read through `result` and rely on this return.
  if (result == nullptr) {
    s.rows.push_back({});
    s.rows.push_back(
        {x::Note{"The plan couldn't run with the household as it is. Open Retirement "
                 "in Marlow to finish it."}});
    return s;
  }
  const QuickPlanResult& r = *result;
  s.rows.push_back({});
  s.rows.push_back({x::Bold{"Results"}});
  s.rows.push_back({x::Text{"Chance the money lasts"}, x::Percent{r.success_rate}});
  s.rows.push_back(
      {x::Text{"Left at the end, poor markets (10th percentile)"}, x::Money{r.p10_cents}});
  s.rows.push_back({x::Text{"Left at the end, typical (median)"}, x::Money{r.p50_cents}});
  s.rows.push_back(
      {x::Text{"Left at the end, strong markets (90th percentile)"}, x::Money{r.p90_cents}});
  if (r.depleted_year)
    s.rows.push_back({x::Text{"Typical year the money runs out"},
                      x::Number{static_cast<double>(*r.depleted_year)}});
  // The count is unsigned, so it is capped at the largest signed value before the cast, which
  // would otherwise turn a larger one negative.
  s.rows.push_back(
      {x::Text{"Simulated futures"}, x::Integer{static_cast<std::int64_t>(std::min<std::uint64_t>(
                                         r.runs, std::numeric_limits<std::int64_t>::max()))}});
  for (const auto& m : r.milestones)
    s.rows.push_back({x::Text{m.label}, x::Text{fmt::format("{} (age {})", m.year, m.age)}});
  for (const auto& a : r.alerts) s.rows.push_back({x::Text{"Heads-up"}, x::Text{a.message}});
  return s;
}

Result<std::vector<x::Sheet>> sheets(const WorkbookPrep& prep, const PlanRuns& runs) {
  Draw draw(prep, runs);
  auto out = draw.all();
  if (draw.too_large()) return fail(wide_sum::kTooLarge);
  return out;
}

// Takes the prepared copy to the workbook's bytes: run the plans, draw the sheets, encode them.
// Nothing is written to disk here, so both ways of saving share it.
Result<std::string> build(WorkbookPrep prep, std::uint64_t runs) {
  // Checked before the plans run, so a range that can't be written fails without the cost of the
  // simulations.
  if (!fits_one_sheet(prep.lines.size()))
    return fail("That range has too many lines for one workbook sheet. Pick a shorter range.");
  const PlanRuns ran = run_plans(prep, runs);
  MARLOW_ASSIGN_OR_RETURN(const auto all, sheets(prep, ran));
  return x::workbook(all);
}

// Writes to the path the person chose, replacing a file already there. The bytes are complete
// before the folder is opened, so a failure in build leaves an existing workbook as it was.
Result<std::filesystem::path> save(WorkbookPrep prep, const std::filesystem::path& path) {
  MARLOW_ASSIGN_OR_RETURN(const std::string bytes, build(std::move(prep), kFutures));
  const std::filesystem::path target = with_extension(path);
  // The folder the person named, where it leads now.
  const auto dir = fin_core::file_io::open_chosen_folder(
      target.has_parent_path() ? target.parent_path() : std::filesystem::path("."), true);
  if (!dir) return fail(fin_core::file_io::errno_text(dir.error()));
  // The workbook is the owner's alone, whatever the mode of a file it replaces.
  if (auto written = fin_core::write_file_at(dir->get(), target.filename().string(), bytes,
                                             {.replace = true, .keep_mode = false});
      !written)
    return fail(fmt::format("Couldn't save the workbook: {}", written.error().message()));
  // May differ from `path` by the added extension, so callers should show this one.
  return target;
}

// Saves into a folder under a name made from the prepared day, for when no file name was chosen.
// As in save, the bytes are built before anything is written.
Result<std::filesystem::path> save_new(WorkbookPrep prep, const std::filesystem::path& folder) {
  // Copied first, because `prep` is moved into build on the next line and the file name still
  // needs the day.
  const Day today = prep.today;
  MARLOW_ASSIGN_OR_RETURN(const std::string bytes, build(std::move(prep), kFutures));
  std::string stem = workbook_file_name(today);
  // Leaves "marlow-household-" and the day, because write_new takes the extension as an argument
  // of its own.
  stem.resize(stem.size() - std::string_view(".xlsx").size());
  auto path = fin_report::exports::write_new(folder, stem, "xlsx", bytes);
  if (!path) return fail(fmt::format("Couldn't save the workbook: {}", path.error()));
  return std::move(*path);
}

}  // namespace fin_app::workbook
