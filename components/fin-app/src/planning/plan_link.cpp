// plan_link.cpp: the books' figures beside the plan's, and carrying them into the base plan.
#include "fin_app/planning/plan_link.hpp"

#include <algorithm>

#include "fin_app/app.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/business/schedule_c.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_app/household/household_app.hpp"
#include "wide_sum.hpp"

namespace fin_app::plan_link {

namespace {

using fin_db::sides::Side;

// Monthly rows are what let plan_from_books count months by counting rows.
constexpr fin_core::grain::Grain kMonth = fin_core::grain::Grain::Month;

// A whole-window sum as a yearly figure: × 12 over the months with data, truncated toward zero.
Result<std::int64_t> yearly(__int128 sum, std::int64_t months) {
  // Multiplying first keeps the precision: 1,000,001 cents over 5 months gives 2,400,002. The
  // months must not be zero, so callers test for data first.
  return wide_sum::narrow(sum * 12 / months);
}

// The total is 128 bits wide, so adding up many 64-bit amounts can't overflow it.
template <class F>
__int128 sum_of(const std::vector<PeriodRow>& rows, F part) {
  __int128 total = 0;
  for (const PeriodRow& r : rows) total += part(r);
  return total;
}

__int128 spent(const std::vector<PeriodRow>& rows) {
  return sum_of(rows, [](const PeriodRow& r) { return r.spending_cents; });
}

}  // namespace

fin_core::json::OrderedJson to_json(const PlanFromBooks& b) {
  using fin_core::json::OrderedJson;
  // Figures the books can't give become null, which keeps "unknown" apart from a real zero.
  const auto maybe = [](const std::optional<std::int64_t>& v) {
    return v ? OrderedJson(*v) : OrderedJson();
  };
  OrderedJson out;
  out["from"] = fin_core::day::format_day(b.from);
  out["to"] = fin_core::day::format_day(b.to);
  out["monthsWithData"] = b.months_with_data;
  out["spendingCents"] = maybe(b.spending_cents);
  out["planSpendingCents"] = b.plan_spending_cents;
  out["businessProfitCents"] = maybe(b.business_profit_cents);
  out["planBusinessCents"] = maybe(b.plan_business_cents);
  out["business"] = b.business;
  return out;
}

// The twelve full calendar months before the current one, both ends included: 15 March 2026 gives
// 1 March 2025 to 28 February 2026.
std::pair<Day, Day> window(Day today) {
  // Every month has a first day, so the result can be dereferenced directly.
  const Day first_of_month =
      *fin_core::day::make_day(fin_core::day::year_of(today), fin_core::day::month_of(today), 1);
  return {fin_core::day::add_months(first_of_month, -12), first_of_month - std::chrono::days(1)};
}

Result<PlanFromBooks> plan_from_books(const App& app) {
  PlanFromBooks out;
  std::tie(out.from, out.to) = window(app.today());
  out.business = business::business_enabled(app);
  MARLOW_ASSIGN_OR_RETURN(const household::Household h, household::peek(app));
  MARLOW_ASSIGN_OR_RETURN(const auto all,
                          side_books::side_cash_flow(app, out.from, out.to, kMonth, {}));
  // Counted over both sides together, and used as the divisor for personal and business figures
  // alike. A month with only business entries therefore still counts towards personal spending.
  out.months_with_data =
      std::count_if(all.begin(), all.end(), [](const PeriodRow& r) { return r.count > 0; });
  // With the business setting off, all spending is treated as the household's and no business
  // profit is given.
  if (out.months_with_data > 0 && !out.business) {
    MARLOW_ASSIGN_OR_RETURN(out.spending_cents, yearly(spent(all), out.months_with_data));
  } else if (out.months_with_data > 0) {
    MARLOW_ASSIGN_OR_RETURN(
        const auto personal,
        side_books::side_cash_flow(app, out.from, out.to, kMonth, Side::Personal));
    MARLOW_ASSIGN_OR_RETURN(out.spending_cents, yearly(spent(personal), out.months_with_data));
    MARLOW_ASSIGN_OR_RETURN(
        const auto biz, side_books::side_cash_flow(app, out.from, out.to, kMonth, Side::Business));
    MARLOW_ASSIGN_OR_RETURN(const std::int64_t tax,
                            schedule_c::business_tax_paid(app, out.from, out.to));
    const __int128 profit = sum_of(biz, [](const PeriodRow& r) {
      // Widened before the subtraction, so a large income and a negative spending figure can't
      // overflow.
      return static_cast<__int128>(r.income_cents) - r.spending_cents;
    });
    // Business tax is added back, so the profit is before that tax: 100,000 in, 60,000 out and
    // 10,000 of tax give 50,000.
    MARLOW_ASSIGN_OR_RETURN(out.business_profit_cents, yearly(profit + tax, out.months_with_data));
  }
  __int128 business = 0;
  // Separates a plan with no self-employed income, which leaves the figure empty, from one whose
  // streams add up to zero.
  bool any = false;
  for (const auto& s : h.streams) {
    if (!s.selfEmployed) continue;
    business += s.annualCents;
    any = true;
  }
  if (any) {
    MARLOW_ASSIGN_OR_RETURN(out.plan_business_cents, wide_sum::narrow(business));
  }
  out.plan_spending_cents = h.spendingCents;
  return out;
}

Result<std::int64_t> use_books_spending(App& app) {
  MARLOW_ASSIGN_OR_RETURN(const PlanFromBooks books, plan_from_books(app));
  if (!books.spending_cents) return fail("Import a statement first, so there is spending to use.");
  MARLOW_ASSIGN_OR_RETURN(household::Household h, household::stored(app));
  // Spending below zero in the books is written as 0.
  h.spendingCents = std::max<std::int64_t>(*books.spending_cents, 0);
  // Read before the household is moved into save, because it is returned afterwards.
  const std::int64_t written = h.spendingCents;
  MARLOW_TRY(household::save(app, std::move(h)));
  return written;
}

Result<std::int64_t> use_books_business(App& app) {
  MARLOW_ASSIGN_OR_RETURN(const PlanFromBooks books, plan_from_books(app));
  if (!books.business) return fail("Turn on \"I have a business\" in Settings first.");
  if (!books.business_profit_cents)
    return fail("Import a statement first, so there is business profit to use.");
  MARLOW_ASSIGN_OR_RETURN(household::Household h, household::stored(app));
  const std::int64_t profit = std::max<std::int64_t>(*books.business_profit_cents, 0);
  // These pointers lead into h.streams, so adding a stream could leave them dangling. The branch
  // that adds one runs only when this list is empty.
  std::vector<household::StreamRow*> own;
  for (auto& s : h.streams)
    if (s.selfEmployed) own.push_back(&s);
  const auto named = std::find_if(
      own.begin(), own.end(), [](const household::StreamRow* s) { return s->label == "Business"; });
  // With no self-employed stream, one is added for the first person. Otherwise the one labelled
  // "Business" is updated, or the only one there is, whatever its label.
  if (own.empty()) {
    household::StreamRow stream;
    stream.label = "Business";
    stream.person = 0;
    stream.annualCents = profit;
    stream.selfEmployed = true;
    h.streams.push_back(std::move(stream));
  } else if (named != own.end()) {
    (*named)->annualCents = profit;
  } else if (own.size() == 1) {
    own.front()->annualCents = profit;
  } else {
    // With several streams and none labelled "Business" there is no way to choose, so it stops
    // before the save and the stored plan is unchanged.
    return fail("Your plan has more than one business income. Change the one this is in the plan.");
  }
  MARLOW_TRY(household::save(app, std::move(h)));
  return profit;
}

}  // namespace fin_app::plan_link
