// business_commands.cpp: the commands of the business books.
#include "business_commands.hpp"

#include "fin_app/app.hpp"
#include "fin_app/schedule_c.hpp"
#include "fin_app/withholding.hpp"

namespace marlow_desktop_lib {

Reply<bool> business_enabled(Books& books) {
  // The value is returned without reply and becomes a successful answer directly. The lock ends
  // with this statement, so a later command may find the switch changed.
  return books.lock()->business_enabled();
}

Reply<void> set_business_enabled(Books& books, bool on) {
  return reply(books.lock()->set_business_enabled(on));
}

Reply<fin_ledger::schedule_c::ScheduleC> schedule_c(Books& books, std::int32_t year) {
  // The report is built and converted under one lock, so no other holder of the lock can change
  // the books halfway through it.
  return reply(fin_app::schedule_c::report(*books.lock(), year));
}

Reply<std::vector<fin_core::json::OrderedJson>> schedule_c_lines() {
  std::vector<fin_core::json::OrderedJson> out;
  // Keeps the order of the ledger's own list, so the page receives the lines as the ledger
  // arranges them. Each line is turned into JSON here, and no Books parameter is needed.
  for (const auto& line : fin_ledger::schedule_c::lines())
    out.push_back(fin_ledger::schedule_c::choice_json(line));
  return out;
}

Reply<void> set_schedule_c_line(Books& books, std::string category,
                                std::optional<std::string> line) {
  // An empty line is passed on as empty, not as an empty text.
  return reply(fin_app::schedule_c::set_line(*books.lock(), category, view_of(line)));
}

Reply<std::vector<fin_app::est_payments::EstPayment>> estimated_payments(Books& books,
                                                                         std::int32_t year) {
  return reply(fin_app::est_payments::of_year(*books.lock(), year));
}

Reply<fin_app::est_payments::EstPayment> add_estimated_payment(Books& books, std::int32_t year,
                                                               std::string day, std::int64_t cents,
                                                               std::string kind,
                                                               std::optional<std::int64_t> txn_id) {
  // year and day travel as separate arguments; neither is derived from the other or compared with
  // it here.
  return reply(fin_app::est_payments::add(*books.lock(), year, day, cents, kind, txn_id));
}

Reply<void> remove_estimated_payment(Books& books, std::int64_t id) {
  return reply(fin_app::est_payments::remove(*books.lock(), id));
}

Reply<std::vector<fin_app::est_payments::FoundPayment>> found_estimated_payments(
    Books& books, std::int32_t year) {
  return reply(fin_app::est_payments::found(*books.lock(), year));
}
Reply<fin_plan::quarterly::QuarterlyEstimate> quarterly_estimate(Books& books) {
  // The calculation is reached through the Schedule C module of fin_app, while its result type
  // belongs to fin_plan.
  return reply(fin_app::schedule_c::quarterly_estimate(*books.lock()));
}

Reply<fin_plan::withholding::WithholdingCheck> withholding_check(Books& books) {
  return reply(fin_app::withholding::check(*books.lock()));
}

}  // namespace marlow_desktop_lib
