// fin_app/books/watchlists.hpp: named searches of the transaction screen, kept as one JSON list in
// the setting "watch_lists", in the user's order.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::watchlists {

inline constexpr std::string_view kSetting = "watch_lists";
inline constexpr std::size_t kMaxLists = 20;

struct WatchList {
  std::string name;
  std::string query;  // what to look for
  bool operator==(const WatchList&) const = default;
};

// {"name","query"}.
fin_core::json::OrderedJson to_json(const WatchList& list);
// An object or an array of the two values; both are required.
[[nodiscard]] tl::expected<WatchList, std::string> from_json(const fin_core::json::Json& value);

std::string write_list(const std::vector<WatchList>& lists);
[[nodiscard]] tl::expected<std::vector<WatchList>, std::string> read_list(std::string_view text);

// Absent: empty. "saved watch lists are unreadable: {}" when the setting does not read.
Result<std::vector<watchlists::WatchList>> list(const App& app);

// Replaces the stored lists by these, trimmed, in the given order; the first refused entry
// decides the message and nothing is written then. At most 20 lists.
Result<std::vector<watchlists::WatchList>> save_watch_lists(
    App& app, const std::vector<watchlists::WatchList>& lists);

}  // namespace fin_app::watchlists
