// exports.cpp: the transaction export read from the books; the rows, texts and files are
// fin-report's.
#include "fin_app/exports.hpp"

#include <utility>

#include "fin_app/app.hpp"
#include "fin_app/business.hpp"
#include "fin_db/export_reads.hpp"

namespace fin_app::exports {

namespace report = fin_report::exports;
using fin_core::day::Day;

namespace {

report::Side side_of(fin_db::sides::Side side) {
  return side == fin_db::sides::Side::Business ? report::Side::Business : report::Side::Personal;
}

template <class K>
std::map<K, report::Side> sides_of(const std::map<K, fin_db::sides::Side>& stored) {
  std::map<K, report::Side> out;
  // A map is walked in key order, so each key belongs at the end of the new map, and the hint
  // there spares a search on each insert.
  for (const auto& [key, side] : stored) out.emplace_hint(out.end(), key, side_of(side));
  return out;
}

// What every export reads first: the two days and the side asked for.
struct Ask {
  Day from{};
  Day to{};
  std::optional<fin_db::sides::Side> side;
};

// Reads from, then to, then the side, and reports the first that fails. The order of the two days
// is not checked here; rows_of gives no rows when they are reversed.
Result<Ask> read_ask(std::string_view from, std::string_view to,
                     std::optional<std::string_view> side) {
  Ask ask;
  auto first = report::read_day(from);
  if (!first) return fail(std::move(first.error()));
  auto last = report::read_day(to);
  if (!last) return fail(std::move(last.error()));
  auto filter = business::side_filter(side);
  if (!filter) return tl::unexpected(std::move(filter.error()));
  return Ask{*first, *last, *filter};
}

// Loads the account names, the sides and, when needed, the split parts into one Books value first,
// then walks the lines once and lets add_rows look things up in it. A failed read ends the export
// with that error.
Result<ExportRows> rows_of(const App& app, const Ask& ask) {
  const bool on = business::business_enabled(app);
  const fin_db::Db& db = app.db();
  auto names = from_store(db.account_names());
  if (!names) return tl::unexpected(std::move(names.error()));
  auto account_sides = from_store(db.account_sides());
  if (!account_sides) return tl::unexpected(std::move(account_sides.error()));
  auto line_sides = from_store(db.txn_sides());
  if (!line_sides) return tl::unexpected(std::move(line_sides.error()));
  report::Books books{.account_names = std::move(*names),
                      .account_sides = sides_of(*account_sides),
                      .line_sides = sides_of(*line_sides),
                      .parts = {}};
  // Split parts are only read while the business side is on. Otherwise the map stays empty and
  // add_rows is told so through the same flag.
  if (on) {
    auto parts = from_store(db.all_sided_splits());
    if (!parts) return tl::unexpected(std::move(parts.error()));
    for (auto& [id, list] : *parts) {
      auto& out = books.parts[id];
      out.reserve(list.size());
      for (auto& p : list) {
        // A part without a side of its own stays empty and is not turned into Personal, so that
        // add_rows can tell the two cases apart.
        out.push_back(
            report::Part{.category = std::move(p.category),
                         .cents = p.cents.cents(),
                         .side = p.side ? std::optional(side_of(*p.side)) : std::nullopt});
      }
    }
  }
  // The filter holds only when the business side is on and a side was asked for; in other cases it
  // is empty. The setting is tested here because export_file passes on the side it read even while
  // the business side is off.
  const auto only = on && ask.side ? std::optional(side_of(*ask.side)) : std::nullopt;
  std::vector<report::Row> rows;
  // A reversed range, such as 2024-03-01 to 2024-02-01, gives an empty export and no error. Two
  // equal days export that single day.
  if (ask.from <= ask.to) {
    // Line by line as the store gives them (by day, then id), so that an export of every line
    // holds its rows and no copy of the lines.
    auto walked = from_store(
        fin_db::export_reads::each_line_between(db, ask.from, ask.to, [&](fin_db::ledger::Txn&& t) {
          // The walk hands over each transaction for good, so its texts can be moved into the row.
          // The other arguments outlive the walk, and rows grows with each call.
          report::add_rows(report::Line{.id = t.id,
                                        .account_id = t.account_id,
                                        .day = t.day,
                                        .cents = t.cents.cents(),
                                        .payee = std::move(t.payee),
                                        .memo = std::move(t.memo),
                                        .category = std::move(t.category)},
                           books, on, only, rows);
        }));
    // A walk that fails partway returns the error and drops the rows gathered so far, so a partial
    // export cannot pass for a full one.
    if (!walked) return tl::unexpected(std::move(walked.error()));
  }
  // The flag travels with the rows, so the CSV and workbook writers use the setting the rows were
  // built under and do not read it again.
  return ExportRows{std::move(rows), on};
}

Result<std::string> csv_of(const App& app, const Ask& ask) {
  auto got = rows_of(app, ask);
  if (!got) return tl::unexpected(std::move(got.error()));
  return report::csv(got->rows, got->business);
}

Result<std::string> xlsx_of(const App& app, const Ask& ask) {
  auto got = rows_of(app, ask);
  if (!got) return tl::unexpected(std::move(got.error()));
  // The rows are moved into the workbook and must not be used from got afterwards; the flag beside
  // them is not affected.
  auto bytes = report::workbook(std::move(got->rows), got->business);
  if (!bytes) return fail(std::move(bytes.error()));
  return std::move(*bytes);
}

using Content = Result<std::string> (*)(const App&, const Ask&);

// The format comes in as the content function, so the CSV and the workbook share the same steps.
// Callers must pass the extension that fits the function, as nothing here compares the two.
Result<std::filesystem::path> export_file(const App& app, const std::filesystem::path& folder,
                                          std::string_view from, std::string_view to,
                                          std::optional<std::string_view> side, Content content,
                                          std::string_view extension) {
  auto ask = read_ask(from, to, side);
  if (!ask) return tl::unexpected(std::move(ask.error()));
  // The whole content is built in memory before write_new is called, so an export that fails while
  // reading the books leaves no file behind.
  auto bytes = content(app, *ask);
  if (!bytes) return tl::unexpected(std::move(bytes.error()));
  // The file name gets a side only when the rows were filtered by it, under the same test as in
  // rows_of. A name with a side on an unfiltered export would mislead.
  const auto named = business::business_enabled(app) && ask->side
                         ? std::optional(side_of(*ask->side))
                         : std::nullopt;
  auto path =
      report::write_new(folder, report::file_name(ask->from, ask->to, named), extension, *bytes);
  if (!path) return fail(std::move(path.error()));
  return std::move(*path);
}

// Reads the days, and the side only while the business side is on, then runs `step` with them.
template <class T>
Result<T> on_content(const App& app, std::string_view from, std::string_view to,
                     std::optional<std::string_view> side,
                     Result<T> (*step)(const App&, const Ask&)) {
  // While the business side is off the side text is dropped before it is read, so even an unknown
  // side causes no error here.
  auto ask = read_ask(from, to, business::business_enabled(app) ? side : std::nullopt);
  if (!ask) return tl::unexpected(std::move(ask.error()));
  return step(app, *ask);
}

}  // namespace

Result<ExportRows> export_rows(const App& app, std::string_view from, std::string_view to,
                               std::optional<std::string_view> side) {
  // The template's result type follows from the step passed in: rows here, text or workbook bytes
  // in the two functions below.
  return on_content(app, from, to, side, &rows_of);
}

Result<std::string> side_transactions_csv(const App& app, std::string_view from,
                                          std::string_view to,
                                          std::optional<std::string_view> side) {
  return on_content(app, from, to, side, &csv_of);
}

Result<std::string> side_transactions_xlsx(const App& app, std::string_view from,
                                           std::string_view to,
                                           std::optional<std::string_view> side) {
  return on_content(app, from, to, side, &xlsx_of);
}

Result<std::filesystem::path> export_side_transactions(const App& app,
                                                       const std::filesystem::path& folder,
                                                       std::string_view from, std::string_view to,
                                                       std::optional<std::string_view> side) {
  return export_file(app, folder, from, to, side, &csv_of, "csv");
}

Result<std::filesystem::path> export_side_transactions_xlsx(const App& app,
                                                            const std::filesystem::path& folder,
                                                            std::string_view from,
                                                            std::string_view to,
                                                            std::optional<std::string_view> side) {
  return export_file(app, folder, from, to, side, &xlsx_of, "xlsx");
}

}  // namespace fin_app::exports
