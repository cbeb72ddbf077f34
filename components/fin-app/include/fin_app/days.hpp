// fin_app/days.hpp: today's date and the readers of day and period-length texts that the
// operations share.
#pragma once
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_core/grain.hpp"

namespace fin_app {

using fin_core::day::Day;
using fin_core::grain::Grain;

// Today in the computer's local time zone.
Day today_local();

// Exactly "week", "month", "quarter" or "year" (no trimming, case counts); otherwise
// "unknown grain: {text}".
Result<Grain> grain_of(std::string_view text);

// Trims white space, then reads "%Y-%m-%d"; otherwise "not a date: {text}" with the text as
// passed, untrimmed.
Result<Day> parse_day(std::string_view text);

}  // namespace fin_app
