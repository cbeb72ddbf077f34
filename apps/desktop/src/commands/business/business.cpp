// commands/business/business.cpp: the business books: the business switch, Schedule C, the
// estimated payments, the quarterly estimate and the withholding check. The reads run on readers
// of the last commit, beside the writer; each change holds the books' lock for its one operation.
// The Schedule C line list needs no books.
#include "fin_app/business/business.hpp"
#include "commands/registry.hpp"
#include "fin_app/app.hpp"
#include "fin_app/business/est_payments.hpp"
#include "fin_app/business/schedule_c.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_app/business/withholding.hpp"
#include "fin_ledger/schedule_c.hpp"

namespace marlow_desktop_lib::commands {

namespace {

// The 17 lines, no state.
std::vector<fin_core::json::OrderedJson> schedule_c_lines() {
  std::vector<fin_core::json::OrderedJson> out;
  for (const auto& line : fin_ledger::schedule_c::lines())
    out.push_back(fin_ledger::schedule_c::choice_json(line));
  return out;
}

}  // namespace

Table business() {
  using fin_app::App;
  namespace est = fin_app::est_payments;
  static constexpr Command kRows[] = {
      quick_read<&fin_app::business::business_enabled>("business_enabled"),
      quick<&fin_app::side_books::set_business_enabled>("set_business_enabled", "on"),
      quick_read<&fin_app::schedule_c::report>("schedule_c", "year"),
      quick<&schedule_c_lines>("schedule_c_lines"),
      quick<&fin_app::schedule_c::set_line>("set_schedule_c_line", "category", "line"),
      quick_read<&est::of_year>("estimated_payments", "year"),
      quick<&est::add>("add_estimated_payment", "year", "day", "cents", "kind", "txnId"),
      quick<&est::remove>("remove_estimated_payment", "id"),
      quick_read<&est::found>("found_estimated_payments", "year"),
      quick_read<&fin_app::schedule_c::quarterly_estimate>("quarterly_estimate"),
      quick_read<&fin_app::withholding::check>("withholding_check"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
