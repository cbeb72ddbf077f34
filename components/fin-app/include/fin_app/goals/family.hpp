// fin_app/goals/family.hpp: the family timeline: the milestones the household's adults and children
// pass, from today's year to the first person's hundredth, in date order. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_app::household {
struct Household;
}

namespace fin_app::family {

struct LifeEvent {
  std::string key;     // "medicare", "born", ...
  std::string who_id;  // an adult's id, "person-{i}" or "child-{j}"
  std::string who;
  std::string kind;  // "adult" or "child"
  std::string label;
  std::int32_t year = 0;
  std::string age;  // as shown: "50", "59½", "66 and 2 months"
  std::optional<std::string> date;
  bool operator==(const LifeEvent&) const = default;
};

fin_core::json::OrderedJson to_json(const LifeEvent& event);

// Never fails: an adult whose birth date does not read has no milestones, a day that cannot be
// represented drops its milestone. Only today's year is used.
std::vector<LifeEvent> timeline(const household::Household& household, fin_core::day::Day today);

}  // namespace fin_app::family
