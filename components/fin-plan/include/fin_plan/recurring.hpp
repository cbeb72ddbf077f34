// fin_plan/recurring.hpp: things replaced every few years (a car every eight, a roof every
// twenty) as dated costs that grow with prices. Pure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fin_plan::recurring {

struct Occurrence {
  std::string name;
  std::int64_t cost = 0;
  std::int32_t year = 0;
  bool operator==(const Occurrence&) const = default;
};

struct Replacement {
  std::string name;
  bool has_end = false;
  std::int32_t end_year = 0;
  std::int64_t cost = 0;   // today's price
  double growth = 0;       // yearly real growth of the price
  std::int32_t every = 0;  // years between replacements
  std::int32_t next = 0;   // the next replacement's year

  // The replacements from `from` to `to`, on the item's cycle, each at its price grown from
  // `from`; none when `every` or the cost is not above 0.
  std::vector<Occurrence> occurrences(std::int32_t from, std::int32_t to) const;
  bool operator==(const Replacement&) const = default;
};

// Every item's occurrences, ordered by year; items keep their order within a year.
std::vector<Occurrence> schedule(const std::vector<Replacement>& items, std::int32_t from,
                                 std::int32_t to);

}  // namespace fin_plan::recurring
