// recap.cpp: the weekly recap with its saving moves, and the Monday notice's state.
#include "fin_app/reports/recap.hpp"
#include "fin_app/business/side_books.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_app/days.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/summary_reads.hpp"
#include "reports/recap_moves.hpp"
#include "wide_sum.hpp"

namespace fin_app::recap {

using fin_core::json::OrderedJson;
namespace day = fin_core::day;
using std::chrono::days;

// Builds a summary of the last full week: its spending beside the week before, the bills of the
// next seven days, the budget's pace and the best saving moves. One read of the recent past feeds
// both the bills and the moves, which are gathered from several sources, ranked by yearly gain and
// cut to three. The state of the Monday notice is kept as JSON in a setting. Sending works in two
// steps: the caller asks whether a notice is due, then reports the same week back once it is sent.
// The Monday that names a week links the recap, its seen mark and the notice.
OrderedJson to_json(const Bill& bill) {
  OrderedJson out = OrderedJson::object();
  out["payee"] = bill.payee;
  out["cents"] = bill.cents;
  out["day"] = bill.day;
  return out;
}

OrderedJson to_json(const BudgetPace& pace) {
  OrderedJson out = OrderedJson::object();
  out["spentCents"] = pace.spent_cents;
  out["budgetCents"] = pace.budget_cents;
  out["monthGonePct"] = pace.month_gone_pct;
  return out;
}

OrderedJson to_json(const SavingMove& move) {
  OrderedJson out = OrderedJson::object();
  out["kind"] = move.kind;
  out["text"] = move.text;
  out["yearlyCents"] = move.yearly_cents;
  out["page"] = move.page;
  return out;
}

OrderedJson to_json(const WeeklyRecap& recap) {
  OrderedJson out = OrderedJson::object();
  out["weekOf"] = recap.week_of;
  out["spentCents"] = recap.spent_cents;
  out["priorWeekCents"] = recap.prior_week_cents;
  OrderedJson bills = OrderedJson::array();
  for (const auto& b : recap.bills) bills.push_back(to_json(b));
  out["bills"] = std::move(bills);
  // Without a budget the key is still written, with an empty JSON value.
  out["budget"] = recap.budget ? to_json(*recap.budget) : OrderedJson();
  OrderedJson moves = OrderedJson::array();
  for (const auto& m : recap.moves) moves.push_back(to_json(m));
  out["moves"] = std::move(moves);
  out["seen"] = recap.seen;
  return out;
}

// Takes the day number of the month's last day, so leap years need no case of their own: February
// 2024 gives 29.
unsigned days_in_month(Day d) {
  return day::day_of(day::month_end(d));
}

// Gives the size without the sign. The amount is widened before it is negated, because the lowest
// 64-bit value cannot be negated in 64 bits.
std::string dollars(std::int64_t cents) {
  const std::int64_t size =
      fin_core::money::held(cents < 0 ? -static_cast<__int128>(cents) : cents);
  std::string text = fin_core::money::Money(size).to_string();
  // Whole amounts lose their ".00", while a text ending in ".50" stays as it is.
  if (text.size() > 3 && text.compare(text.size() - 3, 3, ".00") == 0) text.resize(text.size() - 3);
  return text;
}

// Gives the Monday of the last finished week. On a Wednesday that is 2 + 7 = 9 days back; on a
// Monday it is 7, since the new week has only begun.
Day recap_week(Day today) {
  return today - days(day::days_since_monday(today)) - days(7);
}

namespace {

// The money that left in the week starting on Monday `m`, net of refunds.
Result<std::int64_t> week_spending(const App& app, Day m) {
  // Monday plus six days ends on Sunday. All returned rows are added up, so the result does not
  // depend on how many the week comes in.
  MARLOW_ASSIGN_OR_RETURN(
      auto rows, side_books::side_cash_flow(app, m, m + days(6), Grain::Week, std::nullopt));
  __int128 sum = 0;
  for (const auto& r : rows) sum += r.spending_cents;
  return wide_sum::narrow(sum);
}

std::vector<Bill> coming_bills(const std::vector<recurring::Recurring>& found, Day today) {
  std::vector<Bill> bills;
  for (const auto& r : found) {
    // Keeps only money going out that is expected from today up to, but not including, the same
    // weekday next week: on the 10th, the 10th to the 16th.
    if (r.typical >= 0 || r.next_expected < today || r.next_expected >= today + days(7)) continue;
    bills.push_back(Bill{r.payee, fin_core::money::held(-static_cast<__int128>(r.typical)),
                         day::format_day(r.next_expected)});
  }
  // The days are compared as text, so the order rests on format_day giving text that sorts by
  // date. Bills of one day keep the order they were found in.
  std::stable_sort(bills.begin(), bills.end(),
                   [](const Bill& a, const Bill& b) { return a.day < b.day; });
  // Cut after the sort, so the five soonest bills remain.
  if (bills.size() > 5) bills.resize(5);
  return bills;
}

Result<std::optional<BudgetPace>> budget_pace(const App& app, Day today) {
  MARLOW_ASSIGN_OR_RETURN(auto rows,
                          budget::side_budget_status(app, today, Grain::Month, std::nullopt));
  for (const auto& row : rows) {
    // Only the row named "Total" is used; without one there is no pace, which is not an error.
    if (row.category != "Total") continue;
    // Whole percent, rounded down, with today counted as gone: the 10th of a 30-day month gives
    // 1000 / 30 = 33, and the last day gives 100.
    return BudgetPace{row.spent, row.budget,
                      static_cast<std::int64_t>(day::day_of(today) * 100 / days_in_month(today))};
  }
  return std::optional<BudgetPace>();
}

// The debt payoff plan's debts with their saved terms.
Result<std::vector<moves::Debt>> debts_with_terms(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto plan, debts::debt_plan(app, 0));
  std::vector<moves::Debt> out;
  out.reserve(plan.debts.size());
  for (const auto& row : plan.debts)
    out.push_back(moves::Debt{row.name, row.balance_cents, row.apr_bp, row.has_terms});
  return out;
}

}  // namespace

