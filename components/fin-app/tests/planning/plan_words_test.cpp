// The plain words about plans: difference lines, dollar texts and the summary sentence.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fin_app/planning/plan_summary.hpp"
#include "fin_app/planning/plans.hpp"

namespace {

namespace hh = fin_app::household;
namespace plans = fin_app::plans;
namespace ps = fin_app::plan_summary;

// Bob is a copy of Ann apart from id and name, so a difference found in one of them comes from the
// test case. The streams get distinct ids, so that changed, added and missing ones can be told
// apart.
hh::Household two() {
  hh::Household h = hh::Household::sample();
  h.people[0].id = "p1";
  h.people[0].name = "Ann";
  h.people.push_back(h.people[0]);
  h.people[1].id = "p2";
  h.people[1].name = "Bob";
  for (std::size_t i = 0; i < h.streams.size(); ++i) h.streams[i].id = "s" + std::to_string(i);
  h.home = hh::HomeRow{};
  h.home->valueCents = 40'000'000;
  return h;
}

TEST(PlanWords, Dollars) {
  // Cents are cut off, not rounded: 99999 gives $999. The sign comes from the cents, so -99 gives
  // "-$0". INT64_MIN has no positive counterpart in 64 bits, so it catches code that simply
  // negates the amount.
  const std::pair<std::int64_t, const char*> cases[] = {{123456789, "$1,234,567"},
                                                        {-250000, "-$2,500"},
                                                        {-99, "-$0"},
                                                        {0, "$0"},
                                                        {99999, "$999"},
                                                        {100000, "$1,000"},
                                                        {INT64_MIN, "-$92,233,720,368,547,758"}};
  for (const auto& [cents, text] : cases) EXPECT_EQ(plans::dollars(cents), text) << cents;
}

TEST(PlanWords, DifferenceLines) {
  struct Case {
    const char* what;
    std::function<void(hh::Household&)> change;
    std::vector<std::string> lines;
  };
  // The lines must match in text and order. A person gets one line even when two details change,
  // and details without wording of their own fall back to a general line such as "Other details
  // differ".
  const Case cases[] = {
      {"equal", [](hh::Household&) {}, {}},
      {"retire age wins over Social Security",
       [](hh::Household& h) {
         h.people[1].retireAge = 60;
         h.people[1].ssAnnualCents = 1;
       },
       {"Bob: retire at 60 (Base 62)"}},
      {"Social Security",
       [](hh::Household& h) { h.people[0].ssAnnualCents = 250000; },
       {"Ann: Social Security $2,500 a year (Base $38,000)"}},
      {"spending",
       [](hh::Household& h) { h.spendingCents = 6'000'050; },
       {"Spending $60,000 a year (Base $90,000)"}},
      {"birth date only",
       [](hh::Household& h) { h.people[0].birthDate = "1982-01-01"; },
       {"Other details differ"}},
      {"state and a move",
       [](hh::Household& h) {
         h.state = "CA";
         h.moveTo = hh::MoveRow{2031, "NV"};
       },
       {"Lives in CA (Base TX)", "Moves to NV in 2031"}},
      {"no home", [](hh::Household& h) { h.home.reset(); }, {"No home"}},
      {"home value", [](hh::Household& h) { h.home->valueCents = 1; }, {"Home details differ"}},
      {"a sale", [](hh::Household& h) { h.home->sellYear = 2031; }, {"Sells the home in 2031"}},
      {"picks",
       [](hh::Household& h) {
         // Underscores become spaces, both in a pick's key and in the withdrawal order's value.
         h.picks["real_return"] = "Optimistic";
         h.spendingRule = "guardrails";
         h.withdrawalOrder = "roth_first";
       },
       {"real return: Optimistic", "Spending rule: guardrails", "Withdrawal order: roth first"}},
      {"income and events",
       [](hh::Household& h) {
         // One cent is enough to count as a change, and the line names the income without its
         // amounts.
         h.streams[0].annualCents += 1;
         h.streams.push_back({});
         h.streams.back().label = "Consulting";
         h.events.push_back({"e1", "Roof", 2030, 100, false, std::nullopt});
         h.children.emplace_back();
         h.children.back().id = "c1";
         h.children.back().name = "Cy";
       },
       {"Changes income " + two().streams[0].label, "Adds income Consulting",
        "Adds event Roof (2030)", "Adds child Cy"}},
  };
  const hh::Household base = two();
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so changes do not pile up.
    hh::Household other = base;
    c.change(other);
    EXPECT_EQ(plans::differences(base, other), c.lines) << c.what;
  }
  // Seen from the other side: what the entry leaves out.
  hh::Household fewer = base;
  fewer.streams.clear();
  fewer.picks.clear();
  hh::Household richer = base;
  // A pick that the other household lacks is worded as "the likeliest", not left out.
  richer.picks["real_return"] = "Optimistic";
  richer.home->sellYear = 2031;
  // Copying the home carries the sale year over, so the value is the one home detail that differs
  // and no line about a sale is expected.
  fewer.home = richer.home;
  fewer.home->valueCents = 1;
  std::vector<std::string> expected = {"Home details differ", "real return: the likeliest"};
  for (const auto& s : base.streams) expected.push_back("Leaves out income " + s.label);
  EXPECT_EQ(plans::differences(richer, fewer), expected);
}

