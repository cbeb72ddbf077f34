// records.hpp: reading and writing the page's small records (split parts and shares, the
// category undo).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_app::records {

// The shape of split parts and shares: a category, a whole number under `number_key` ("cents",
// "basisPoints") and an optional side.
struct CategoryNumber {
  std::string category;
  std::int64_t number = 0;
  std::optional<std::string> side;
};

// `category` and the number are required; `side` may be absent or null. As an array all three
// elements are required, `side` as null at least.
inline tl::expected<CategoryNumber, std::string> category_number(const fin_core::json::Json& value,
                                                                 std::string_view what,
                                                                 std::string_view number_key) {
  constexpr std::size_t kElements = 3;
  if (value.is_array() && value.size() < kElements)
    return tl::unexpected(fmt::format("invalid length {}, expected {} with {} elements",
                                      value.size(), what, kElements));
  MARLOW_ASSIGN_OR_RETURN(
      auto r, fin_core::json::Record::from(value, {"category", number_key, "side"}, what));
  MARLOW_ASSIGN_OR_RETURN(auto category, r.str("category"));
  MARLOW_ASSIGN_OR_RETURN(auto number, r.i64(number_key));
  MARLOW_ASSIGN_OR_RETURN(auto side, r.opt_str("side"));
  return CategoryNumber{std::move(category), number, std::move(side)};
}

// Keys in that order, `side` left out when none.
inline fin_core::json::OrderedJson category_number_json(std::string_view category,
                                                        std::string_view number_key,
                                                        std::int64_t number,
                                                        const std::optional<std::string>& side) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["category"] = category;
  out[std::string(number_key)] = number;
  if (side) out["side"] = *side;
  return out;
}

}  // namespace fin_app::records