Result<std::vector<recurring::Recurring>> recurring_all(const App& app) {
  const Day today = app.today();
  return recurring::recurring(app, day::format_day(today - days(400)), day::format_day(today));
}

namespace {

// What the moves read of the last 400 days: the repeating payments (kept by the store between
// reads), the money out of their payees, which the price rises look at, and every line of the
// last 90 days, which the fees look at.
struct Window {
  std::vector<recurring::Recurring> repeating;
  std::vector<fin_db::ledger::Txn> charges;
  std::vector<fin_db::ledger::Txn> recent;  // by day then id
};

Result<Window> read_window(const App& app) {
  const Day today = app.today();
  Window w;
  MARLOW_ASSIGN_OR_RETURN(w.repeating, recurring_all(app));
  // The transparent comparison lets the payee views below be looked up without building a string
  // for each amount.
  std::set<std::string, std::less<>> payees;
  for (const auto& r : w.repeating) payees.insert(r.payee);
  // Needs the payees from the step above. Amounts are streamed and only those going out to a
  // repeating payee are kept, so other lines take no memory.
  MARLOW_TRY(from_store(fin_db::summary_reads::each_amount(
      app.db(), today - days(400), today,
      [&](std::int64_t account_id, Day on, std::string_view payee, std::int64_t cents) {
        if (cents < 0 && payees.contains(payee))
          w.charges.push_back(
              {0, account_id, on, fin_core::money::Money(cents), std::string(payee), {}, {}, {}});
      })));
  MARLOW_ASSIGN_OR_RETURN(
      w.recent, from_store(fin_db::lines::txns_between(app.db(), today - days(90), today)));
  return w;
}

// The moves, from the lines and recurring payments of the last 400 days.
Result<std::vector<SavingMove>> moves_with(const App& app, const Window& window) {
  const Day today = app.today();
  std::vector<SavingMove> found;
  // Tells apart a failed move, whose error is passed on, and a move that does not apply, which is
  // simply left out.
  const auto add = [&](Result<std::optional<SavingMove>> move) -> Result<void> {
    if (!move) return tl::unexpected(move.error());
    if (*move) found.push_back(std::move(**move));
    return {};
  };

  // Every line of each window, however busy the books.
  MARLOW_TRY(add(moves::fees(window.recent)));

  MARLOW_ASSIGN_OR_RETURN(auto rises, moves::price_rises(window.charges, window.repeating));
  found.insert(found.end(), rises.begin(), rises.end());

  MARLOW_ASSIGN_OR_RETURN(auto accounts, accounts::list(app));
  // Only positive balances count, so an overdrawn account does not reduce the cash found in the
  // others.
  __int128 idle = 0;
  for (const auto& a : accounts)
    if ((a.kind == "savings" || a.kind == "checking") && a.balance_cents > 0)
      idle += a.balance_cents;
  MARLOW_ASSIGN_OR_RETURN(auto months, side_books::side_cash_flow(app, today - days(30), today,
                                                                  Grain::Month, std::nullopt));
  __int128 spending = 0;
  for (const auto& m : months) spending += m.spending_cents;
  // Cash equal to the last thirty days' spending is held back. With 900000 idle and 350000 spent,
  // 550000 is weighed against the debts. With nothing left over, the debt plan is not read at all.
  if (idle - spending > 0) {
    MARLOW_ASSIGN_OR_RETURN(auto extra, wide_sum::narrow(idle - spending));
    MARLOW_ASSIGN_OR_RETURN(auto debts, debts_with_terms(app));
    MARLOW_TRY(add(moves::debt_against_cash(extra, debts)));
  }

  // Without a household this step is skipped. A stream counts only if there is a match to gain and
  // nothing is contributed yet.
  if (auto household = household::peek(app)) {
    for (const auto& s : household->streams)
      if (s.employerMatchCents > 0 && s.contributionCents == 0)
        found.push_back(moves::employer_match(s.label, s.employerMatchCents));
  }

  // Highest yearly gain first. Equal gains keep the order of the steps above: fees, price rises,
  // debt, employer match.
  std::stable_sort(found.begin(), found.end(), [](const SavingMove& a, const SavingMove& b) {
    return a.yearly_cents > b.yearly_cents;
  });
  // The cut must follow the sort, or a larger move found late would be lost.
  if (found.size() > 3) found.resize(3);
  return found;
}

}  // namespace

