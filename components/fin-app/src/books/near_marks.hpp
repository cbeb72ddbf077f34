// near_marks.hpp: the transfer and refund passes over what a change can reach, one at a time,
// each giving the places of the lines it marked for the other (mark_near runs them in turn).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "fin_app/app.hpp"
#include "fin_app/books/marking.hpp"

namespace fin_app::marking {

// What a pass marked: the lines it counts, and the places of every line whose marks it changed.
struct Marked {
  std::uint64_t count = 0;
  std::vector<Place> places;
};

Result<Marked> transfers_near(App& app, std::span<const Place> touched);
Result<Marked> refunds_near(App& app, std::span<const Place> touched);

}  // namespace fin_app::marking
