// marking.cpp: both passes after a change, over what it can reach, in turn until neither
// marks more (see marking.hpp).
#include <string>
#include <unordered_map>
#include <vector>

#include "books/near_marks.hpp"
#include "books/sweep.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_core/text.hpp"
#include "fin_db/marking_reads.hpp"
#include "fin_ledger/refunds.hpp"

namespace fin_app::marking {

Result<std::vector<Place>> places_of(const App& app, std::span<const std::int64_t> ids) {
  MARLOW_ASSIGN_OR_RETURN(auto lines, from_store(fin_db::marking_reads::lines_of(app.db(), ids)));
  std::vector<Place> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back({l.account_id, l.day, l.cents});
  return out;
}

Result<std::uint64_t> mark_whole(App& app, First first) {
  std::uint64_t marked = 0;
  bool transfers = first == First::Transfers;
  for (int quiet = 0; quiet < 2; transfers = !transfers) {
    MARLOW_ASSIGN_OR_RETURN(auto here, transfers ? mark_transfers(app) : mark_refunds(app));
    marked += here;
    quiet = here == 0 ? quiet + 1 : 0;
  }
  return marked;
}

Result<std::uint64_t> mark_near(App& app, std::span<const Place> touched, First first) {
  return mark_near_apart(app, touched, touched, first);
}

Result<std::uint64_t> mark_near_apart(App& app, std::span<const Place> for_transfers,
                                      std::span<const Place> for_refunds, First first) {
  // What one pass marks can let the other mark more: a line filed under "Transfer" is no
  // purchase or refund, a netted line or a refund is no transfer leg. All in one store
  // transaction: a change a person waits for commits once.
  return sweep<std::uint64_t>(app.db(), [&]() -> Result<std::uint64_t> {
    std::uint64_t marked = 0;
    std::vector<Place> marked_by_transfers;
    std::vector<Place> marked_by_refunds;
    // The first two passes look at the change itself, each at what the other marked first;
    // later ones only at what the pass before marked.
    bool transfers = first == First::Transfers;
    for (int pass = 0; pass < 2 || !(transfers ? marked_by_refunds : marked_by_transfers).empty();
         ++pass, transfers = !transfers) {
      std::vector<Place> places;
      if (pass < 2) {
        const auto own = transfers ? for_transfers : for_refunds;
        places.assign(own.begin(), own.end());
      }
      const auto& before = transfers ? marked_by_refunds : marked_by_transfers;
      places.insert(places.end(), before.begin(), before.end());
      MARLOW_ASSIGN_OR_RETURN(auto here,
                              transfers ? transfers_near(app, places) : refunds_near(app, places));
      marked += here.count;
      (transfers ? marked_by_transfers : marked_by_refunds) = std::move(here.places);
      (transfers ? marked_by_refunds : marked_by_transfers).clear();
    }
    return marked;
  });
}

Result<std::uint64_t> mark_refiled(App& app, std::span<const Refiled> lines, First first) {
  std::vector<std::int64_t> ids;
  for (const auto& l : lines) ids.push_back(l.id);
  MARLOW_ASSIGN_OR_RETURN(auto now, from_store(fin_db::marking_reads::lines_of(app.db(), ids)));
  std::unordered_map<std::int64_t, const fin_db::marking_reads::MarkLine*> by_id;
  for (const auto& l : now) by_id.emplace(l.id, &l);
  std::vector<std::string> income =
      fin_ledger::refunds::income_categories(app.rules().income_categories());
  for (auto& name : income) name = fin_core::text::ascii_lower(name);
  const auto standing = [&](const std::optional<std::string>& category) {
    std::optional<std::string_view> view;
    if (category) view = *category;
    return fin_ledger::refunds::standing(view, income);
  };
  std::vector<Place> for_transfers;
  std::vector<Place> for_refunds;
  for (const auto& l : lines) {
    const auto it = by_id.find(l.id);
    if (it == by_id.end()) continue;  // gone since
    const auto& line = *it->second;
    const Place place{line.account_id, line.day, line.cents};
    if (l.before.has_value() != line.category.has_value()) for_transfers.push_back(place);
    if (standing(l.before) != standing(line.category)) for_refunds.push_back(place);
  }
  return mark_near_apart(app, for_transfers, for_refunds, first);
}

}  // namespace fin_app::marking
