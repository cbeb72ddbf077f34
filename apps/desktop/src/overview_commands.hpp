// overview_commands.hpp: the commands of the Overview, the weekly recap with its Monday e-mail,
// and the net worth page. Each holds the books' lock for its one operation, but the Monday
// e-mail's switch, which talks to the notice service between its store calls.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/balance.hpp"
#include "fin_app/dashboard.hpp"
#include "fin_app/history.hpp"
#include "fin_app/net_worth.hpp"
#include "fin_app/recap.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::dashboard::DashboardLayout>
    : RecordReader<fin_app::dashboard::DashboardLayout, &fin_app::dashboard::layout_from_json> {};

Reply<fin_app::recap::WeeklyRecap> weekly_recap(Books& books);
Reply<void> mark_recap_seen(Books& books, std::string week_of);
Reply<fin_app::dashboard::SpendingPace> spending_pace(Books& books, std::string today);
Reply<fin_app::dashboard::DashboardLayout> dashboard_layout(Books& books);
Reply<fin_app::dashboard::DashboardLayout> save_dashboard_layout(
    Books& books, fin_app::dashboard::DashboardLayout layout);
Reply<std::vector<fin_app::history::NetWorthPoint>> net_worth_history(Books& books,
                                                                      std::uint32_t months);
Reply<fin_app::net_worth::NetWorthSeries> net_worth_series(Books& books, std::string grain,
                                                           std::uint32_t periods,
                                                           std::optional<std::string> owner,
                                                           std::optional<std::string> side);
Reply<fin_app::balance::BalanceSheet> balance_sheet(Books& books);
Reply<fin_app::recap::RecapNotice> recap_notice(Books& books);
// On the worker pool: it asks the notice service.
Reply<fin_app::recap::RecapNotice> set_recap_notice(Books& books, bool on, std::string email);

}  // namespace marlow_desktop_lib
