// fin_app/text_limits.hpp: how long a text a person may give the books. Far beyond anything
// typed by hand; the limits keep one field from filling the store and every answer that lists
// it. Counted in Unicode characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"

namespace fin_app::text_limits {

// Payees, the names of categories, groups, merchants, views, lists and rules, a line's tags,
// and each text of a smart rule.
inline constexpr std::size_t kName = 1000;
// A line's note.
inline constexpr std::size_t kNote = 10000;

// "Keep the {what} to {limit} characters or fewer." when `text` is longer; nothing is written
// by an operation that gets this answer.
Result<void> check(std::string_view text, std::size_t limit, std::string_view what);
// 10000 as "10,000".
std::string with_commas(std::uint64_t n);
inline Result<void> check_name(std::string_view text, std::string_view what) {
  return check(text, kName, what);
}

}  // namespace fin_app::text_limits
