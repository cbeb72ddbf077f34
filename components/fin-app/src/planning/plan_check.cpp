// plan_check.cpp: the viewed plan against the books and the values it assumes.
#include "fin_app/planning/plan_check.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plan_link.hpp"
#include "fin_app/planning/refine.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_core/integer.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "wide_sum.hpp"

namespace fin_app::plan_check {

namespace {

using household::Household;

// Page name carried by the gaps that are settled in the plan itself; the Social Security gap
// points at Documents instead.
constexpr std::string_view kRetirement = "Retirement";

// A stream counts as pay when it brings in at least one cent a year and its kind is absent, empty
// or "wages". Income of another kind does not satisfy the income check, however large it is.
bool is_pay(const household::StreamRow& s) {
  return s.annualCents >= 1 && (!s.kind || s.kind->empty() || *s.kind == "wages");
}

// The year of a birth date's first four characters, an optional sign allowed.
std::optional<std::int64_t> birth_year(std::string_view birth_date) {
  // Four characters are needed before the slice below, which also guarantees that year.front() has
  // something to read.
  if (birth_date.size() < 4) return std::nullopt;
  const std::string_view year = birth_date.substr(0, 4);
  // A sign takes one of the four characters, so "1960-05-02" gives 1960 but "+198" gives 198.
  const std::string_view digits =
      year.front() == '+' || year.front() == '-' ? year.substr(1) : year;
  // Rejects text such as "19-0", so the parser sees only digits with at most a leading minus.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // The plus sign is dropped, while a minus stays in the text so that the number comes out
  // negative.
  auto n = fin_core::parse_i64(year.front() == '+' ? digits : year);
  if (!n) return std::nullopt;
  return *n;
}

// Joins the names of people with no Social Security figure who do not reach 70 this year. An empty
// result means nobody qualifies, which plan_check counts as a pass.
std::string without_benefit(const Household& h, std::int32_t this_year) {
  std::string names;
  for (const auto& p : h.people) {
    if (p.ssAnnualCents != 0) continue;
    const auto born = birth_year(p.birthDate);
    // Only the year matters: in 2026 someone born in 1957 counts as 69 and is listed, while
    // someone born in 1956 counts as 70 and is skipped. A birth date that can't be read also skips
    // the person, and it must be tested before born is dereferenced.
    if (!born || this_year - *born >= 70) continue;
    std::string name = fin_core::text::trim(p.name);
    // A blank name still has to read well in the sentence, as in "No Social Security for you."
    if (name.empty()) name = "you";
    names += (names.empty() ? "" : " and ") + name;
  }
  return names;
}

// |plan − books| ÷ books.
double gap_ratio(std::int64_t plan, std::int64_t books) {
  // Both values become doubles before the subtraction, so the difference can't overflow 64 bits.
  // The books figure is the divisor and must not be zero; both callers check that it is positive
  // first.
  return std::fabs(static_cast<double>(plan) - static_cast<double>(books)) /
         static_cast<double>(books);
}

// Either the kind or the name is enough, in any ASCII case, so a debt called "Home MORTGAGE"
// matches whatever its kind.
bool names_mortgage(const balance::SheetLine& line) {
  const auto has = [](std::string_view text) {
    return fin_core::text::ascii_lower(text).find("mortgage") != std::string::npos;
  };
  return has(line.kind) || has(line.name);
}

// Takes its own copy and changes ASCII letters only; other bytes, such as those of accented UTF-8
// letters, pass through unchanged.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

fin_core::json::OrderedJson to_json(const PlanGap& g) {
  fin_core::json::OrderedJson out;
  out["key"] = g.key;
  out["title"] = g.title;
  out["detail"] = g.detail;
  out["page"] = g.page;
  // The key is left out, not set to null, when the gap has no particular field to point at.
  if (g.field) out["field"] = *g.field;
  out["weight"] = g.weight;
  return out;
}

fin_core::json::OrderedJson to_json(const PlanCheck& c) {
  fin_core::json::OrderedJson out;
  out["complete"] = c.complete;
  // Creating the array first means a plan without gaps still has a "gaps" key holding an empty
  // list.
  out["gaps"] = fin_core::json::OrderedJson::array();
  for (const PlanGap& g : c.gaps) out["gaps"].push_back(to_json(g));
  out["looksGood"] = c.looks_good;
  out["summary"] = c.summary;
  return out;
}

// Copies the views into strings the gap owns, so the caller's text need not outlive it. The flag
// becomes one of two weights, "high" or "normal", and the sort at the end of plan_check depends on
// that exact "high".
PlanGap gap(std::string_view key, std::string_view title, std::string detail, std::string_view page,
            std::optional<std::string_view> field, bool high) {
  return {std::string(key),
          std::string(title),
          std::move(detail),
          std::string(page),
          field ? std::optional<std::string>(*field) : std::nullopt,
          high ? "high" : "normal"};
}

std::string dollars(std::int64_t cents) {
  // Adding 50 before the division rounds to whole dollars: 12,345 cents becomes 12,300 and 12,350
  // becomes 12,400. The sum is 128 bits wide because the extra 50 could overflow a 64-bit amount
  // near its maximum.
  const __int128 whole = (static_cast<__int128>(cents) + 50) / 100 * 100;
  // The limits are themselves multiples of 100, so a clamped amount is still whole dollars and
  // fits the cast.
  const auto held = static_cast<std::int64_t>(
      std::clamp<__int128>(whole, INT64_MIN / 100 * 100, INT64_MAX / 100 * 100));
  std::string text = fin_core::money::Money(held).to_string();
  if (text.size() > 3 && text.ends_with(".00")) text.resize(text.size() - 3);
  return text;
}

// Runs the checks in a fixed order. A check can add a gap, add a line to looks_good, or add
// neither when it doesn't apply. A failed lookup ends the whole check with its error instead of
// returning a partial list.
Result<PlanCheck> plan_check(const App& app) {
  const auto today = app.today();
  MARLOW_ASSIGN_OR_RETURN(const Household h, household::viewed(app));
  MARLOW_ASSIGN_OR_RETURN(const bool saved, household::is_saved(app));
  // An unknown age becomes 0, so anyone with a positive retirement age then counts as still
  // working.
  const std::int32_t age = h.age_on(today).value_or(0);
  MARLOW_ASSIGN_OR_RETURN(const balance::BalanceSheet sheet, balance::balance_sheet(app));
  MARLOW_ASSIGN_OR_RETURN(const plan_link::PlanFromBooks books, plan_link::plan_from_books(app));

  PlanCheck out;
  auto& gaps = out.gaps;
  auto& good = out.looks_good;
  // 1. Household.
  if (!saved)
    gaps.push_back(gap("household", "Your household",
                       "The plan still uses example figures. Enter who's in your household, "
                       "your income, savings and spending.",
                       kRetirement, "People", true));
  else
    good.emplace_back("Your household is saved");
  // 2. Income.
  const bool working =
      std::any_of(h.people.begin(), h.people.end(),
                  [&](const household::PersonRow& p) { return p.retireAge > age; });
  // Pay passes this check even in an unsaved plan. Without pay, a gap needs a saved plan and
  // someone short of retirement; a fully retired household gets neither a gap nor a good mark.
  if (std::any_of(h.streams.begin(), h.streams.end(), is_pay))
    good.emplace_back("Income");
  else if (saved && working)
    gaps.push_back(gap("income", "Your pay",
                       "Someone in the plan hasn't retired yet, but there's no pay coming in. A "
                       "paystub on the Documents page fills it in.",
                       kRetirement, "Income", true));
  // 3. Social Security.
  if (const std::string names = without_benefit(h, fin_core::day::year_of(today)); !names.empty())
    gaps.push_back(gap("social_security", "Social Security",
                       fmt::format("No Social Security for {}. Your SSA statement (ssa.gov) on "
                                   "the Documents page gives the real figure.",
                                   names),
                       "Documents", std::nullopt, true));
  else
    good.emplace_back("Social Security");
  // 4. Savings.
  const __int128 plan_savings =
      static_cast<__int128>(h.cashCents) + h.taxableCents + h.traditionalCents + h.rothCents;
  // An unsaved plan is skipped because the household gap already says its figures are examples.
  if (saved && plan_savings == 0)
    gaps.push_back(gap("savings", "What you've saved",
                       "The plan has no savings or investments in it.", kRetirement, "Cash", true));
  // 5. Savings against the accounts.
  __int128 books_savings = 0;
  // Property and "other" assets are left out so that the value of a home isn't compared with
  // savings.
  for (const auto& line : sheet.assets)
    if (line.kind != "other" && line.kind != "property") books_savings += line.cents;
  // The books total is the divisor below, so it must be positive. A plan total of zero was already
  // reported by the previous check.
  if (saved && plan_savings > 0 && books_savings > 0) {
    MARLOW_ASSIGN_OR_RETURN(const std::int64_t plan_sum, wide_sum::narrow(plan_savings));
    MARLOW_ASSIGN_OR_RETURN(const std::int64_t books_sum, wide_sum::narrow(books_savings));
    // Savings of $60,000 against $50,000 in the accounts give 0.20 and match; $65,000 gives 0.30
    // and is a gap. Exactly 0.25 still matches.
    if (gap_ratio(plan_sum, books_sum) > 0.25)
      gaps.push_back(gap("savings_match", "Savings differ from your accounts",
                         fmt::format("The plan counts {} saved; your accounts in Marlow hold {}.",
                                     dollars(plan_sum), dollars(books_sum)),
                         kRetirement, "Cash", false));
    else
      good.emplace_back("Savings match your accounts");
  }
  // 6. Spending against the books.
  if (saved && books.spending_cents && *books.spending_cents >= 1 && books.months_with_data >= 3) {
    // The yearly figure is scaled up from the months with data, so fewer than three are not
    // compared: a single $6,000 month would stand for $72,000 a year.
    if (gap_ratio(h.spendingCents, *books.spending_cents) > 0.25)
      gaps.push_back(gap("spending_match", "Spending differs from your books",
                         fmt::format("The plan spends {} a year; your last {} months of "
                                     "statements come to {} a year.",
                                     dollars(h.spendingCents), books.months_with_data,
                                     dollars(*books.spending_cents)),
                         kRetirement, "Spending per year", true));
    else
      good.emplace_back("Spending matches your books");
  }
  // 7. Healthcare.
  if (h.health)
    good.emplace_back("Healthcare costs");
  else
    gaps.push_back(gap("health", "Healthcare costs",
                       "Premiums before 65, out-of-pocket costs and long-term care aren't in the "
                       "plan.",
                       kRetirement, "Include healthcare estimates", false));
  // 8. Home and mortgage.
  const PlanGap home_gap = gap("home", "Your home",
                               "Your books show a mortgage, but the plan has no home: its value, "
                               "the loan and when it's paid off.",
                               kRetirement, "Home value", false);
  // A mortgage among the debts is evidence enough. Otherwise payments made in the last year serve
  // as the sign of one, and since the branches exclude each other, the home gap is added at most
  // once.
  if (std::any_of(sheet.debts.begin(), sheet.debts.end(), names_mortgage)) {
    if (!h.home) gaps.push_back(home_gap);
  } else {
    MARLOW_ASSIGN_OR_RETURN(const std::int64_t paid, debts::mortgage_paid_in_year(app));
    if (!h.home && paid >= 1) gaps.push_back(home_gap);
  }
  if (h.home) {
    MARLOW_ASSIGN_OR_RETURN(const std::int64_t paid, debts::mortgage_paid_in_year(app));
    // Double counting needs both sides: a loan balance in the plan and payments in the books. A
    // home with no balance left raises nothing.
    if (saved && paid >= 1 && h.home->mortgageBalanceCents >= 1)
      gaps.push_back(gap("mortgage_twice", "Mortgage counted twice?",
                         fmt::format("Your home's loan is in the plan, and your books show {} of "
                                     "mortgage payments in the last year. If your spending "
                                     "figure includes them, take them out so they aren't paid "
                                     "twice.",
                                     dollars(paid)),
                         kRetirement, "Spending per year", true));
    // Either a replacement cost or a rent answers the question, so the gap needs both to be zero.
    if (h.home->sellYear && h.home->replacementCostCents == 0 && h.home->rentAfterCents == 0)
      gaps.push_back(gap("after_sale", "Where you live after selling",
                         "The plan sells the home but has no next home or rent after it.",
                         kRetirement, "Rent after selling", false));
  }
  // 9. Idle cash.
  if (saved && h.spendingCents > 0 &&
      static_cast<__int128>(h.cashCents) > 2 * static_cast<__int128>(h.spendingCents))
    gaps.push_back(gap("idle_cash", "Cash with no job",
                       fmt::format("The plan holds {} in cash, more than two years of spending. "
                                   "Cash often earns less than prices rise; decide what it's for.",
                                   dollars(h.cashCents)),
                       kRetirement, "Cash", false));
  // 10. Assumed values.
  MARLOW_ASSIGN_OR_RETURN(const refine::Refine page, refine::refine_plan(app));
  // However many values are waiting, they make one gap, with the count in its text.
  if (saved && page.to_review > 0)
    gaps.push_back(
        gap("assumed", "Values Marlow assumed",
            fmt::format("{} {} filled in for you, such as the investment return. Keep "
                        "or change each one.",
                        page.to_review, page.to_review == 1 ? "value was" : "values were"),
            kRetirement, "Refine your plan", false));
  // 11. High weight first.
  std::stable_sort(gaps.begin(), gaps.end(), [](const PlanGap& a, const PlanGap& b) {
    // Equal weights compare false both ways, so the stable sort keeps the order of the checks
    // within each weight. A normal savings gap followed by a high spending gap ends up after it.
    return a.weight == "high" && b.weight != "high";
  });
  // 12. Summary.
  out.complete = gaps.empty();
  if (out.complete) {
    out.summary =
        "Your plan looks complete: everything Marlow checks is filled in and matches your books.";
  } else {
    // Names at most three titles while the count covers them all: "Not yet: 5 things to look at.
    // Start with your pay, healthcare costs, your home."
    std::string titles;
    for (std::size_t i = 0; i < gaps.size() && i < 3; ++i)
      titles += (i == 0 ? "" : ", ") + gaps[i].title;
    out.summary = fmt::format("Not yet: {} {} to look at. Start with {}.", gaps.size(),
                              gaps.size() == 1 ? "thing" : "things", lower(titles));
  }
  return out;
}

}  // namespace fin_app::plan_check
