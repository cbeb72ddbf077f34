// fin_core/json.hpp: the strict record reader and the field-order writer.
//
// Records from the page or from settings: a missing required key fails with
// "missing field `x`", a repeated key with "duplicate field `x`", unknown keys are
// ignored, and an array of the values in field order is accepted in place of the object.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace fin_core::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses JSON text, failing on syntax errors and on any object with a repeated key.
[[nodiscard]] tl::expected<Json, std::string> parse(std::string_view text);

// Parses JSON text, failing on syntax errors only. For each key of a top-level object whose
// value, or the key itself, repeats a key, `repeats` gets that key and the first repeated name,
// so that a reader can refuse a repeat only where it reads one. Of repeated keys the last stays.
[[nodiscard]] tl::expected<Json, std::string> parse_noting_repeats(
    std::string_view text, std::map<std::string, std::string, std::less<>>& repeats);
// The same for arguments that may carry a file as a list of its bytes: when the top-level
// member `bytes_key` is an array of whole numbers 0 to 255 and nothing else, its values go to
// `bytes`, one byte each, and the member is left an empty array. A JSON array takes some twenty
// times the memory of its text; this takes a quarter of it.
[[nodiscard]] tl::expected<Json, std::string> parse_noting_repeats(
    std::string_view text, std::map<std::string, std::string, std::less<>>& repeats,
    std::string_view bytes_key, std::optional<std::vector<std::uint8_t>>& bytes);

// Compact text with keys in insertion order; invalid UTF-8 is written as U+FFFD.
std::string write(const OrderedJson& value);
std::string write(const Json& value);
// The text as a JSON string, appended to `out` exactly as `write` writes it; for answers written
// field by field as their rows are read.
void append_text(std::string& out, std::string_view text);
// `write(value)` appended to `out`; the scalars that are most values are written without the
// general writer.
void append(std::string& out, const Json& value);

// A record's fields, read by name. Holds a copy of the object.
class Record {
 public:
  // `fields` is the record's field order, used when `value` is an array.
  [[nodiscard]] static tl::expected<Record, std::string> from(
      const Json& value, std::initializer_list<std::string_view> fields);
  [[nodiscard]] static tl::expected<Record, std::string> from(
      const Json& value, const std::vector<std::string_view>& fields);
  // As above; any value but an object or an array is refused with "invalid type: expected
  // {what}" ("struct SplitPart").
  [[nodiscard]] static tl::expected<Record, std::string> from(
      const Json& value, std::initializer_list<std::string_view> fields, std::string_view what);

  bool has(std::string_view name) const;         // present and not null
  const Json* get(std::string_view name) const;  // present (null included), else nullptr

  // Required fields: "missing field `x`" when absent; a wrong type gives
  // "invalid type for field `x`: expected {what}".
  [[nodiscard]] tl::expected<std::string, std::string> str(std::string_view name) const;
  [[nodiscard]] tl::expected<std::int64_t, std::string> i64(std::string_view name) const;
  [[nodiscard]] tl::expected<double, std::string> f64(std::string_view name) const;
  [[nodiscard]] tl::expected<bool, std::string> boolean(std::string_view name) const;
  [[nodiscard]] tl::expected<Json, std::string> value(std::string_view name) const;

  // Optional fields: absent or null gives none; a wrong type is still an error.
  [[nodiscard]] tl::expected<std::optional<std::string>, std::string> opt_str(
      std::string_view name) const;
  [[nodiscard]] tl::expected<std::optional<std::int64_t>, std::string> opt_i64(
      std::string_view name) const;
  [[nodiscard]] tl::expected<std::optional<double>, std::string> opt_f64(
      std::string_view name) const;
  [[nodiscard]] tl::expected<std::optional<bool>, std::string> opt_bool(
      std::string_view name) const;

  const Json& object() const { return obj_; }

 private:
  explicit Record(Json obj) : obj_(std::move(obj)) {}
  Json obj_;
};

// A JSON array of records in `text`, read strictly as a whole: each element by `read_one` (a
// value to an expected record whose error is a message), the first that does not read failing
// the list with its message. Text that is not JSON gives the parser's message; any other value
// "invalid type: expected {sequence}" ("a sequence", "a sequence of rules").
template <class T, class ReadOne>
[[nodiscard]] tl::expected<std::vector<T>, std::string> read_list(std::string_view text,
                                                                  ReadOne read_one,
                                                                  std::string_view sequence) {
  auto value = parse(text);
  if (!value) return tl::unexpected(std::move(value.error()));
  if (!value->is_array()) return tl::unexpected("invalid type: expected " + std::string(sequence));
  std::vector<T> items;
  items.reserve(value->size());
  for (const Json& item : *value) {
    auto one = read_one(item);
    if (!one) return tl::unexpected(std::move(one.error()));
    items.push_back(std::move(*one));
  }
  return items;
}

// A compact JSON array of records, each written by `write_one` (a record to OrderedJson), in
// list order.
template <class Items, class WriteOne>
std::string write_list(const Items& items, WriteOne write_one) {
  OrderedJson list = OrderedJson::array();
  for (const auto& item : items) list.push_back(write_one(item));
  return write(list);
}

// Where a value sits in a text, one step per level from the top: an object's key or an array's
// position.
using Step = std::variant<std::string, std::size_t>;
using Path = std::vector<Step>;

// As `parse`, but a repeated key's message tells where it was found:
// "duplicate field `x` at line 2 column 8". Syntax errors carry their place already.
[[nodiscard]] tl::expected<Json, std::string> parse_located(std::string_view text);
// "{message} at line {} column {}", the place being where the value at `path` ends in `text`
// (the column counts the bytes of that line up to it); the text's end when no value is there.
std::string located(std::string_view text, const Path& path, std::string_view message);

std::string missing_field(std::string_view name);    // "missing field `x`"
std::string duplicate_field(std::string_view name);  // "duplicate field `x`"
// What a reader found in place of what it expected: "invalid type: integer `5`, expected a
// string" (null, boolean `true`, integer `5`, floating point `1.5`, string "x", sequence, map).
std::string invalid_type(const Json& found, std::string_view expected);

}  // namespace fin_core::json
