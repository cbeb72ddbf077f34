// watchlists.cpp: the watch lists of the transaction screen, checked and stored whole.
#include "fin_app/books/watchlists.hpp"
#include "fin_app/text_limits.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "books/records.hpp"
#include "fin_app/app.hpp"
#include "fin_core/text.hpp"
#include "json_list.hpp"

namespace fin_app {

namespace watchlists {

// Keeps the watch lists of the transaction screen as one setting that is read and replaced whole.
// save_watch_lists trims and checks every list before its single write, so one bad list leaves the
// stored setting as it was. from_json is the element reader both for plain text in read_list and
// for the setting in list.
fin_core::json::OrderedJson to_json(const WatchList& list) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["name"] = list.name;
  out["query"] = list.query;
  return out;
}

tl::expected<WatchList, std::string> from_json(const fin_core::json::Json& value) {
  MARLOW_ASSIGN_OR_RETURN(
      auto r, fin_core::json::Record::from(value, {"name", "query"}, "struct WatchList"));
  MARLOW_ASSIGN_OR_RETURN(auto name, r.str("name"));
  MARLOW_ASSIGN_OR_RETURN(auto query, r.str("query"));
  return WatchList{std::move(name), std::move(query)};
}

std::string write_list(const std::vector<WatchList>& lists) {
  return json_list::write(lists);
}

tl::expected<std::vector<WatchList>, std::string> read_list(std::string_view text) {
  return json_list::read<WatchList>(text, from_json);
}

using watchlists::WatchList;

Result<std::vector<WatchList>> list(const App& app) {
  return json_list::read_setting<WatchList>(app.db(), watchlists::kSetting, watchlists::from_json,
                                            "saved watch lists are unreadable: ");
}

Result<std::vector<WatchList>> save_watch_lists(App& app, const std::vector<WatchList>& lists) {
  // Exactly kMaxLists lists still pass.
  if (lists.size() > watchlists::kMaxLists)
    return fail(fmt::format("Keep it to {} watch lists or fewer.", watchlists::kMaxLists));
  std::vector<WatchList> kept;
  kept.reserve(lists.size());
  for (const WatchList& list : lists) {
    // Trimming comes first, so a name of spaces counts as empty, and the length and duplicate
    // checks see the text that will be stored.
    WatchList clean{fin_core::text::trim(list.name), fin_core::text::trim(list.query)};
    if (clean.name.empty() || clean.query.empty())
      return fail("Give each watch list a name and something to look for.");
    MARLOW_TRY(text_limits::check_name(clean.name, "watch list name"));
    MARLOW_TRY(text_limits::check(clean.query, text_limits::kNote, "search"));

    // Each name is compared with those already kept, ignoring case for ASCII letters only: "Rent"
    // followed by " rent" is refused.
    const bool seen = std::any_of(kept.begin(), kept.end(), [&](const WatchList& earlier) {
      return fin_core::text::iequals_ascii(earlier.name, clean.name);
    });
    if (seen) return fail(fmt::format("You already have a watch list called {}.", clean.name));
    kept.push_back(std::move(clean));
  }
  // The caller gets back the trimmed lists, just as they were stored.
  MARLOW_TRY(from_store(app.db().set_setting(watchlists::kSetting, watchlists::write_list(kept))));
  return kept;
}

}  // namespace watchlists

}  // namespace fin_app
