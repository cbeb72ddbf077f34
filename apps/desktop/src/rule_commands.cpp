// rule_commands.cpp: the commands of smart rules, month close and the cash forecast.
#include "commands.hpp"

namespace marlow_desktop_lib {

using fin_app::close::CloseReport;
using fin_app::smart_rules::SmartRuleRow;
using fin_ledger::smart_rules::SmartRule;

// Answers the rule, month close and forecast commands by locking the books, making one call on
// them and converting the result into a reply. The lock is a temporary in the return statement, so
// it covers the whole call and is gone when the caller gets the answer. Arguments are passed on as
// received, so a refused id or month shows up as the error of that call.
Reply<std::vector<SmartRuleRow>> smart_rules(Books& books) {
  return reply(books.lock()->smart_rules());
}

Reply<SmartRuleRow> save_smart_rule(Books& books, SmartRule rule) {
  return reply(books.lock()->save_smart_rule(std::move(rule)));
}

Reply<void> delete_smart_rule(Books& books, std::int64_t id) {
  return reply(books.lock()->delete_smart_rule(id));
}

Reply<void> move_smart_rule(Books& books, std::int64_t id, bool up) {
  return reply(books.lock()->move_smart_rule(id, up));
}

Reply<fin_app::smart_rules::RulePreview> preview_smart_rule(Books& books, SmartRule rule) {
  return reply(books.lock()->preview_smart_rule(rule));
}

Reply<std::uint64_t> apply_smart_rule(Books& books, std::int64_t id) {
  return reply(books.lock()->apply_smart_rule(id));
}

// Checking, closing and reopening all answer with a `CloseReport`, so a caller can treat the three
// replies alike.
Reply<CloseReport> month_close_check(Books& books, std::string month) {
  return reply(books.lock()->month_close_check(month));
}

Reply<CloseReport> close_month(Books& books, std::string month) {
  return reply(books.lock()->close_month(month));
}

Reply<CloseReport> reopen_month(Books& books, std::string month) {
  return reply(books.lock()->reopen_month(month));
}

Reply<fin_app::forecast::Forecast> forecast(Books& books, std::uint32_t months) {
  return reply(books.lock()->forecast(months));
}

}  // namespace marlow_desktop_lib