// Sets just the success rate and the horizon age, which the sentence quotes. A test that needs a
// depletion year adds it itself.
fin_plan::quickplan::QuickPlanResult result(double rate) {
  fin_plan::quickplan::QuickPlanResult r;
  r.success_rate = rate;
  r.horizon_age = 95;
  return r;
}

TEST(PlanWords, SummarySentence) {
  const auto today = *fin_core::day::parse_day("2026-03-15");
  hh::Household one = hh::Household::sample();  // born 1981, retiring at 62
  // The household holds a yearly amount. A month is $11,994, which the sentence rounds to $12,000.
  one.spendingCents = 1'199'400 * 12;
  auto s = ps::summarize(one, result(0.855), today, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(
      s->sentence,
      "You can retire at 62 and spend $12,000 a month (in today's dollars) with an 86% chance "
      "the money lasts to 95.");
  EXPECT_EQ(s->tone, "good");
  EXPECT_EQ(s->retire_age, 62);

  struct Tone {
    double rate;
    const char* tone;
    const char* chance;
  };
  // The tone follows the exact rate and the text the rounded one: 0.849 reads as 85% but is "ok",
  // and 0.6499 reads as 65% but is "bad". The low rates test the article, "an" before 8, 11 and 18
  // but "a" before 1. NaN is shown as 0%.
  const Tone tones[] = {{0.849, "ok", "an 85%"},  {0.65, "ok", "a 65%"},
                        {0.6499, "bad", "a 65%"}, {0.08, "bad", "an 8%"},
                        {0.11, "bad", "an 11%"},  {0.18, "bad", "an 18%"},
                        {0.09, "bad", "a 9%"},    {0.01, "bad", "a 1%"},
                        {1.0, "good", "a 100%"},  {std::nan(""), "bad", "a 0%"}};
  for (const Tone& t : tones) {
    auto r = ps::summarize(one, result(t.rate), today, false);
    EXPECT_EQ(r->tone, t.tone) << t.rate;
    // The article is part of the searched text, so a wrong "a" or "an" fails too.
    EXPECT_NE(r->sentence.find(std::string(t.chance) + " chance"), std::string::npos)
        << r->sentence;
  }
  // Small amounts round to the dollar and larger ones to the hundred, halves going up: $999.50
  // gives $1,000, $6,045 gives $6,000 and $6,050 gives $6,100. The sign is dropped.
  const std::pair<std::int64_t, const char*> money[] = {{99'950, "$1,000"},
                                                        {99'949, "$999"},
                                                        {604'500, "$6,000"},
                                                        {605'000, "$6,100"},
                                                        {1'234'567'800, "$12,345,700"},
                                                        {-99'949, "$999"}};
  for (const auto& [cents, text] : money) EXPECT_EQ(ps::monthly_money(cents), text) << cents;

  // Retired: the other sentence, no retire age; a depletion year adds its line, and the
  // example wraps both.
  hh::Household retired = one;
  // At 44 the retirement already lies behind this person on the test's day.
  retired.people[0].retireAge = 44;
  auto r = result(0.5);
  r.depleted_year = 2050;
  // The row for the depletion year supplies the age of 69.
  r.years.push_back({2050, 69, 0, 0, 0, 0, 0, 0});
  s = ps::summarize(retired, r, today, true);
  EXPECT_EQ(
      s->sentence,
      "Example plan: Spending $12,000 a month (in today's dollars) gives a 50% chance the money "
      "lasts to 95. On the average path it runs out around age 69. Enter your own household "
      "on the Retirement page.");
  EXPECT_EQ(s->retire_age, std::nullopt);
  r.years.clear();
  // Without that row the age is worked out instead: 44 in 2026 plus 24 years is 68. The row's 69
  // differs on purpose, so the two sources can be told apart.
  EXPECT_NE(ps::summarize(retired, r, today, false)->sentence.find("around age 68."),
            std::string::npos);

  hh::Household couple = one;
  couple.people.push_back(one.people[0]);
  // Names are trimmed, and a blank one is replaced by "you".
  couple.people[0].name = " Ann ";
  couple.people[1].name = "  ";
  couple.people[1].retireAge = 65;
  EXPECT_EQ(ps::summarize(couple, result(0.9), today, false)->sentence.substr(0, 48),
            "If Ann retires at 62 and you at 65, you can spen");
  hh::Household nobody = one;
  nobody.people.clear();
  // Without people there is no sentence, just a refusal.
  EXPECT_EQ(ps::summarize(nobody, result(0.9), today, false).error().text(),
            "Add at least one person.");
}

}  // namespace
