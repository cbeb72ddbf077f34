// fin_app/saved_views.hpp: named filters of the transaction screen, kept as one JSON list in
// the setting "saved_views", ordered by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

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

}  // namespace fin_app::saved_views
