// fin_core/person.hpp: a member of the household as the planning side sees it.
#pragma once
#include <cstdint>
#include <string>

#include "fin_core/day.hpp"

namespace fin_core::person {

using day::Day;

// Whole years on `on`; a 29 February birthday falls on 1 March in common years.
// A day before the birth gives a negative age.
std::int32_t age_on(Day birth, Day on);

struct Person {
  std::string id;
  std::string name;
  Day birth{};
  // Left out of a plan's adult counts and per-earner taxes (a child; in a projection's working
  // copy, also a partner who has died).
  bool dependent = false;

  std::int32_t age_on(Day on) const { return person::age_on(birth, on); }
  bool operator==(const Person&) const = default;
};

}  // namespace fin_core::person
