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
#include "fin_core/json_bounded.hpp"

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

// How an outside value (a backup's, a partner's) is read, so that no value of a file of any size
// is ever held whole: each text to `read_bytes(limit)`, and in all `value_bytes` of its compact
// text, past which its further list entries and object members are dropped as they are read.
constexpr fin_core::json::Bounds read_bounds(std::size_t limit, std::size_t value_bytes) {
  return {read_bytes(limit), value_bytes};
}
// A setting's text, or one field of it. No setting the books write comes near: the largest a
// page bounds, 200 holdings with names of 1,000 characters, is under a megabyte.
inline constexpr std::size_t kSettingBytes = std::size_t{4} << 20;
// The most parts a person may split a line into.
inline constexpr std::size_t kSplitParts = 2000;
// The most one part takes as an outside value is read (see fin_core::json::Kept): its category
// of a name's length, its amount, side and owner, and their names.
inline constexpr std::size_t kSplitPartBytes = read_bytes(kName) + 256;
// A line's split parts: room for the most parts of the largest kind, so that whatever a person
// made comes in whole, and a list past it is none a person made.
inline constexpr std::size_t kSplitsBytes = kSplitParts * kSplitPartBytes;
// "Keep a split to 2,000 parts or fewer." past kSplitParts.
Result<void> check_split_parts(std::size_t parts);
// A document's fields: the labelled amounts read from it, a few dozen characters each; in all
// the characters of a note, which this holds as the reader counts them.
inline constexpr std::size_t kFieldsChars = kNote;
inline constexpr std::size_t kFieldsBytes = read_bytes(kFieldsChars);

// What keeping an outside value left out.
struct Shortened {
  std::size_t texts = 0;  // texts cut to their limit
  std::size_t lists = 0;  // lists and objects whose further entries were dropped
  Shortened& operator+=(const Shortened& o) {
    texts += o.texts;
    lists += o.lists;
    return *this;
  }
  bool any() const { return texts != 0 || lists != 0; }
};
// A JSON text from outside (a setting's whole text, a document's fields) kept as its texts are:
// read within `value_bytes`, each text of it kept to `limit`, and written again only when
// anything had to change. Text that is not JSON is kept as one text.
std::string keep_json_text(std::string_view text, std::size_t limit, std::size_t value_bytes,
                           Shortened& shortened);
// Of a document's fields read from outside (their list, or object), only the first entries, each
// whole, that fit in kFieldsChars characters of compact text once their texts are kept to a
// name's length; answers whether any had to go. What it keeps it keeps again.
bool keep_fields_within(fin_core::json::Json& value);
// A document's fields from outside as the store keeps them: read within kFieldsBytes, held to
// kFieldsChars as above, and each label kept to a name's length.
std::string kept_fields(std::string_view text, Shortened& shortened);

}  // namespace fin_app::text_limits
