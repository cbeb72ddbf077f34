// overview_commands.cpp: each command makes one call into the application under its lock.
#include "overview_commands.hpp"

#include "recap_notice.hpp"

namespace marlow_desktop_lib {

// Passes each command to its application function and turns the outcome into a Reply.
// `*books.lock()` is a temporary, so the lock is held to the end of the whole return expression,
// the conversion by reply() included. The two recap notice commands differ: they hand `books`
// itself to monday_notice.
Reply<fin_app::recap::WeeklyRecap> weekly_recap(Books& books) {
  return reply(fin_app::recap::weekly_recap(*books.lock()));
}

Reply<void> mark_recap_seen(Books& books, std::string week_of) {
  return reply(fin_app::recap::mark_recap_seen(*books.lock(), week_of));
}

Reply<fin_app::dashboard::SpendingPace> spending_pace(Books& books, std::string today) {
  // The day comes from the caller, and no clock is read here. The view points into `today`, which
  // outlives the call.
  return reply(fin_app::dashboard::spending_pace(*books.lock(), std::string_view(today)));
}

Reply<fin_app::dashboard::DashboardLayout> dashboard_layout(Books& books) {
  return reply(fin_app::dashboard::dashboard_layout(*books.lock()));
}

Reply<fin_app::dashboard::DashboardLayout> save_dashboard_layout(
    Books& books, fin_app::dashboard::DashboardLayout layout) {
  return reply(fin_app::dashboard::save_dashboard_layout(*books.lock(), layout));
}

Reply<std::vector<fin_app::history::NetWorthPoint>> net_worth_history(Books& books,
                                                                      std::uint32_t months) {
  return reply(fin_app::history::net_worth_history(*books.lock(), months));
}

Reply<fin_app::net_worth::NetWorthSeries> net_worth_series(Books& books, std::string grain,
                                                           std::uint32_t periods,
                                                           std::optional<std::string> owner,
                                                           std::optional<std::string> side) {
  // The views point into this function's own `owner` and `side`, which live through the call. An
  // absent one stays nullopt, while an empty text is passed on as present but empty.
  return reply(fin_app::net_worth::net_worth_series(
      *books.lock(), grain, periods, owner ? std::optional<std::string_view>(*owner) : std::nullopt,
      side ? std::optional<std::string_view>(*side) : std::nullopt));
}

Reply<fin_app::balance::BalanceSheet> balance_sheet(Books& books) {
  return reply(fin_app::balance::balance_sheet(*books.lock()));
}

Reply<fin_app::recap::RecapNotice> recap_notice(Books& books) {
  // No lock is taken here; the callee gets `books` and not a locked application.
  return monday_notice::recap_notice(books);
}

Reply<fin_app::recap::RecapNotice> set_recap_notice(Books& books, bool on, std::string email) {
  // A lock taken in this line would last until the notice service had answered, holding up the
  // other commands.
  return monday_notice::set_recap_notice(books, monday_notice::system_service(), on, email);
}

}  // namespace marlow_desktop_lib
