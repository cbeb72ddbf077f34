// plan_fixture.hpp: small plans for the engine's tests: people born on 15 June of a year, a
// single filer in Texas (no state income tax) from 2026, nothing else set.
#pragma once
#include <cstdint>
#include <string>

#include "fin_core/day.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::testing {

inline fin_core::person::Person born(int year, bool dependent = false, unsigned month = 6) {
  return {"p" + std::to_string(year), "Person", *fin_core::day::make_day(year, month, 15),
          dependent};
}

// One person aged `age` at the end of 2026, planning to `horizon`.
inline projection::PlanInput plan_aged(int age, int horizon) {
  projection::PlanInput in;
  in.people.push_back(born(2026 - age));
  in.state = "TX";
  in.start_year = 2026;
  in.horizon_age = horizon;
  return in;
}

inline projection::IncomeStream stream(std::int64_t amount, int first, int last,
                                       std::size_t owner = 0) {
  projection::IncomeStream s;
  s.name = "Pay";
  s.owner = owner;
  s.amount = amount;
  s.first_year = first;
  s.last_year = last;
  return s;
}

inline projection::IncomeStream pension(std::int64_t amount, int first, int last,
                                        std::size_t owner = 0) {
  projection::IncomeStream s = stream(amount, first, last, owner);
  s.name = "Pension";
  s.not_earned = true;
  s.pension = true;
  return s;
}

}  // namespace fin_plan::testing
