// business_commands.hpp: the commands of the business books: the business switch, Schedule C, the
// estimated payments, the quarterly estimate and the withholding check. Each takes the books' lock
// for its one operation, but the line list.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/est_payments.hpp"
#include "fin_ledger/schedule_c.hpp"
#include "fin_plan/quarterly.hpp"
#include "fin_plan/withholding.hpp"

namespace marlow_desktop_lib {

Reply<bool> business_enabled(Books& books);
Reply<void> set_business_enabled(Books& books, bool on);
Reply<fin_ledger::schedule_c::ScheduleC> schedule_c(Books& books, std::int32_t year);
// The 17 lines, no state.
Reply<std::vector<fin_core::json::OrderedJson>> schedule_c_lines();
Reply<void> set_schedule_c_line(Books& books, std::string category,
                                std::optional<std::string> line);
Reply<std::vector<fin_app::est_payments::EstPayment>> estimated_payments(Books& books,
                                                                         std::int32_t year);
Reply<fin_app::est_payments::EstPayment> add_estimated_payment(Books& books, std::int32_t year,
                                                               std::string day, std::int64_t cents,
                                                               std::string kind,
                                                               std::optional<std::int64_t> txn_id);
Reply<void> remove_estimated_payment(Books& books, std::int64_t id);
Reply<std::vector<fin_app::est_payments::FoundPayment>> found_estimated_payments(Books& books,
                                                                                 std::int32_t year);
// Today's tax year, from the books and the base household.
Reply<fin_plan::quarterly::QuarterlyEstimate> quarterly_estimate(Books& books);
// This year's withholding against the tax on the household's wages.
Reply<fin_plan::withholding::WithholdingCheck> withholding_check(Books& books);

}  // namespace marlow_desktop_lib
