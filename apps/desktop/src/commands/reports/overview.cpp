// commands/reports/overview.cpp: the Overview's layout and spending pace, the weekly recap with its
// Monday e-mail, and net worth over time with the balance sheet. The reads run on readers of the
// last commit, beside the writer; each change holds the books' lock for its one operation, but the
// Monday e-mail's switch, which asks the notice service between its store calls on the worker
// pool.
#include "commands/registry.hpp"
#include "fin_app/books/history.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_app/reports/dashboard.hpp"
#include "fin_app/reports/net_worth.hpp"
#include "fin_app/reports/recap.hpp"
#include "recap_notice.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::dashboard::DashboardLayout>
    : RecordReader<fin_app::dashboard::DashboardLayout, &fin_app::dashboard::layout_from_json> {};

namespace commands {

namespace {

Reply<fin_app::recap::RecapNotice> set_recap_notice(Books& books, bool on, std::string_view email) {
  return monday_notice::set_recap_notice(books, monday_notice::system_service(), on, email);
}

}  // namespace

Table overview() {
  namespace recap = fin_app::recap;
  namespace dashboard = fin_app::dashboard;
  static constexpr Command kRows[] = {
      kept_read<&recap::weekly_recap>("weekly_recap"),
      quick<&recap::mark_recap_seen>("mark_recap_seen", "weekOf"),
      kept_read<&dashboard::spending_pace>("spending_pace", "today"),
      quick_read<&dashboard::dashboard_layout>("dashboard_layout"),
      quick<&dashboard::save_dashboard_layout>("save_dashboard_layout", "layout"),
      kept_read<&fin_app::history::net_worth_history>("net_worth_history", "months"),
      quick_read<&fin_app::net_worth::net_worth_series>("net_worth_series", "grain", "periods",
                                                        "owner", "side"),
      kept_read<&fin_app::balance::balance_sheet>("balance_sheet"),
      quick<&monday_notice::recap_notice>("recap_notice"),
      blocking<&set_recap_notice>("set_recap_notice", "on", "email"),
  };
  return kRows;
}

}  // namespace commands

}  // namespace marlow_desktop_lib