// Reads its own window; weekly_recap calls moves_with directly to avoid a second read.
Result<std::vector<SavingMove>> saving_moves(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto window, read_window(app));
  return moves_with(app, window);
}

Result<WeeklyRecap> weekly_recap(const App& app) {
  const Day today = app.today();
  WeeklyRecap recap;
  const Day week = recap_week(today);
  recap.week_of = day::format_day(week);
  MARLOW_ASSIGN_OR_RETURN(auto spent, week_spending(app, week));
  recap.spent_cents = spent;
  // The week before starts seven days earlier and ends the day before `week`, so the two sums
  // share no day.
  MARLOW_ASSIGN_OR_RETURN(auto prior, week_spending(app, week - days(7)));
  recap.prior_week_cents = prior;
  MARLOW_ASSIGN_OR_RETURN(const auto window, read_window(app));  // the bills and moves share it
  recap.bills = coming_bills(window.repeating, today);
  MARLOW_ASSIGN_OR_RETURN(auto pace, budget_pace(app, today));
  recap.budget = pace;
  MARLOW_ASSIGN_OR_RETURN(auto seen, from_store(app.db().get_setting(kSeenSetting)));
  // The setting holds the week last marked, so a new week makes the recap unseen again without any
  // reset.
  recap.seen = seen && *seen == recap.week_of;
  MARLOW_ASSIGN_OR_RETURN(auto found, moves_with(app, window));
  recap.moves = std::move(found);
  return recap;
}

Result<void> mark_recap_seen(App& app, std::string_view week) {
  // The parsed day is used only as a check; the text itself is stored. It must equal `week_of` as
  // written for the recap to count as seen.
  MARLOW_TRY(parse_day(week));
  return from_store(app.db().set_setting(kSeenSetting, week));
}

// ---- The Monday notice ----

OrderedJson to_json(const RecapNotice& notice) {
  OrderedJson out = OrderedJson::object();
  out["on"] = notice.on;
  out["email"] = notice.email;
  out["lastSent"] = notice.last_sent ? OrderedJson(*notice.last_sent) : OrderedJson();
  out["confirmed"] = notice.confirmed;
  return out;
}

