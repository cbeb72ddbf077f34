// workbook.cpp: the household workbook's copy of the books for a date range, and each owner's
// share of it (summed in 128 bits).
#include "fin_app/reports/workbook.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_app/planning/assumptions.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/grain.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"

namespace fin_app::workbook {

namespace {

// Blanks around the date are accepted; the error quotes the text as it was typed, untrimmed.
Result<Day> read_day(std::string_view text) {
  const std::string trimmed = fin_core::text::trim(text);
  const auto d = fin_core::day::parse_day(trimmed);
  if (!d) return fail(fmt::format("not a date: {}", text));
  return *d;
}

// Turns an owner id into its position in `list`, the form in which lines and accounts carry their
// owner. No owner counts as "joint", and an id not in the list falls to the last entry, so the
// list must not be empty.
std::size_t index_of(const std::vector<owners::OwnerChoice>& list,
                     const std::optional<std::string>& owner) {
  const std::string id = owner.value_or("joint");
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return i;
  return list.size() - 1;  // Joint
}

std::int64_t held(__int128 v) {
  return fin_core::money::held(v);
}

// Rebuilds a comma-separated list with one ", " between tags and without blank pieces: " car,,
// trip ," becomes "car, trip".
std::string tidy_tags(std::string_view stored) {
  std::string out;
  std::size_t start = 0;
  // `<=` also lets the empty piece after a closing comma through, which is then dropped. After the
  // last piece `start` is size + 1, and that ends the loop.
  while (start <= stored.size()) {
    std::size_t end = stored.find(',', start);
    if (end == std::string_view::npos) end = stored.size();
    const std::string piece = fin_core::text::trim(stored.substr(start, end - start));
    if (!piece.empty()) {
      if (!out.empty()) out += ", ";
      out += piece;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string_view kind_text(LineKind kind) {
  switch (kind) {
    case LineKind::Income:
      return "Income";
    case LineKind::Spending:
      return "Spending";
    case LineKind::Transfer:
      return "Transfer";
    case LineKind::Matched:
      return "Matched";
  }
  // Reached only by a value outside the enum, since the cases above cover the named kinds and
  // return.
  return "Income";
}

// The order of the tests decides. A netted line is Matched even in the Transfer category, and a
// transfer is never income or spending whatever its sign. A refund of +2000 is Spending, so it
// lowers the spending total instead of raising income; a zero amount without the refund flag is
// Income.
LineKind kind_of(std::string_view category, std::int64_t cents, bool netted, bool refund) {
  if (netted) return LineKind::Matched;
  if (category == "Transfer") return LineKind::Transfer;
  if (cents < 0 || refund) return LineKind::Spending;
  return LineKind::Income;
}

// Reads the sides, splits, extras and flags once as lookups by id, then walks the stored
// transactions in order. An unsplit transaction gives one line, a split one gives a line per part.
// The owner positions refer to `choices`, so the result has to be read with the same list.
Result<std::vector<Line>> workbook_lines(const App& app, Day from, Day to,
                                         const owners::Owners& owners,
                                         const std::map<std::int64_t, std::string>& names,
                                         const std::vector<owners::OwnerChoice>& choices) {
  const fin_db::Db& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(const auto account_sides, from_store(fin_db::sides::account_sides(db)));
  MARLOW_ASSIGN_OR_RETURN(const auto line_sides, from_store(fin_db::sides::txn_sides(db)));
  MARLOW_ASSIGN_OR_RETURN(const auto parts, from_store(fin_db::splits::all_sided_splits(db)));
  MARLOW_ASSIGN_OR_RETURN(const auto extras, from_store(fin_db::lines::txn_extras(db)));
  MARLOW_ASSIGN_OR_RETURN(const auto flags, from_store(fin_db::lines::txn_flags(db)));
  MARLOW_ASSIGN_OR_RETURN(auto stored, from_store(fin_db::lines::txns_between(db, from, to)));
  // The id settles the order within a day, so the same books give the same order on each export.
  std::sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) {
    return a.day != b.day ? a.day < b.day : a.id < b.id;
  });

  std::vector<Line> out;
  out.reserve(stored.size());
  for (auto& t : stored) {
    // The side set on the line itself wins over the side of its account; with neither, the line is
    // Personal.
    fin_db::sides::Side side = fin_db::sides::Side::Personal;
    if (const auto own = line_sides.find(t.id); own != line_sides.end())
      side = own->second;
    else if (const auto of_account = account_sides.find(t.account_id);
             of_account != account_sides.end())
      side = of_account->second;
    const auto flag = flags.find(t.id);
    const bool netted = flag != flags.end() && flag->second.netted;
    const bool refund = flag != flags.end() && flag->second.refund;
    // Holds what the parts of a split have in common. It is filled once here and copied for each
    // part below.
    Line line;
    if (const auto name = names.find(t.account_id); name != names.end())
      line.account = name->second;
    // Payee and memo are moved out of the stored row, so from here on they must be read from
    // `line`.
    line.payee = std::move(t.payee);
    line.memo = std::move(t.memo);
    if (const auto extra = extras.find(t.id); extra != extras.end()) {
      line.tags = tidy_tags(extra->second.tags);
      line.note = extra->second.note;
    }
    line.day = t.day;
    const auto split = parts.find(t.id);
    // An empty list of parts is treated like no split, otherwise the transaction would vanish from
    // the copy.
    if (split == parts.end() || split->second.empty()) {
      line.category = t.category.value_or("");
      line.cents = t.cents.cents();
      line.owner = index_of(choices, owners.line(t.id, t.account_id));
      line.side = side;
      line.kind = kind_of(line.category, line.cents, netted, refund);
      out.push_back(std::move(line));
      continue;
    }
    const std::size_t n = split->second.size();
    // The whole transaction's amount isn't written beside its parts, so the column doesn't count
    // it twice. Category, amount and owner come from the part, while the netted and refund flags
    // belong to the transaction and apply to each part.
    for (std::size_t i = 0; i < n; ++i) {
      const auto& p = split->second[i];
      Line piece = line;
      piece.category = p.category;
      piece.cents = p.cents.cents();
      piece.owner = index_of(choices, owners.part(t.id, t.account_id, i));
      // A part without a side of its own takes the one worked out for the whole line.
      piece.side = p.side.value_or(side);
      piece.part = fmt::format("Part {} of {}", i + 1, n);
      piece.kind = kind_of(piece.category, piece.cents, netted, refund);
      out.push_back(std::move(piece));
    }
  }
  return out;
}

// Gathers what the sheets show into one WorkbookPrep. The order matters: the owner choices come
// first because accounts and lines store positions in them, and the accounts come before the lines
// because they supply the account names.
Result<WorkbookPrep> prepare(const App& app, std::string_view from_text, std::string_view to_text) {
  MARLOW_ASSIGN_OR_RETURN(const Day from, read_day(from_text));
  MARLOW_ASSIGN_OR_RETURN(const Day to, read_day(to_text));
  // Equal dates pass and give a range of one day.
  if (to < from) return fail("The start date is after the end date.");
  WorkbookPrep prep;
  prep.from = from;
  prep.to = to;
  prep.today = app.today();
  prep.business = business::business_enabled(app);
  MARLOW_ASSIGN_OR_RETURN(prep.choices, owners::choices(app));
  MARLOW_ASSIGN_OR_RETURN(const auto who, owners::view(app));
  MARLOW_ASSIGN_OR_RETURN(const auto institutions,
                          from_store(fin_db::accounts::account_institutions(app.db())));
  MARLOW_ASSIGN_OR_RETURN(const auto accounts, accounts::list(app));
  std::map<std::int64_t, std::string> names;
  for (const AccountRow& a : accounts) {
    names.emplace(a.id, a.name);
    const auto institution = institutions.find(a.id);
    prep.accounts.push_back(AccountLine{
        a.name, a.kind, institution == institutions.end() ? std::string() : institution->second,
        a.side, index_of(prep.choices, who.account(a.id)), a.balance_cents});
  }
  // Owners appear in the order of the choices rather than by label, with the accounts of one owner
  // sorted by name.
  std::stable_sort(prep.accounts.begin(), prep.accounts.end(),
                   [](const AccountLine& a, const AccountLine& b) {
                     return a.owner != b.owner ? a.owner < b.owner : a.name < b.name;
                   });
  MARLOW_ASSIGN_OR_RETURN(prep.lines, workbook_lines(app, from, to, who, names, prep.choices));
  // The budgets are read for the month that holds the end date, not for the whole range.
  MARLOW_ASSIGN_OR_RETURN(prep.budget_rows, budget::side_budget_status(app, to, Grain::Month, {}));
  MARLOW_ASSIGN_OR_RETURN(const auto budgets, budget::side_budgets(app, {}));
  prep.budgets.insert(budgets.monthly.begin(), budgets.monthly.end());
  MARLOW_ASSIGN_OR_RETURN(prep.household, household::peek(app));
  MARLOW_ASSIGN_OR_RETURN(const auto assumptions, household::assumptions(app));
  for (const auto& row : assumptions) {
    Assumption kept{row.key, {}, row.active};
    for (const auto& option : row.options)
      kept.options.push_back({option.label, option.probability});
    prep.assumptions.push_back(std::move(kept));
  }
  // A plan that can't be set up doesn't fail the export: its reason becomes a note, and the books
  // are still written without plan results.
  if (auto all = plans::all_plans(app, prep.today)) {
    prep.plans = std::move(all->plans);
    prep.notes = std::move(all->problems);
  } else {
    prep.notes.push_back(fmt::format("The plan can't run yet: {}", all.error().text()));
  }
  return prep;
}

// Adds up one owner's lines and accounts. Transfers and matched lines count in neither income nor
// spending. `owner` is a position in `choices`, and `at` throws when it is out of range.
OwnerSplit WorkbookPrep::owner_split(std::size_t owner) const {
  OwnerSplit out;
  out.id = choices.at(owner).id;
  out.label = choices.at(owner).label;
  __int128 income = 0, spending = 0, holds = 0, owes = 0;
  std::map<std::string, __int128> by_category;
  for (const Line& e : lines) {
    if (e.owner != owner) continue;
    if (e.kind == LineKind::Income) income += e.cents;
    if (e.kind != LineKind::Spending) continue;
    // Spending is stored negative and reported positive: a purchase of -5000 and a refund of +2000
    // give 5000 - 2000 = 3000.
    spending -= e.cents;
    by_category[e.category.empty() ? std::string("Uncategorized") : e.category] -= e.cents;
  }
  for (const AccountLine& a : accounts) {
    if (a.owner != owner) continue;
    if (a.balance_cents >= 0)
      holds += a.balance_cents;
    else
      owes -= a.balance_cents;
  }
  out.income_cents = held(income);
  out.spending_cents = held(spending);
  out.holds_cents = held(holds);
  out.owes_cents = held(owes);
  // A category whose purchases and refunds cancel out to zero is left out.
  for (const auto& [category, cents] : by_category)
    if (cents != 0) out.by_category[category] = held(cents);
  return out;
}

std::vector<OwnerSplit> WorkbookPrep::owner_split() const {
  std::vector<OwnerSplit> out;
  for (std::size_t i = 0; i < choices.size(); ++i) out.push_back(owner_split(i));
  return out;
}

std::string WorkbookPrep::range_note() const {
  return fmt::format(
      "Transactions from {} to {} \u00b7 exported {} \u00b7 a read-only copy: changes made here "
      "don't go back into Marlow.",
      fin_core::day::format_day(from), fin_core::day::format_day(to),
      fin_core::day::format_day(today));
}

// save_new cuts the ".xlsx" off this name again, so the name has to keep ending in it.
std::string workbook_file_name(Day day) {
  return fmt::format("marlow-household-{}.xlsx", fin_core::day::format_day(day));
}

}  // namespace fin_app::workbook
