// days.cpp: today's date and the day and grain readers.
#include "fin_app/days.hpp"

#include <fmt/format.h>

#include "fin_core/clock.hpp"
#include "fin_core/text.hpp"

namespace fin_app {

Day today_local() {
  return fin_core::SystemClock().today();
}

// The match is exact, so "Month" or "month " is refused.
Result<Grain> grain_of(std::string_view text) {
  if (text == "week") return Grain::Week;
  if (text == "month") return Grain::Month;
  if (text == "quarter") return Grain::Quarter;
  if (text == "year") return Grain::Year;
  return fail(fmt::format("unknown grain: {}", text));
}

// Spaces around the date are accepted, since only the trimmed text is parsed. The error quotes the
// text as it was given.
Result<Day> parse_day(std::string_view text) {
  if (auto day = fin_core::day::parse_day(fin_core::text::trim_view(text))) return *day;
  return fail(fmt::format("not a date: {}", text));
}

}  // namespace fin_app
