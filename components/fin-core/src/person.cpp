#include "fin_core/person.hpp"

namespace fin_core::person {

std::int32_t age_on(Day birth, Day on) {
  using day::day_of;
  using day::month_of;
  using day::year_of;
  std::int32_t age = year_of(on) - year_of(birth);
  unsigned bm = month_of(birth), bd = day_of(birth);
  // In a common year a 29 February birthday is kept on 1 March.
  const int y = year_of(on);
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (bm == 2 && bd == 29 && !leap) {
    bm = 3;
    bd = 1;
  }
  const unsigned om = month_of(on), od = day_of(on);
  if (om < bm || (om == bm && od < bd)) --age;
  return age;
}

}  // namespace fin_core::person
