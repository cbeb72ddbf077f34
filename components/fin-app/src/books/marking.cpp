// marking.cpp: both passes after a change, over what it can reach, in turn until neither
// marks more (see marking.hpp).
#include <vector>

#include "books/near_marks.hpp"
#include "fin_app/books/marking.hpp"

namespace fin_app::marking {

Result<std::uint64_t> mark_near(App& app, std::span<const Place> touched, First first) {
  // What one pass marks can let the other mark more: a line filed under "Transfer" is no
  // purchase or refund, a netted line or a refund is no transfer leg.
  std::uint64_t marked = 0;
  std::vector<Place> places(touched.begin(), touched.end());
  bool transfers = first == First::Transfers;
  // The first two passes both look at the change itself; later ones only at what the pass
  // before marked.
  for (int pass = 0; pass < 2 || !places.empty(); ++pass, transfers = !transfers) {
    MARLOW_ASSIGN_OR_RETURN(auto here,
                            transfers ? transfers_near(app, places) : refunds_near(app, places));
    marked += here.count;
    if (pass == 0) {
      places.insert(places.end(), here.places.begin(), here.places.end());
    } else {
      places = std::move(here.places);
    }
  }
  return marked;
}

}  // namespace fin_app::marking
