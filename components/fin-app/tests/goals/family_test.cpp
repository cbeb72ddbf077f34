// The family timeline: each adult's and child's milestones, their ages and days, the years shown
// and their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fin_app/goals/family.hpp"
#include "fin_app/household/household.hpp"

namespace fin_app::family {
namespace {

using household::ChildRow;
using household::Household;
using household::PersonRow;
using household::SurvivorRow;

// Takes the parse result without a check, so it is for literal dates that are known to read.
fin_core::day::Day day(std::string_view text) {
  return *fin_core::day::parse_day(text);
}

// The defaults keep an adult simple: retirement at 65 and no Social Security, which also means no
// "ss_claim" milestone.
PersonRow adult(std::string name, std::string born, std::int32_t retire = 65, std::int64_t ss = 0) {
  return PersonRow{"", std::move(name), std::move(born), retire, ss, std::nullopt};
}

// "key|who|year|age|date" of each milestone, in order.
std::vector<std::string> shown(const Household& h, std::string_view today = "2026-03-15") {
  // A milestone without a day shows "-", which keeps it apart from a dated one in the compared
  // text.
  std::vector<std::string> out;
  for (const LifeEvent& e : timeline(h, day(today)))
    out.push_back(e.key + "|" + e.who + "|" + std::to_string(e.year) + "|" + e.age + "|" +
                  e.date.value_or("-"));
  return out;
}

// Gives the first match, or null when there is none; an empty `who` matches anyone. The pointer is
// into the list passed in, so a list made within the call lasts just for that statement.
const LifeEvent* find(const std::vector<LifeEvent>& events, std::string_view key,
                      std::string_view who = "") {
  for (const LifeEvent& e : events)
    if (e.key == key && (who.empty() || e.who == who)) return &e;
  return nullptr;
}

TEST(FamilyTimeline, AdultMilestonesByBirthYear) {
  Household h;
  // One cent of Social Security is enough for the claim milestone to appear.
  h.people = {adult("Ann", "1986-03-10", 62, 1)};
  const auto events = timeline(h, day("2026-03-15"));
  struct Case {
    std::string_view key, age, date;
  };
  // Whole ages fall on the birthday and half ages six months later: 59½ from 1986-03-10 is
  // 2045-09-10. The claim is at 67 because no pick says otherwise.
  const Case cases[] = {
      {"catch_up", "50", "2036-03-10"},    {"penalty_free", "59\u00bd", "2045-09-10"},
      {"ss_earliest", "62", "2048-03-10"}, {"medicare", "65", "2051-03-10"},
      {"ss_full", "67", "2053-03-10"},     {"ss_max", "70", "2056-03-10"},
      {"qcd", "70\u00bd", "2056-09-10"},   {"rmd", "75", "2061-03-10"},
      {"retire", "62", "2048-03-10"},      {"ss_claim", "67", "2053-03-10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const LifeEvent* e = find(events, c.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->age, c.age);
    EXPECT_EQ(e->date.value_or("-"), c.date);
    EXPECT_EQ(e->who_id, "person-0");
    EXPECT_EQ(e->kind, "adult");
  }
  EXPECT_EQ(find(events, "ss_claim")->label, "Claims Social Security (plan assumes age 67)");
  // Retiring at 62 follows the earliest claim of the same day; the claim follows "ss_full".
  std::vector<std::string> keys;
  // The whole order is pinned, so that milestones on the same day cannot change places unnoticed.
  for (const LifeEvent& e : events) keys.push_back(e.key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"catch_up", "penalty_free", "ss_earliest", "retire",
                                      "medicare", "ss_full", "ss_claim", "ss_max", "qcd", "rmd"}));
}

TEST(FamilyTimeline, FullRetirementAgeSteps) {
  struct Case {
    std::string_view born, today, want;
  };
  // The full age depends on the birth year: 66 for 1954, 66 and 2 months for 1955, 66½ for 1957.
  // So 1955-05-01 gives 2021-07-01. The second case has the milestone in 2024 and today in 2025,
  // so nothing is shown. A single adult without a name is called "You".
  const Case cases[] = {
      // 798 months after 31 August 1957 is the last day of February 2024.
      {"1957-08-31", "2024-01-01", "ss_full|You|2024|66\u00bd|2024-02-29"},
      {"1957-08-31", "2025-01-01", ""},
      {"1955-05-01", "2021-01-01", "ss_full|You|2021|66 and 2 months|2021-07-01"},
      {"1954-05-01", "2020-01-01", "ss_full|You|2020|66|2020-05-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.born);
    Household h;
    h.people = {adult("", std::string(c.born))};
    // Stays empty when the milestone is not in the list, which is what the second case expects.
    std::string got;
    for (const std::string& line : shown(h, c.today))
      if (line.starts_with("ss_full")) got = line;
    EXPECT_EQ(got, c.want);
  }
}

TEST(FamilyTimeline, NamesIdsAndRange) {
  Household h;
  // Ann's birth date does not read, so she gets no milestones, yet she still holds the first
  // place. The unnamed adult is therefore "Person 2" with the id "person-1", one counted from 1
  // and the other from 0.
  h.people = {adult("Ann", "not a date"), adult("", "1990-01-01")};
  h.people[0].id = "ann";
  const auto events = timeline(h, day("2026-03-15"));
  ASSERT_FALSE(events.empty());
  for (const LifeEvent& e : events) {
    EXPECT_EQ(e.who, "Person 2");
    EXPECT_EQ(e.who_id, "person-1");
  }
  // The first adult's birth date does not read: the range ends 80 years after today's.
  ChildRow late{"", "", 2200, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 0};
  // 2026 + 80 = 2106 is the last year shown, so a birth in 2200 is left out and one in 2106 is
  // still in. A birth known only by its year has no date.
  h.children = {late};
  EXPECT_EQ(find(timeline(h, day("2026-03-15")), "born"), nullptr);
  h.children[0].birthYear = 2106;
  const auto late_events = timeline(h, day("2026-03-15"));
  const LifeEvent* born = find(late_events, "born");
  ASSERT_NE(born, nullptr);
  EXPECT_EQ(born->who, "Child 1");
  EXPECT_EQ(born->date, std::nullopt);
  // A milestone earlier in today's year stays; earlier years never show.
  Household one;
  // Al turns 50 on 2026-01-05. On the last day of 2026 that is long past but still in today's
  // year; a day later the year is 2027 and it goes.
  one.people = {adult("Al", "1976-01-05")};
  EXPECT_NE(find(timeline(one, day("2026-12-31")), "catch_up"), nullptr);
  EXPECT_EQ(find(timeline(one, day("2027-01-01")), "catch_up"), nullptr);
}

TEST(FamilyTimeline, ChildMilestones) {
  Household h;
  // The birth date overrides the birth year, 2020 against 2000, and is read with its spaces
  // trimmed, as is the name. This child also sets a college start of 19 and a length of 2 years,
  // where Di leaves both to the defaults of 18 and 4.
  ChildRow dated{"c1", " Cy ", 2000, " 2020-02-29 ", std::nullopt, 19, 2, 100, 0};
  ChildRow undated{"c2", "Di", 2020, std::nullopt, "grandchild", std::nullopt, std::nullopt, 0, 0};
  ChildRow dependent{"c3", "Ed", 2020, std::nullopt, "dependent", std::nullopt, std::nullopt, 5, 0};
  h.children = {dated, undated, dependent};
  const auto lines = shown(h, "2020-01-01");
  // Sorted by year, then day (undated after dated), then who.
  const std::vector<std::string> want = {
      "born|Cy|2020|0|2020-02-29",
      "born|Di|2020|0|-",
      "school|Cy|2025|5|2025-02-28",
      "school|Di|2025|5|-",
      "childcare_end|Cy|2033|13|2033-02-28",
      "credit_end|Cy|2037|17|2037-02-28",
      "credit_end|Di|2037|17|-",
      "college_start|Di|2038|18|-",
      "college_start|Cy|2039|19|2039-02-28",
      "college_end|Cy|2041|21|2041-02-28",
      "college_end|Di|2042|22|-",
      "insurance_end|Cy|2046|26|2046-02-28",
      "insurance_end|Di|2046|26|-",
  };
  EXPECT_EQ(lines, want);
  const auto events = timeline(h, day("2020-01-01"));
  EXPECT_EQ(find(events, "college_start", "Cy")->label, "Starts college (2 years planned)");
  EXPECT_EQ(find(events, "college_start", "Di")->label, "Starts college (4 years planned)");
  // The id comes from the child's place in the list, not from the row's own "c1".
  EXPECT_EQ(find(events, "born", "Cy")->who_id, "child-0");
  // A dependent gets no milestones at all, not even a birth.
  EXPECT_EQ(find(events, "born", "Ed"), nullptr);
  // Di's row has 0 where Cy's has 100, and without that amount there is no end of childcare to
  // show.
  EXPECT_EQ(find(events, "childcare_end", "Di"), nullptr);
}

TEST(FamilyTimeline, SurvivorCase) {
  Household h;
  // Ann dies at 85 by default, in 2055. Bob's milestone comes the year after, in 2056, when he is
  // 83.
  h.people = {adult("Ann", "1970-05-01"), adult("Bob", "1973-05-01")};
  h.survivor = SurvivorRow{};
  h.survivor->on = true;
  auto events = timeline(h, day("2026-03-15"));
  ASSERT_NE(find(events, "death", "Ann"), nullptr);
  EXPECT_EQ(find(events, "death", "Ann")->age, "85");
  EXPECT_EQ(find(events, "death", "Ann")->label, "Dies in this plan (surviving partner)");
  EXPECT_EQ(find(events, "survivor", "Bob")->age, "83");
  EXPECT_EQ(find(events, "survivor", "Bob")->year, 2056);
  EXPECT_EQ(find(events, "death", "Bob"), nullptr);

  // People count from 0, so with two of them index 2 points at nobody, and the case is dropped
  // without an error.
  h.survivor->person = 2;  // beyond the people
  events = timeline(h, day("2026-03-15"));
  EXPECT_EQ(find(events, "death"), nullptr);
  EXPECT_EQ(find(events, "survivor"), nullptr);

  // The index is valid again, so what removes the milestones here is the missing partner.
  h.survivor->person = 0;
  h.people.pop_back();  // one person: no survivor case
  events = timeline(h, day("2026-03-15"));
  EXPECT_EQ(find(events, "death"), nullptr);
}

TEST(FamilyTimeline, ClaimAgeFromThePicks) {
  Household h;
  h.people = {adult("Ann", "1986-03-10", 65, 1)};
  // Claiming at 70 puts the claim on the same day as "ss_max", 1986 + 70 = 2056, and the tie must
  // keep "ss_max" first.
  h.picks["ss_claim_age"] = "Age 70";
  auto events = timeline(h, day("2026-03-15"));
  std::vector<std::string> same_day;
  for (const LifeEvent& e : events)
    if (e.date == "2056-03-10") same_day.push_back(e.key);
  EXPECT_EQ(same_day, (std::vector<std::string>{"ss_max", "ss_claim"}));
  h.picks["ss_claim_age"] = "Age 99";  // no such option: 67
  EXPECT_EQ(find(timeline(h, day("2026-03-15")), "ss_claim")->age, "67");
  // A yearly benefit of zero removes the claim milestone, whatever the picks say.
  h.people[0].ssAnnualCents = 0;
  EXPECT_EQ(find(timeline(h, day("2026-03-15")), "ss_claim"), nullptr);
}

}  // namespace
}  // namespace fin_app::family
