// commands/goals/goals.cpp: savings goals, the portfolio's yearly returns and the investment
// checkup, the debts and their payoff plan, the savings split and the student loans. The reads run
// on readers; each change holds the books' lock for its one operation.
#include "fin_app/goals/goals.hpp"
#include "commands/registry.hpp"
#include "fin_app/books/add_accounts.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/goals/investments.hpp"
#include "fin_app/goals/returns.hpp"
#include "fin_app/goals/student_loan_view.hpp"
#include "fin_app/planning/allocate.hpp"
#include "fin_plan/investments.hpp"

namespace marlow_desktop_lib {

// Connects the page's goal, debt and investment commands to the app's operations. A command's JSON
// arguments go through the ArgReader specialization of their type, which gives either a record or
// the text of what was wrong, and the table's row names the operation that takes the record. The
// specializations have to come before the table, since C++ wants an explicit specialization
// declared ahead of the first use that would instantiate the template.
template <>
struct ArgReader<fin_app::goals::Goal>
    : RecordReader<fin_app::goals::Goal, &fin_app::goals::goal_from_json> {};
template <>
struct ArgReader<fin_app::returns::PortfolioYear>
    : RecordReader<fin_app::returns::PortfolioYear, &fin_app::returns::year_from_json> {};
template <>
struct ArgReader<fin_plan::investments::Risk>
    : RecordReader<fin_plan::investments::Risk, &fin_plan::investments::risk_from_json> {};
template <>
struct ArgReader<fin_plan::investments::Holding>
    : RecordReader<fin_plan::investments::Holding, &fin_plan::investments::holding_from_json> {};

namespace commands {

namespace {

// new_debt_from_json fails with an error object, while an ArgRead fails with plain text, so the
// error is turned into its text here.
ArgRead<fin_app::add_accounts::NewDebt> read_new_debt(const fin_core::json::Json& value) {
  auto debt = fin_app::add_accounts::new_debt_from_json(value);
  if (!debt) return tl::unexpected(debt.error().text());
  // What the result holds is not a local variable of its own, so without the move the record would
  // be copied.
  return std::move(*debt);
}

}  // namespace

}  // namespace commands

// A specialization can't be declared inside the nested commands namespace, so that namespace is
// closed before this one and opened again after it.
template <>
struct ArgReader<fin_app::add_accounts::NewDebt>
    : RecordReader<fin_app::add_accounts::NewDebt, &commands::read_new_debt> {};

namespace commands {

Table goals() {
  namespace goals = fin_app::goals;
  namespace returns = fin_app::returns;
  namespace debts = fin_app::debts;
  namespace loans = fin_app::student_loans;
  // Static because index() in list.cpp keeps pointers to the rows of each table; an array on the
  // stack would leave them dangling.
  static constexpr Command kRows[] = {
      quick_read<&goals::goals>("goals"),
      quick<&goals::set_goal>("set_goal", "goal"),
      quick<&goals::remove_goal>("remove_goal", "name"),
      quick_read<&returns::yearly_returns>("yearly_returns"),
      quick<&returns::set_portfolio_year>("set_portfolio_year", "year"),
      quick<&returns::remove_portfolio_year>("remove_portfolio_year", "year"),
      quick_read<&debts::debt_plan>("debt_plan", "extraCents"),
      quick<&debts::set_debt_terms>("set_debt_terms", "name", "aprBp", "minCents"),
      quick<&debts::add_debt>("add_debt", "debt"),
      quick_read<&fin_app::allocate::suggest_allocation>("suggest_allocation",
                                                         "yearlySavingsCents"),
      quick_read<&loans::student_loans_view>("student_loans_view"),
      quick_read<&loans::student_loan_candidates>("student_loan_candidates"),
      quick_read<&fin_app::investments::holdings>("holdings"),
      quick<&fin_app::investments::save_holdings>("save_holdings", "holdings"),
      quick_read<&fin_app::investments::parse_holdings>("parse_holdings", "text"),
      quick<&fin_app::investments::add_holding>("add_holding", "name", "kind", "valueCents"),
      quick_read<&returns::investment_checkup>("investment_checkup", "risk"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
