// income_streams.hpp: the income stream the business tax tests start from.
#pragma once
#include <cstdint>
#include <string>

#include "fin_plan/wage_streams.hpp"

namespace fin_plan::testing {

// A salary-like stream with nothing put aside and no bounds.
inline wage_streams::IncomeStream stream(std::string label, std::uint64_t person,
                                         std::int64_t annual) {
  wage_streams::IncomeStream s;
  s.label = std::move(label);
  s.person = person;
  s.annual_cents = annual;
  return s;
}

}  // namespace fin_plan::testing
