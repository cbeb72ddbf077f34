// budget_commands.hpp: the commands of the budget, bills and subscriptions pages (the budget
// commands, the bills found among the documents, the cancel list and the recurring payments).
// Each holds the books' lock for its one operation and answers its result or message unchanged.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/bills.hpp"
#include "fin_app/budget.hpp"
#include "fin_app/budget_fill.hpp"
#include "fin_app/budget_groups.hpp"
#include "fin_app/budget_plan.hpp"
#include "fin_app/needs_wants.hpp"
#include "fin_app/recurring.hpp"

namespace marlow_desktop_lib {

// Tells the argument reader how to build one BudgetPick from JSON, which apply_budget_fill needs
// for its list of picks. The conversion function is a template argument, so the reader needs no
// code of its own. The specialisation has to be visible before the command table binds
// apply_budget_fill, which is why it stands in this header and not in the source file.
template <>
struct ArgReader<fin_app::budget_fill::BudgetPick>
    : RecordReader<fin_app::budget_fill::BudgetPick, &fin_ledger::budget_fill::pick_from_json> {};

// ---- Budgets (budget_commands.cpp) ----

Reply<std::vector<fin_app::budget::BudgetRow>> budget_status(Books& books, std::string day,
                                                             std::string grain,
                                                             std::optional<std::string> side);
// The command table in commands.cpp lists the JSON keys in the order of these parameters, here
// category, monthlyCents, side. Reordering or adding a parameter means changing that entry too.
Reply<void> set_budget(Books& books, std::string category, std::int64_t monthly_cents,
                       std::optional<std::string> side);
Reply<void> set_budget_rollover(Books& books, std::string category, bool on,
                                std::optional<std::string> side);
Reply<fin_app::budget_fill::Fill> budget_fill(Books& books, std::string day, std::uint32_t months,
                                              std::optional<std::string> side);
// picks comes by value, so the command owns the decoded list for as long as the library call runs.
Reply<void> apply_budget_fill(Books& books, std::vector<fin_app::budget_fill::BudgetPick> picks,
                              bool total, std::optional<std::string> side);
Reply<std::vector<fin_app::budget_groups::BudgetGroup>> budget_groups(
    Books& books, std::string day, std::optional<std::string> side);
// Both parameters are strings, so a swapped pair of keys in the command table would compile and
// exchange category and kind.
Reply<void> set_budget_kind(Books& books, std::string category, std::string kind);
Reply<fin_app::budget_plan::BudgetGrid> budget_grid(Books& books, std::string from,
                                                    std::string grain, std::uint64_t count,
                                                    std::optional<std::string> side);
// months is a list of texts and cents a single optional amount, so one call gives the same amount,
// or none, to all the listed months.
Reply<void> set_budget_months(Books& books, std::string category, std::vector<std::string> months,
                              std::optional<std::int64_t> cents, std::optional<std::string> side);
Reply<void> set_planned_income(Books& books, std::string category, std::int64_t monthly_cents,
                               std::optional<std::string> side);
Reply<fin_app::needs_wants::NeedsWants> needs_wants(Books& books, std::string day);
// An empty need is a value of its own, distinct from false.
Reply<void> set_category_need(Books& books, std::string category, std::optional<bool> need);

// ---- Bills, cancel marks and recurring payments (budget_commands.cpp) ----

Reply<fin_app::bills::BillReport> match_bills(Books& books);
Reply<std::uint64_t> rename_biller(Books& books, std::int64_t document_id, std::string name);
// The keys in the table are documentId and then txnId, matching this order.
Reply<void> link_bill(Books& books, std::int64_t document_id, std::int64_t txn_id);
Reply<void> unlink_bill(Books& books, std::int64_t document_id);
Reply<std::vector<std::string>> cancel_marks(Books& books);
// Answers a list of texts of the same type as cancel_marks, where the budget setters answer no
// value.
Reply<std::vector<std::string>> set_cancel_mark(Books& books, std::string payee, bool on);
Reply<std::vector<fin_app::recurring::Recurring>> recurring(Books& books, std::string from,
                                                            std::string to);

}  // namespace marlow_desktop_lib