// Reads back what to_json writes. An absent "confirmed" counts as false, while text that does not
// parse or is not an object gives an error.
tl::expected<RecapNotice, std::string> notice_from_text(std::string_view text) {
  MARLOW_ASSIGN_OR_RETURN(auto value, fin_core::json::parse(text));
  if (!value.is_object())
    return tl::unexpected(fin_core::json::invalid_type(value, "struct RecapNotice"));
  MARLOW_ASSIGN_OR_RETURN(
      auto r, fin_core::json::Record::from(value, {"on", "email", "lastSent", "confirmed"}));
  RecapNotice notice;
  MARLOW_ASSIGN_OR_RETURN(auto on, r.boolean("on"));
  MARLOW_ASSIGN_OR_RETURN(auto email, r.str("email"));
  MARLOW_ASSIGN_OR_RETURN(auto last, r.opt_str("lastSent"));
  MARLOW_ASSIGN_OR_RETURN(auto confirmed, r.opt_bool("confirmed"));
  return RecapNotice{on, std::move(email), std::move(last), confirmed.value_or(false)};
}

Result<RecapNotice> recap_notice(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kNoticeSetting)));
  if (!text) return RecapNotice{};
  auto notice = notice_from_text(*text);
  // A stored notice that cannot be read counts as the default one, so the settings stay usable and
  // the next save replaces it. A failure of the store itself is still returned.
  return notice ? std::move(*notice) : RecapNotice{};
}

namespace {

Result<void> store_notice(App& app, const RecapNotice& notice) {
  return from_store(app.db().set_setting(kNoticeSetting, fin_core::json::write(to_json(notice))));
}

bool usable_address(std::string_view address) {
  // The limit of 200 is in bytes, as it is checked before decoding.
  if (address.find('@') == std::string_view::npos || address.size() > 200) return false;
  // Decoded to code points first, so that white space outside ASCII is found too.
  for (const char32_t c : fin_core::text::decode(address))
    if (fin_core::text::is_white_space(c)) return false;
  return true;
}

}  // namespace

Result<RecapNotice> set_recap_notice(App& app, bool on, std::string_view email) {
  const std::string address = fin_core::text::trim(email);
  // The address is checked only when the notice is turned on; turning it off works with any text,
  // even none.
  if (on && !usable_address(address)) return fail("Enter the email address for the Monday notice.");
  MARLOW_ASSIGN_OR_RETURN(auto current, recap_notice(app));
  // The confirmation survives only while the notice stays on and the address is the same apart
  // from ASCII case; a new address starts unconfirmed. `last_sent` is carried over, so a changed
  // setting does not make a week already sent due again.
  RecapNotice next{
      on, address, current.last_sent,
      on && current.confirmed && fin_core::text::iequals_ascii(address, current.email)};
  MARLOW_TRY(store_notice(app, next));
  return next;
}

// Gives the address and the week to send, or nothing. A notice never sent has no last week, which
// differs from any week and so is due. Confirmation is not required here.
Result<std::optional<std::pair<std::string, std::string>>> recap_notice_due(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto notice, recap_notice(app));
  const std::string week = day::format_day(recap_week(app.today()));
  if (!notice.on || notice.email.empty() || notice.last_sent == week)
    return std::optional<std::pair<std::string, std::string>>();
  return std::optional(std::pair(notice.email, week));
}

// Takes the week that recap_notice_due gave out. Storing it stops the same week from being due
// again, and a sent notice also counts as confirmed.
Result<void> recap_notice_sent(App& app, std::string_view week) {
  MARLOW_ASSIGN_OR_RETURN(auto notice, recap_notice(app));
  notice.last_sent = std::string(week);
  notice.confirmed = true;
  return store_notice(app, notice);
}

// Leaves `last_sent` alone, so this week's notice can still be due after the confirmation.
Result<void> recap_notice_confirmed(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto notice, recap_notice(app));
  notice.confirmed = true;
  return store_notice(app, notice);
}

}  // namespace fin_app::recap
