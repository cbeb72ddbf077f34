// budget_commands.cpp: see budget_commands.hpp.
#include "budget_commands.hpp"

namespace marlow_desktop_lib {

namespace {

// The answer of a change whose new budgets the page reads back with `budget_status`.
Reply<void> dropped(fin_app::Result<fin_app::budget::Budgets> result) {
  // The error becomes its text here, because a Reply carries a message for the page and not the
  // library's error value. The text is made while result still holds the error, so nothing refers
  // to it after the return.
  if (!result) return tl::unexpected(result.error().text());
  // An empty initialiser makes a successful Reply with no value; the Budgets inside result are
  // discarded with it.
  return {};
}

}  // namespace

Reply<std::vector<fin_app::budget::BudgetRow>> budget_status(Books& books, std::string day,
                                                             std::string grain,
                                                             std::optional<std::string> side) {
  // The guard made by books.lock() is an unnamed temporary that lives to the end of the whole
  // return expression, so reply has converted the result before the lock is released. Keeping just
  // a reference to *books.lock() and using it in a later statement would touch the books after the
  // unlock. The other commands here rely on the same rule.
  return reply(fin_app::budget::side_budget_status(*books.lock(), day, grain, view_of(side)));
}

Reply<void> set_budget(Books& books, std::string category, std::int64_t monthly_cents,
                       std::optional<std::string> side) {
  // The library hands back whole Budgets after the change, and dropped reduces them to success or
  // a message. The amount is not range-checked on this side, so a refusal has to come from the
  // library as an error.
  return dropped(
      fin_app::budget::set_side_budget(*books.lock(), category, monthly_cents, view_of(side)));
}

Reply<void> set_budget_rollover(Books& books, std::string category, bool on,
                                std::optional<std::string> side) {
  return dropped(fin_app::budget::set_side_rollover(*books.lock(), category, on, view_of(side)));
}

Reply<fin_app::budget_fill::Fill> budget_fill(Books& books, std::string day, std::uint32_t months,
                                              std::optional<std::string> side) {
  // The full qualification is needed: inside this namespace a bare budget_fill names this command
  // itself and not the library function.
  return reply(fin_app::budget_fill::budget_fill(*books.lock(), day, months, view_of(side)));
}

Reply<void> apply_budget_fill(Books& books, std::vector<fin_app::budget_fill::BudgetPick> picks,
                              bool total, std::optional<std::string> side) {
  return dropped(
      fin_app::budget_fill::apply_budget_fill(*books.lock(), picks, total, view_of(side)));
}

Reply<std::vector<fin_app::budget_groups::BudgetGroup>> budget_groups(
    Books& books, std::string day, std::optional<std::string> side) {
  return reply(fin_app::budget_groups::budget_groups(*books.lock(), day, view_of(side)));
}

Reply<void> set_budget_kind(Books& books, std::string category, std::string kind) {
  // This goes through reply, since dropped accepts only a Result holding Budgets. No side is
  // passed, unlike in the budget setters above.
  return reply(fin_app::budget_groups::set_budget_kind(*books.lock(), category, kind));
}

Reply<fin_app::budget_plan::BudgetGrid> budget_grid(Books& books, std::string from,
                                                    std::string grain, std::uint64_t count,
                                                    std::optional<std::string> side) {
  return reply(fin_app::budget_plan::budget_grid(*books.lock(), from, grain, count, view_of(side)));
}

Reply<void> set_budget_months(Books& books, std::string category, std::vector<std::string> months,
                              std::optional<std::int64_t> cents, std::optional<std::string> side) {
  // An empty cents is passed on as empty and not turned into 0, so the library can tell no amount
  // from an amount of zero.
  return reply(fin_app::budget_plan::set_budget_months(*books.lock(), category, months, cents,
                                                       view_of(side)));
}

Reply<void> set_planned_income(Books& books, std::string category, std::int64_t monthly_cents,
                               std::optional<std::string> side) {
  return reply(fin_app::budget_plan::set_planned_income(*books.lock(), category, monthly_cents,
                                                        view_of(side)));
}

Reply<fin_app::needs_wants::NeedsWants> needs_wants(Books& books, std::string day) {
  return reply(fin_app::needs_wants::needs_wants(*books.lock(), day));
}

Reply<void> set_category_need(Books& books, std::string category, std::optional<bool> need) {
  // need has three states, true, false and empty, and all three reach the library unchanged.
  return reply(fin_app::needs_wants::set_category_need(*books.lock(), category, need));
}

Reply<fin_app::bills::BillReport> match_bills(Books& books) {
  return reply(fin_app::bills::match_bills(*books.lock()));
}

Reply<std::uint64_t> rename_biller(Books& books, std::int64_t document_id, std::string name) {
  return reply(fin_app::bills::rename_biller(*books.lock(), document_id, name));
}

Reply<void> link_bill(Books& books, std::int64_t document_id, std::int64_t txn_id) {
  // Both ids are plain 64-bit integers, so swapping them would still compile; the document comes
  // first, then the transaction.
  return reply(fin_app::bills::link_bill(*books.lock(), document_id, txn_id));
}

Reply<void> unlink_bill(Books& books, std::int64_t document_id) {
  return reply(fin_app::bills::unlink_bill(*books.lock(), document_id));
}

Reply<std::vector<std::string>> cancel_marks(Books& books) {
  return reply(fin_app::recurring::cancel_marks(*books.lock()));
}

Reply<std::vector<std::string>> set_cancel_mark(Books& books, std::string payee, bool on) {
  return reply(fin_app::recurring::set_cancel_mark(*books.lock(), payee, on));
}

Reply<std::vector<fin_app::recurring::Recurring>> recurring(Books& books, std::string from,
                                                            std::string to) {
  // The two day texts go on in the order from, to, without being parsed or compared here.
  return reply(fin_app::recurring::recurring(*books.lock(), from, to));
}

}  // namespace marlow_desktop_lib
