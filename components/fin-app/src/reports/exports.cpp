// exports.cpp: the transaction export read from the books; the rows, texts and files are
// fin-report's.
#include "fin_app/reports/exports.hpp"

#include <utility>

#include "fin_app/app.hpp"
#include "fin_app/business/business.hpp"
#include "fin_db/export_reads.hpp"
#include "fin_db/listing.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"

namespace fin_app::exports {

namespace report = fin_report::exports;
using fin_core::day::Day;

namespace {

// Turns the ledger lines between two days into report rows and hands them out as a list, CSV text,
// workbook bytes or a new file. Every export goes through walk_rows, which first loads names,
// sides and split parts, then streams the lines one at a time to a pair of callbacks. The
// callbacks decide what is held: the row list and the CSV keep all the rows, while the workbook
// takes each row as it arrives. File exports build the whole content first and only then write it.
// The business setting decides both whether sides are used and whether the file name carries one.
report::Side side_of(fin_db::sides::Side side) {
  return side == fin_db::sides::Side::Business ? report::Side::Business : report::Side::Personal;
}

template <class K>
std::map<K, report::Side> sides_of(const std::map<K, fin_db::sides::Side>& stored) {
  // The source map is already in key order, so each entry belongs at the end and the hint spares a
  // search per insert.
  std::map<K, report::Side> out;
  for (const auto& [key, side] : stored) out.emplace_hint(out.end(), key, side_of(side));
  return out;
}

// What every export reads: the two days and the side asked for.
struct Ask {
  // The days may come in reverse order; walk_rows treats that as an empty export, not as an error.
  Day from{};
  Day to{};
  // None asks for both sides. The value is ignored while the business side is off.
  std::optional<fin_db::sides::Side> side;
};

// Walks the rows of the ask in order: `begin(most, business)` once with the most rows there can
// be and whether the business side is on, then `take(row)` for each, line by line as the store
// gives them (by day, then id), so that no copy of the lines is held.
template <class Begin, class Take>
Result<void> walk_rows(const App& app, const Ask& ask, Begin begin, Take take) {
  // Read once, so the split parts, the side filter and the flag given to `begin` agree for the
  // whole walk.
  const bool on = business::business_enabled(app);
  const fin_db::Db& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(auto names, from_store(fin_db::listing::account_names(db)));
  MARLOW_ASSIGN_OR_RETURN(auto account_sides, from_store(fin_db::sides::account_sides(db)));
  MARLOW_ASSIGN_OR_RETURN(auto line_sides, from_store(fin_db::sides::txn_sides(db)));
  report::Books books{.account_names = std::move(names),
                      .account_sides = sides_of(account_sides),
                      .line_sides = sides_of(line_sides),
                      .parts = {}};
  // A line gives one row, or one per part.
  std::size_t most_rows = 0;
  // With the business side off the parts are not read, and `books.parts` stays empty.
  if (on) {
    MARLOW_ASSIGN_OR_RETURN(auto parts, from_store(fin_db::splits::all_sided_splits(db)));
    for (auto& [id, list] : parts) {
      // A line with n parts gives n rows, and one of them is already in the line count. Ten lines,
      // one of them in three parts, give 10 + 2 = 12. The splits are not limited to the asked
      // days, so this is an upper bound. The empty check matters because `size() - 1` would wrap
      // around on an empty list.
      if (!list.empty()) most_rows += list.size() - 1;
      auto& out = books.parts[id];
      out.reserve(list.size());
      for (auto& p : list) {
        // A part without its own side keeps an empty one here, so that add_rows can tell it from a
        // part with a chosen side.
        out.push_back(
            report::Part{.category = std::move(p.category),
                         .cents = p.cents.cents(),
                         .side = p.side ? std::optional(side_of(*p.side)) : std::nullopt});
      }
    }
  }
  const auto only = on && ask.side ? std::optional(side_of(*ask.side)) : std::nullopt;
  if (ask.from > ask.to) {
    // `begin` must run even when there are no rows: xlsx_of creates its sheet there and would
    // otherwise finish an empty optional.
    begin(std::size_t{0}, on);
    return {};
  }
  // The count comes before the walk because `begin` needs the upper bound before the first row is
  // taken.
  MARLOW_ASSIGN_OR_RETURN(const auto lines, from_store(fin_db::export_reads::count_lines_between(
                                                db, ask.from, ask.to)));
  begin(lines + most_rows, on);
  // One buffer serves all the lines; clearing it after each line keeps its storage and stops a row
  // from being taken twice.
  std::vector<report::Row> rows;  // of one line
  MARLOW_TRY(from_store(
      fin_db::export_reads::each_line_between(db, ask.from, ask.to, [&](fin_db::ledger::Txn&& t) {
        report::add_rows(report::Line{.id = t.id,
                                      .account_id = t.account_id,
                                      .day = t.day,
                                      .cents = t.cents.cents(),
                                      .payee = std::move(t.payee),
                                      .memo = std::move(t.memo),
                                      .category = std::move(t.category)},
                         books, on, only, rows);
        for (auto& row : rows) take(std::move(row));
        rows.clear();
      })));
  return {};
}

// The reserve uses the upper bound from walk_rows, so the list can end up shorter than its storage
// but need not grow on the way.
Result<ExportRows> rows_of(const App& app, const Ask& ask) {
  ExportRows out;
  MARLOW_TRY(walk_rows(
      app, ask,
      [&](std::size_t most, bool business) {
        out.rows.reserve(most);
        out.business = business;
      },
      [&](report::Row&& row) { out.rows.push_back(std::move(row)); }));
  return out;
}

Result<std::string> csv_of(const App& app, const Ask& ask) {
  MARLOW_ASSIGN_OR_RETURN(auto got, rows_of(app, ask));
  return report::csv(got.rows, got.business);
}

// Each row is written into the sheet as it comes: the rows of a million lines are never held.
Result<std::string> xlsx_of(const App& app, const Ask& ask) {
  // Optional because the sheet's constructor needs the row bound and the business flag, which are
  // known only when walk_rows calls `begin`.
  std::optional<report::WorkbookRows> sheet;
  MARLOW_TRY(walk_rows(
      app, ask, [&](std::size_t most, bool business) { sheet.emplace(business, most); },
      [&](const report::Row& row) { sheet->add(row); }));
  // finish() is called on an rvalue, so the sheet is used up here and takes no more rows.
  auto bytes = std::move(*sheet).finish();
  if (!bytes) return fail(std::move(bytes.error()));
  return std::move(*bytes);
}

using Content = Result<std::string> (*)(const App&, const Ask&);

// `content` is csv_of or xlsx_of, and `extension` has to match it, since nothing here checks the
// pair.
Result<std::filesystem::path> export_file(const App& app, const std::filesystem::path& folder,
                                          const Ask& ask, Content content,
                                          std::string_view extension) {
  // The content is complete before the folder is touched, so a failed read leaves no file behind.
  MARLOW_ASSIGN_OR_RETURN(auto bytes, content(app, ask));
  // This is the same condition that filters the rows in walk_rows: a side asked for while business
  // is off neither filters nor shows in the name.
  const auto named = business::business_enabled(app) && ask.side ? std::optional(side_of(*ask.side))
                                                                 : std::nullopt;
  auto path =
      report::write_new(folder, report::file_name(ask.from, ask.to, named), extension, bytes);
  if (!path) return fail(std::move(path.error()));
  return std::move(*path);
}

}  // namespace

// The braces fill Ask by position, here and in the functions below, so the order of its fields
// must stay from, to, side.
Result<ExportRows> export_rows(const App& app, Day from, Day to,
                               std::optional<fin_db::sides::Side> side) {
  return rows_of(app, {from, to, side});
}

Result<std::string> side_transactions_csv(const App& app, Day from, Day to,
                                          std::optional<fin_db::sides::Side> side) {
  return csv_of(app, {from, to, side});
}

Result<std::string> side_transactions_xlsx(const App& app, Day from, Day to,
                                           std::optional<fin_db::sides::Side> side) {
  return xlsx_of(app, {from, to, side});
}

Result<std::filesystem::path> export_side_transactions(const App& app,
                                                       const std::filesystem::path& folder,
                                                       Day from, Day to,
                                                       std::optional<fin_db::sides::Side> side) {
  return export_file(app, folder, {from, to, side}, &csv_of, "csv");
}

Result<std::filesystem::path> export_side_transactions_xlsx(
    const App& app, const std::filesystem::path& folder, Day from, Day to,
    std::optional<fin_db::sides::Side> side) {
  return export_file(app, folder, {from, to, side}, &xlsx_of, "xlsx");
}

}  // namespace fin_app::exports
