// family.cpp: the family timeline's milestones and their order.
#include "fin_app/goals/family.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "fin_app/household/household.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/params.hpp"

namespace fin_app::family {

using fin_core::day::Day;

namespace {

constexpr std::int64_t kLastYear = 32767;  // the calendar's

// Full retirement age in months by birth year.
std::int64_t full_age_months(std::int64_t born) {
  // The middle rule adds two months for each birth year: 1955 gives 794 (66 and 2 months), 1959
  // gives 802 (66 and 10 months). It sits between 792, which is 66, and 804, which is 67.
  if (born <= 1954) return 792;
  if (born <= 1959) return 2 * born - 3116;
  return 804;
}

// Required withdrawals begin, in months, by birth year.
std::int64_t rmd_age_months(std::int64_t born) {
  // In years these are 72, 73 for births from 1951 to 1959, and 75 from 1960 on.
  if (born <= 1950) return 864;
  if (born <= 1959) return 876;
  return 900;
}

// Turns months into the shown age: 792 reads "66", 714 reads "59½" and 794 reads "66 and 2
// months". Months must not be negative; the caller floors them at 0.
std::string age_text(std::int64_t months) {
  const std::int64_t y = months / 12;
  const std::int64_t r = months % 12;
  if (r == 0) return std::to_string(y);
  if (r == 6) return std::to_string(y) + "\u00bd";
  return fmt::format("{} and {} months", y, r);
}

// `months` after `birth`, clamped to the month's last day; none past the calendar.
std::optional<Day> months_after(Day birth, std::int64_t months) {
  // An upper estimate of the resulting year, used to refuse large values before the narrowing to
  // int. The extra 1 covers a carry past December: November 2000 plus 14 months lands in 2002,
  // though 14 / 12 adds only one year.
  const std::int64_t year = fin_core::day::year_of(birth) + months / 12 + 1;
  if (months > std::numeric_limits<int>::max() || year > kLastYear) return std::nullopt;
  const Day d = fin_core::day::add_months(birth, static_cast<int>(months));
  if (fin_core::day::year_of(d) > kLastYear) return std::nullopt;
  return d;
}

// Clamps before narrowing, so an absurd year cannot wrap round into a believable one. The year
// filter at the end of timeline can then drop it.
std::int32_t year32(std::int64_t y) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      y, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The claim age of the household's picks, rounded half away from zero; 67 when it does not read.
std::int64_t claim_age(const household::Household& h) {
  const fin_plan::params::Picks picks(h.picks.begin(), h.picks.end());
  const auto value = fin_plan::params::Assumptions::defaults().value("ss_claim_age", picks);
  if (!value || !std::isfinite(*value)) return 67;
  return static_cast<std::int64_t>(std::round(*value));
}

// The person an event belongs to. kind points at a string literal, so nothing has to free it or
// keep it alive.
struct Who {
  std::string id;
  std::string name;
  const char* kind;
};

}  // namespace

fin_core::json::OrderedJson to_json(const LifeEvent& e) {
  fin_core::json::OrderedJson o = fin_core::json::OrderedJson::object();
  o["key"] = e.key;
  o["whoId"] = e.who_id;
  o["who"] = e.who;
  o["kind"] = e.kind;
  o["label"] = e.label;
  o["year"] = e.year;
  o["age"] = e.age;
  if (e.date) o["date"] = *e.date;
  return o;
}

// Adds events for each adult and then each child, whatever the year, and only afterwards filters
// and sorts them. A person whose birth date does not read gets no events.
std::vector<LifeEvent> timeline(const household::Household& h, Day today) {
  const std::int64_t claim = claim_age(h);
  const bool survivor_case = h.survivor && h.survivor->on && h.people.size() != 1;
  const std::uint64_t dies = survivor_case ? h.survivor->person : 0;
  const std::int64_t death_age = survivor_case ? h.survivor->deathAge.value_or(85) : 0;

  // Runs parallel to h.people, one entry each even when the date does not read. It is filled
  // before the main loop because a survivor's event needs the partner's birth date, and the
  // partner may come later in the list.
  std::vector<std::optional<Day>> births;
  for (const auto& p : h.people)
    births.push_back(fin_core::day::parse_day(fin_core::text::trim(p.birthDate)));

  std::vector<LifeEvent> events;
  auto adult = [&](const Who& who, Day birth, std::string_view key, std::string label,
                   std::int64_t months) {
    // Negative ages count as 0, and an event past the calendar's end is dropped.
    const auto d = months_after(birth, std::max<std::int64_t>(months, 0));
    if (!d) return;
    events.push_back(LifeEvent{
        std::string(key), who.id, who.name, who.kind, std::move(label), fin_core::day::year_of(*d),
        age_text(std::max<std::int64_t>(months, 0)), fin_core::day::format_day(*d)});
  };

  for (std::size_t i = 0; i < h.people.size(); ++i) {
    const auto& p = h.people[i];
    if (!births[i]) continue;
    const Day birth = *births[i];
    const std::int64_t born = fin_core::day::year_of(birth);
    std::string name = fin_core::text::trim(p.name);
    if (name.empty()) name = i == 0 ? "You" : fmt::format("Person {}", i + 1);
    const Who who{p.id.empty() ? fmt::format("person-{}", i) : p.id, std::move(name), "adult"};
    // Ages are given in months because some do not fall on a birthday: 600 is 50 years, 714 is
    // 59½, 780 is 65 and 846 is 70½.
    adult(who, birth, "catch_up", "Catch-up contributions to 401(k) and IRA allowed", 600);
    adult(who, birth, "penalty_free", "Retirement accounts can be drawn without the 10% penalty",
          714);
    adult(who, birth, "ss_earliest", "Earliest age to claim Social Security", 744);
    adult(who, birth, "medicare", "Medicare eligibility", 780);
    adult(who, birth, "ss_full", "Full Social Security retirement age", full_age_months(born));
    adult(who, birth, "ss_max", "Social Security stops growing by waiting", 840);
    adult(who, birth, "qcd", "Can give to charity straight from an IRA", 846);
    adult(who, birth, "rmd", "Required withdrawals from pre-tax accounts begin",
          rmd_age_months(born));
    // Widening to 64 bits before multiplying by 12 keeps a very large retirement age from
    // overflowing.
    adult(who, birth, "retire", "Plans to retire", std::int64_t{std::max(p.retireAge, 0)} * 12);
    // Only people with a benefit entered get a claim event, and all of them use the one claim age
    // from the household's picks.
    if (p.ssAnnualCents > 0)
      adult(who, birth, "ss_claim",
            fmt::format("Claims Social Security (plan assumes age {})", claim),
            std::max<std::int64_t>(claim, 0) * 12);
    if (!survivor_case) continue;
    if (i == dies) {
      adult(who, birth, "death", "Dies in this plan (surviving partner)",
            std::max<std::int64_t>(death_age, 0) * 12);
    } else if (dies < h.people.size() && births[dies]) {
      const std::int64_t partner_born = fin_core::day::year_of(*births[dies]);
      // Finds the survivor's age in the year after the death. A partner born in 1960 who dies at
      // 85 does so in 2045; for a survivor born in 1965 this gives 85 + 1 + 1960 - 1965 = 81,
      // which falls in 2046.
      const std::int64_t years = death_age + 1 + partner_born - born;
      adult(who, birth, "survivor", "Plans alone as the surviving partner",
            std::max<std::int64_t>(years, 0) * 12);
    }
  }

  for (std::size_t j = 0; j < h.children.size(); ++j) {
    const auto& c = h.children[j];
    std::string name = fin_core::text::trim(c.name);
    if (name.empty()) name = fmt::format("Child {}", j + 1);
    const Who who{fmt::format("child-{}", j), std::move(name), "child"};
    std::optional<Day> birth;
    if (c.birthDate) birth = fin_core::day::parse_day(fin_core::text::trim(*c.birthDate));
    // Without a readable birth date the birth year is enough: events then have a year but no date.
    const std::int64_t born = birth ? fin_core::day::year_of(*birth) : c.birthYear;
    // Dependents get no milestones, but they still use up an index, so "child-2" stays the third
    // entry of h.children.
    if (c.relationship && *c.relationship == "dependent") continue;
    // Takes whole years. The year is plain addition, while the date is set only when the day of
    // birth is known.
    auto child = [&](std::string_view key, std::string label, std::int64_t years) {
      std::optional<std::string> date;
      if (birth)
        if (const auto d = months_after(*birth, std::max<std::int64_t>(years, 0) * 12))
          date = fin_core::day::format_day(*d);
      events.push_back(LifeEvent{std::string(key), who.id, who.name, who.kind, std::move(label),
                                 year32(born + years), std::to_string(years), std::move(date)});
    };
    const std::int64_t college_years = c.collegeYears.value_or(4);
    const std::int64_t college_age = c.collegeAge.value_or(18);
    child("born", "Born", 0);
    child("school", "Starts kindergarten", 5);
    if (c.childcareCents > 0) child("childcare_end", "Childcare costs end", 13);
    child("credit_end", "Child tax credit ends", 17);
    // With the defaults of 18 and 4, a child born in 2010 starts in 2028 and finishes in 2032.
    child("college_start", fmt::format("Starts college ({} years planned)", college_years),
          college_age);
    child("college_end", "Finishes college", college_age + college_years);
    child("insurance_end", "Ages off your health insurance", 26);
  }

  const std::int64_t first_year = fin_core::day::year_of(today);
  // The span ends in the year the first person turns 100, or 80 years from now without that birth
  // date. The emptiness test must come first, since births[0] does not exist without people.
  const std::int64_t last_year =
      !h.people.empty() && births[0] ? fin_core::day::year_of(*births[0]) + 100 : first_year + 80;
  // Compares years only, so an event from earlier this year stays.
  std::erase_if(events,
                [&](const LifeEvent& e) { return e.year < first_year || e.year > last_year; });
  std::stable_sort(events.begin(), events.end(), [](const LifeEvent& a, const LifeEvent& b) {
    if (a.year != b.year) return a.year < b.year;
    // Undated events compare as "9999" and so follow the dated ones of their year. The sort is
    // stable, so one person's events on the same date keep the order in which they were added.
    const std::string_view ad = a.date ? std::string_view(*a.date) : "9999";
    const std::string_view bd = b.date ? std::string_view(*b.date) : "9999";
    if (ad != bd) return ad < bd;
    return a.who_id < b.who_id;
  });
  return events;
}

}  // namespace fin_app::family
