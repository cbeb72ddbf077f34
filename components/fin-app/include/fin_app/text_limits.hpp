// fin_app/text_limits.hpp: how long a text a person may give the books. Far beyond anything
// typed by hand; the limits keep one field from filling the store and every answer that lists
// it. Counted in Unicode characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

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

// Outside texts (a backup's, a partner's) are kept as a statement's are: plain, with every
// control character a space and no direction mark (fin_core::text::plain_text), and no longer
// than `limit` characters. `cut` is set when it had to be cut.
std::string kept(std::string_view text, std::size_t limit, bool& cut);
// Every text in `value`, its objects' member names too, kept so (of two names kept alike the
// later member stays); walked without recursion, so no depth of it can exhaust the stack.
// Answers how many texts had to be cut; `changed` is set when any text was made plain or cut.
std::size_t keep_texts(fin_core::json::Json& value, std::size_t limit, bool* changed = nullptr);
// What is read of an outside text before it is cut: `limit` characters of at most four bytes,
// and one more, so that a longer text costs no more than this.
constexpr std::size_t read_bytes(std::size_t limit) {
  return (limit + 1) * 4;
}

}  // namespace fin_app::text_limits
