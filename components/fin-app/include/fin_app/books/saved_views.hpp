// fin_app/books/saved_views.hpp: named filters of the transaction screen, kept as one JSON list in
// the setting "saved_views", ordered by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::saved_views {

inline constexpr std::string_view kSetting = "saved_views";
inline constexpr std::size_t kMaxViews = 30;

struct SavedView {
  std::string name;
  std::string query;
  bool only_uncategorized = false;
  std::string side;                   // as the page sent it
  std::optional<std::uint32_t> days;  // a window of that many recent days
  std::optional<std::string> from;    // "%Y-%m-%d"
  std::optional<std::string> to;
  bool operator==(const SavedView&) const = default;
};

// {"name","query","onlyUncategorized","side","days","from","to"}; the last three left out when
// absent.
fin_core::json::OrderedJson to_json(const SavedView& view);
// An object or an array of the values in key order; only `name` is required.
[[nodiscard]] tl::expected<SavedView, std::string> from_json(const fin_core::json::Json& value);

std::string write_list(const std::vector<SavedView>& views);
// The reader's message when the text is not a JSON array of views.
[[nodiscard]] tl::expected<std::vector<SavedView>, std::string> read_list(std::string_view text);

// The views without any whose name equals `name` with ASCII letter case ignored; the others
// keep their order.
std::vector<SavedView> without_name(std::vector<SavedView> views, std::string_view name);
// Sorted by the Unicode lower case of the names, then byte order; equal forms keep their order.
void order(std::vector<SavedView>& views);

// Absent: empty. "saved views are unreadable: {}" when the setting does not read.
Result<std::vector<saved_views::SavedView>> list(const App& app);

// Adds the view with its name and query trimmed, replacing any of that name in any ASCII
// case; the list after, in name order. At most 30 views.
Result<std::vector<saved_views::SavedView>> save_view(App& app, saved_views::SavedView view);

// Removes the views of the trimmed name in any ASCII case; an unknown name is no error.
Result<std::vector<saved_views::SavedView>> delete_view(App& app, std::string_view name);

// Writes the list as given.
Result<void> store_views(App& app, const std::vector<saved_views::SavedView>& views);

}  // namespace fin_app::saved_views
