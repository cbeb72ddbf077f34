// fin_app/reports/recap.hpp: the weekly recap (last week's spending against the week before, the
// bills of the coming week, this month's budget pace and up to three saving moves), and the state
// of the Monday e-mail that points to it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::recap {

using fin_core::day::Day;

inline constexpr std::string_view kSeenSetting = "recap.seen";
inline constexpr std::string_view kNoticeSetting = "recap.notice";

struct Bill {
  std::string payee;
  std::int64_t cents = 0;  // positive
  std::string day;         // the next expected day
  bool operator==(const Bill&) const = default;
};

struct BudgetPace {
  std::int64_t spent_cents = 0;
  std::int64_t budget_cents = 0;
  std::int64_t month_gone_pct = 0;
  bool operator==(const BudgetPace&) const = default;
};

struct SavingMove {
  std::string kind;  // "fees", "price_rise", "debt_vs_cash", "employer_match"
  std::string text;
  std::int64_t yearly_cents = 0;
  std::string page;  // "Transactions", "Overview", "Retirement"
  bool operator==(const SavingMove&) const = default;
};

struct WeeklyRecap {
  std::string week_of;  // the Monday of the week before the current one
  std::int64_t spent_cents = 0;
  std::int64_t prior_week_cents = 0;
  std::vector<Bill> bills;
  std::optional<BudgetPace> budget;
  std::vector<SavingMove> moves;
  bool seen = false;
  bool operator==(const WeeklyRecap&) const = default;
};

fin_core::json::OrderedJson to_json(const Bill& bill);
fin_core::json::OrderedJson to_json(const BudgetPace& pace);
fin_core::json::OrderedJson to_json(const SavingMove& move);
// {"weekOf","spentCents","priorWeekCents","bills","budget","moves","seen"}.
fin_core::json::OrderedJson to_json(const WeeklyRecap& recap);

// 28 to 31.
unsigned days_in_month(Day d);
// "$1,234.56", "$50" for 5000: the amount without sign and without ".00".
std::string dollars(std::int64_t cents);
// The Monday of the week before the one holding `today`.
Day recap_week(Day today);

Result<WeeklyRecap> weekly_recap(const App& app);
// At most three, the largest yearly saving first.
Result<std::vector<SavingMove>> saving_moves(const App& app);
// The recurring payments and paychecks of the last 400 days.
Result<std::vector<recurring::Recurring>> recurring_all(const App& app);
// Stores the week text as passed; "not a date: {week}" when it does not read.
Result<void> mark_recap_seen(App& app, std::string_view week);

// The Monday e-mail.
struct RecapNotice {
  bool on = false;
  std::string email;
  std::optional<std::string> last_sent;  // the notice week last sent
  bool confirmed = false;
  bool operator==(const RecapNotice&) const = default;
};

// {"on","email","lastSent","confirmed"}.
fin_core::json::OrderedJson to_json(const RecapNotice& notice);
// Keys in any order; "on" and "email" required, unknown keys skipped, a repeated key refused.
tl::expected<RecapNotice, std::string> notice_from_text(std::string_view text);

// The stored notice; off when none is stored or it does not read.
Result<RecapNotice> recap_notice(const App& app);
// Turning on needs an address with "@", at most 200 bytes and no white space: "Enter the email
// address for the Monday notice.". The confirmation stays only for the same address turned on.
Result<RecapNotice> set_recap_notice(App& app, bool on, std::string_view email);
// The address and the notice week when a notice is due.
Result<std::optional<std::pair<std::string, std::string>>> recap_notice_due(const App& app);
Result<void> recap_notice_sent(App& app, std::string_view week);
Result<void> recap_notice_confirmed(App& app);

}  // namespace fin_app::recap
