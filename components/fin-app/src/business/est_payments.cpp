// est_payments.cpp: recording estimated payments and finding the bank lines that paid them.
#include "fin_app/business/est_payments.hpp"

#include <chrono>
#include <climits>

#include "fin_app/app.hpp"
#include "fin_app/books/close.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/lines.hpp"
#include "fin_plan/tax/calendar.hpp"
#include "stored_setting.hpp"

namespace fin_app::est_payments {

namespace ep = fin_ledger::est_payments;

namespace {

// Keeps the list of estimated tax payments in one setting and looks for bank lines that may have
// paid them. Reads go through stored_list, while add and remove load the list, change it in memory
// and write it back whole. A payment can be tied to a bank line, and recording it may also file
// that line under the estimated tax category.
Result<stored::Stored<std::vector<EstPayment>>> stored_list(const fin_db::Db& db) {
  return stored::read<std::vector<EstPayment>>(db, kSetting, &ep::read_list);
}

// Returns the store's own error type so that it can run inside the transaction in add; callers
// convert it for the app.
tl::expected<void, fin_db::DbError> save(fin_db::Db& db, const std::vector<EstPayment>& list) {
  return db.set_setting(kSetting, ep::write_list(list));
}

}  // namespace

Result<std::vector<EstPayment>> all(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, stored_list(app.db()));
  return std::move(stored.value);
}

Result<std::vector<EstPayment>> of_year(const App& app, std::int32_t year) {
  MARLOW_ASSIGN_OR_RETURN(auto list, all(app));
  return ep::of_year(list, year);
}

Result<Paid> paid_for_year(const App& app, std::int32_t year) {
  MARLOW_ASSIGN_OR_RETURN(auto list, all(app));
  return ep::paid_for_year(list, year);
}

// The input, the saved list, the line and the month are checked before the first write, so a
// refusal leaves the store as it was. The given `year` is stored apart from `day`, as a January
// payment may count for the year before.
Result<EstPayment> add(App& app, std::int32_t year, std::string_view day, std::int64_t cents,
                       std::string_view kind, std::optional<std::int64_t> txn_id) {
  auto payment = ep::check_new(day, cents, kind);
  if (!payment) return fail(std::move(payment.error()));
  MARLOW_ASSIGN_OR_RETURN(auto list, stored::replacing(stored_list(app.db()),
                                                       "saved estimated payments are unreadable"));
  bool file_line = false;
  if (txn_id) {
    // Keeps one bank line from being counted as two payments.
    if (ep::counts_line(list, *txn_id)) return fail("That payment is already counted.");
    MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), *txn_id)));
    // The line is refiled only if it isn't yet in a tax payment category and its month is open. In
    // a closed month the category stays as it is, but the payment is still recorded with its
    // `txn_id`.
    if (!line.category || !ep::is_tax_payment_category(*line.category)) {
      MARLOW_ASSIGN_OR_RETURN(auto closed, close::is_month_closed(app, line.day));
      file_line = !closed;
    }
  }
  // append changes `list` itself, and that changed list is what the transaction writes. If the
  // write fails, the change is lost with the local copy.
  const EstPayment added = ep::append(list, year, *payment, txn_id);
  // The line's new category and the list are kept together or not at all.
  auto written = app.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    if (file_line)
      if (auto set = fin_db::flags::set_txn_category(app.db(), *txn_id, ep::kEstimatedTax); !set)
        return set;
    return save(app.db(), list);
  });
  if (!written) return tl::unexpected(store_error(written.error()));
  return added;
}

// Takes out the list entry only. A bank line that add refiled keeps its category.
Result<void> remove(App& app, std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto list, stored::replacing(stored_list(app.db()),
                                                       "saved estimated payments are unreadable"));
  if (!ep::remove(list, id)) return fail("That payment isn't recorded.");
  return from_store(save(app.db(), list));
}

Result<std::vector<FoundPayment>> found(const App& app, std::int32_t year) {
  MARLOW_ASSIGN_OR_RETURN(auto list, all(app));
  // The window runs from the day after last year's January date to this year's.
  const auto before =
      year > INT32_MIN ? fin_plan::tax::calendar::due_dates(year - 1) : std::nullopt;
  // For INT32_MIN the year before can't be computed without overflow, so it counts as having no
  // dates and ends in the same error as a year the calendar doesn't know.
  const auto these = fin_plan::tax::calendar::due_dates(year);
  if (!before || !these) return fail("Choose a year.");
  // Index 3 is the January date, which falls in the following year. For 2025 the window therefore
  // runs from January 2025 to January 2026, and the added day keeps last year's final date out of
  // it.
  MARLOW_ASSIGN_OR_RETURN(auto lines,
                          from_store(fin_db::lines::txns_between(
                              app.db(), (*before)[3] + std::chrono::days(1), (*these)[3])));
  std::vector<ep::PaymentLine> rows;
  rows.reserve(lines.size());
  for (const auto& line : lines) {
    ep::PaymentLine row{line.id, line.day, line.payee, line.cents.cents(), std::nullopt};
    if (line.category) row.category = *line.category;
    rows.push_back(row);
  }
  return ep::found(rows, list);
}

}  // namespace fin_app::est_payments
