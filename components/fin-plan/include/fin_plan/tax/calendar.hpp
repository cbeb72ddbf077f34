// fin_plan/tax/calendar.hpp: the four due dates of a tax year's estimated payments, each moved
// past weekends and the two holidays that can fall on one. Pure.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "fin_core/day.hpp"

namespace fin_plan::tax::calendar {

using fin_core::day::Day;

// The day itself when it is a business day, else the first business day after it. Not business
// days: Saturdays and Sundays, the third Monday of January, and the April holiday (16 April,
// observed on the 15th when the 16th is a Saturday and on the 17th when it is a Sunday).
Day next_business_day(Day day);

// 15 April, 15 June and 15 September of `year` and 15 January of the next year, each moved to a
// business day; none for a year the calendar cannot hold.
std::optional<std::array<Day, 4>> due_dates(std::int32_t year);

}  // namespace fin_plan::tax::calendar
