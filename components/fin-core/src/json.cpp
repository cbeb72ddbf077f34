// json.cpp: strict JSON records. nlohmann keeps the last of repeated keys silently, so the
// reader builds the value itself through nlohmann's SAX interface and refuses them.
#include "fin_core/json.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

namespace fin_core::json {

std::string missing_field(std::string_view name) {
  return fmt::format("missing field `{}`", name);
}
std::string duplicate_field(std::string_view name) {
  return fmt::format("duplicate field `{}`", name);
}

// Names the value found as well as the type wanted: a string 5 where a number was wanted reads
// `string "5"`. Strings go through `write`, so quotes and control characters appear escaped.
std::string invalid_type(const Json& found, std::string_view expected) {
  std::string what;
  switch (found.type()) {
    case Json::value_t::null:
      what = "null";
      break;
    case Json::value_t::boolean:
      what = fmt::format("boolean `{}`", found.get<bool>());
      break;
    case Json::value_t::number_unsigned:
      what = fmt::format("integer `{}`", found.get<std::uint64_t>());
      break;
    case Json::value_t::number_integer:
      what = fmt::format("integer `{}`", found.get<std::int64_t>());
      break;
    case Json::value_t::number_float:
      what = fmt::format("floating point `{}`", found.get<double>());
      break;
    case Json::value_t::string:
      what = "string " + write(found);
      break;
    case Json::value_t::array:
      what = "sequence";
      break;
    // Objects are what normally arrive here.
    default:
      what = "map";
      break;
  }
  return fmt::format("invalid type: {}, expected {}", what, expected);
}

namespace {

// Drops nlohmann's "[json.exception.parse_error.101] " prefix.
std::string plain_message(const std::exception& e) {
  // The view looks into the exception's own text, so the result is copied into a string before
  // returning.
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    const auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

std::string invalid_type(std::string_view name, std::string_view what) {
  return fmt::format("invalid type for field `{}`: expected {}", name, what);
}

}  // namespace

namespace {

// Builds the value as nlohmann's own DOM reader does, refusing a repeated key against the object
// being built. (A parse callback that keeps a key set per object is ~50x slower on large text.)
class Builder {
 public:
  // With `repeats`, a repeated key is noted under its top-level key instead of refused.
  explicit Builder(Json& root, std::map<std::string, std::string, std::less<>>* repeats = nullptr)
      : root_(root), repeats_(repeats) {}
  // The top-level member `key`'s array of byte values goes to `bytes` instead of the value.
  void keep_bytes(std::string_view key, std::optional<std::vector<std::uint8_t>>& bytes) {
    // Only a view of the key and the address of the target are kept; both must outlive the parse.
    bytes_key_ = key;
    bytes_ = &bytes;
  }

  // The parser stops at the first callback that returns false. `put` always returns a place in the
  // value, so these callbacks go on; only `key` and `parse_error` stop it.
  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool v) { return put(v) != nullptr; }
  bool number_integer(Json::number_integer_t v) {
    if (in_bytes() && v >= 0 && v <= 255) return byte(static_cast<std::uint8_t>(v));
    return put(v) != nullptr;
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    // Within the array of bytes, 0 to 255 is collected and anything else goes to `put`, which ends
    // the collecting. For [1,2,300], 1 and 2 are collected, then 300 makes `put` write both back
    // as ordinary elements and add itself.
    if (in_bytes() && v <= 255) return byte(static_cast<std::uint8_t>(v));
    return put(v) != nullptr;
  }
  bool number_float(Json::number_float_t v, const std::string&) { return put(v) != nullptr; }
  bool string(Json::string_t& v) { return put(std::move(v)) != nullptr; }
  bool binary(Json::binary_t& v) { return put(std::move(v)) != nullptr; }
  bool start_object(std::size_t) {
    // `put` runs before the push, so the new object lands in its parent. The pointer stays good
    // because a parent gets no further element until the child is closed and popped.
    stack_.push_back(put(Json::object()));
    return true;
  }
  bool key(Json::string_t& k) {
    Json& object = *stack_.back();
    // With one container open the key belongs to the top level. It is copied here, as `k` is moved
    // away below.
    if (stack_.size() == 1) top_key_ = k;
    key_ = k;
    // Asked before operator[], which would create the member and make every key look repeated.
    if (object.contains(k)) {
      if (repeats_ == nullptr) {
        error_ = duplicate_field(k);
        return false;
      }
      // try_emplace keeps the first repeat under a top-level key: {"a":{"x":1,"x":2,"y":1,"y":2}}
      // notes only "x" for "a". A repeated top-level key is noted under itself. In both cases the
      // later value replaces the earlier.
      if (root_.is_object()) repeats_->try_emplace(top_key_, k);
    }
    // The member is made now and filled by the next `put`, which finds it through `slot_`.
    slot_ = &object[std::move(k)];
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    // Must be worked out before the push, while the stack still shows the parent. Only a direct
    // member of the top-level object counts, so the same key deeper down gives an ordinary array.
    const bool of_bytes =
        bytes_ != nullptr && stack_.size() == 1 && stack_.back()->is_object() && key_ == bytes_key_;
    stack_.push_back(put(Json::array()));
    if (of_bytes) {
      collecting_ = true;
      collected_.clear();
    }
    return true;
  }
  bool end_array() {
    // Still collecting at the end means that no other kind of element came. An empty array
    // therefore gives an empty vector and not an absent one, and the member in the value itself
    // stays an empty array.
    if (in_bytes()) {
      *bytes_ = std::move(collected_);
      collected_ = {};
      collecting_ = false;
    }
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Returning false makes sax_parse report failure, and `built` then fetches this text.
    error_ = plain_message(e);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // Directly inside the array of bytes, while it holds only bytes.
  bool in_bytes() const { return collecting_ && stack_.size() == 2; }
  bool byte(std::uint8_t b) {
    collected_.push_back(b);
    return true;
  }

  template <class V>
  Json* put(V&& v) {
    // Nested arrays and objects come through here too, before they are pushed, so they end the
    // collecting as well.
    if (collecting_ && stack_.size() == 2) {
      // Something other than a byte: the array is an ordinary value after all.
      collecting_ = false;
      Json& array = *stack_.back();
      // The bytes already taken go back in their order before the new element is added, so the
      // array reads as written.
      for (const std::uint8_t b : collected_) array.emplace_back(b);
      collected_ = {};
    }
    // No open container means that this is the outermost value, be it a scalar, an array or an
    // object.
    if (stack_.empty()) {
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      // Growing the array may move its earlier elements, but those are finished and no pointer on
      // the stack leads to them.
      top.emplace_back(std::forward<V>(v));
      return &top.back();
    }
    *slot_ = Json(std::forward<V>(v));
    return slot_;
  }

  Json& root_;
  std::map<std::string, std::string, std::less<>>* repeats_;
  // The open containers, outermost first. They point into the tree under `root_`, so that tree
  // must not be moved or copied over during the parse.
  std::vector<Json*> stack_;
  // Where the next member's value goes; set by `key` and meaningful only while the innermost
  // container is an object.
  Json* slot_ = nullptr;
  std::string top_key_;  // the top-level object's key being read
  std::string key_;      // the last key read, at any level
  std::string error_;
  std::string_view bytes_key_;
  std::optional<std::vector<std::uint8_t>>* bytes_ = nullptr;
  bool collecting_ = false;
  std::vector<std::uint8_t> collected_;
};

// The value the builder makes of the text, or its error.
tl::expected<Json, std::string> built(std::string_view text, Builder& builder, Json& root) {
  try {
    // Moved out only once the parser is done, because the builder's pointers lead into `root`. On
    // failure the half-built value is dropped with the caller's variable.
    if (Json::sax_parse(text.begin(), text.end(), &builder)) return std::move(root);
  } catch (const std::exception& e) {
    return tl::unexpected(plain_message(e));
  }
  return tl::unexpected(builder.error());
}

}  // namespace

tl::expected<Json, std::string> parse(std::string_view text) {
  // Declared before the builder, which keeps a reference to it.
  Json root;
  Builder builder(root);
  return built(text, builder, root);
}

tl::expected<Json, std::string> parse_noting_repeats(
    std::string_view text, std::map<std::string, std::string, std::less<>>& repeats) {
  Json root;
  // Handing over the map is what turns a repeated key from an error into a note.
  Builder builder(root, &repeats);
  return built(text, builder, root);
}

tl::expected<Json, std::string> parse_noting_repeats(
    std::string_view text, std::map<std::string, std::string, std::less<>>& repeats,
    std::string_view bytes_key, std::optional<std::vector<std::uint8_t>>& bytes) {
  Json root;
  Builder builder(root, &repeats);
  builder.keep_bytes(bytes_key, bytes);
  return built(text, builder, root);
}

std::string write(const OrderedJson& value) {
  // Compact, with UTF-8 left unescaped. The `replace` handler puts the replacement character for
  // invalid UTF-8, where the default would throw.
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}
std::string write(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append_text(std::string& out, std::string_view text) {
  // Printable ASCII without a quote or backslash is written as it is; anything else goes
  // through the writer, which escapes and replaces.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    // char may be signed, and a byte from 0x80 up would then compare as negative. Such bytes take
    // the slower way, since they may be invalid UTF-8.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  });
  if (!plain) {
    out += write(Json(std::string(text)));
    return;
  }
  out += '"';
  out.append(text);
  out += '"';
}

// Writes the simple kinds straight into `out`; floating-point numbers, arrays and objects fall to
// `write`, which makes a string of its own first.
void append(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      return;
    case Json::value_t::string:
      append_text(out, value.get_ref<const std::string&>());
      return;
    default:
      out += write(value);
  }
}

tl::expected<Record, std::string> Record::from(const Json& value,
                                               std::initializer_list<std::string_view> fields) {
  return from(value, std::vector<std::string_view>(fields));
}

tl::expected<Record, std::string> Record::from(const Json& value,
                                               const std::vector<std::string_view>& fields) {
  // An object is taken as it is: keys outside `fields` are not refused.
  if (value.is_object()) return Record(value);
  if (!value.is_array()) return tl::unexpected(std::string("invalid type: expected an object"));
  // An array is read by position and may be shorter than `fields`, not longer. With fields a, b
  // and c, [1,2] becomes {"a":1,"b":2} and c counts as missing, while four elements give "invalid
  // length 4, expected 3 elements".
  if (value.size() > fields.size())
    return tl::unexpected(
        fmt::format("invalid length {}, expected {} elements", value.size(), fields.size()));
  Json obj = Json::object();
  for (std::size_t i = 0; i < value.size(); ++i) obj[std::string(fields[i])] = value[i];
  return Record(std::move(obj));
}

tl::expected<Record, std::string> Record::from(const Json& value,
                                               std::initializer_list<std::string_view> fields,
                                               std::string_view what) {
  if (!value.is_object() && !value.is_array())
    return tl::unexpected(fmt::format("invalid type: expected {}", what));
  return from(value, std::vector<std::string_view>(fields));
}

const Json* Record::get(std::string_view name) const {
  const auto it = obj_.find(name);
  // The pointer leads into the record's own value, so it must not be kept beyond the record.
  return it == obj_.end() ? nullptr : &*it;
}

bool Record::has(std::string_view name) const {
  const Json* v = get(name);
  return v != nullptr && !v->is_null();
}

namespace {

template <class T, class Pick>
tl::expected<std::optional<T>, std::string> optional_field(const Record& r, std::string_view name,
                                                           std::string_view what, Pick pick) {
  const Json* v = r.get(name);
  // An absent field and a null are both a success without a value; only a value of another type is
  // an error.
  if (v == nullptr || v->is_null()) return std::optional<T>{};
  std::optional<T> got = pick(*v);
  if (!got) return tl::unexpected(invalid_type(name, what));
  return got;
}

template <class T>
tl::expected<T, std::string> required(tl::expected<std::optional<T>, std::string> got,
                                      const Record& r, std::string_view name) {
  if (!got) return tl::unexpected(got.error());
  if (!*got) {
    // The optional reader has merged absent and null, so the record is asked again to tell which
    // of them to report.
    const Json* v = r.get(name);
    if (v == nullptr) return tl::unexpected(missing_field(name));
    return tl::unexpected(fmt::format("invalid type for field `{}`: null", name));
  }
  return std::move(**got);
}

std::optional<std::string> pick_str(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}
std::optional<std::int64_t> pick_i64(const Json& v) {
  // is_number_integer is true for unsigned numbers too, hence the second test; they need the range
  // check below.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // 9223372036854775807 is the last value to pass. One more gives no value, and the caller
    // reports "expected an integer" instead of a negative number.
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}
std::optional<double> pick_f64(const Json& v) {
  // Whole numbers are accepted as well; beyond 2^53 they may be rounded to the nearest double.
  if (!v.is_number()) return std::nullopt;
  return v.get<double>();
}
std::optional<bool> pick_bool(const Json& v) {
  if (!v.is_boolean()) return std::nullopt;
  return v.get<bool>();
}

}  // namespace

tl::expected<std::optional<std::string>, std::string> Record::opt_str(std::string_view n) const {
  return optional_field<std::string>(*this, n, "a string", pick_str);
}
tl::expected<std::optional<std::int64_t>, std::string> Record::opt_i64(std::string_view n) const {
  return optional_field<std::int64_t>(*this, n, "an integer", pick_i64);
}
tl::expected<std::optional<double>, std::string> Record::opt_f64(std::string_view n) const {
  return optional_field<double>(*this, n, "a number", pick_f64);
}
tl::expected<std::optional<bool>, std::string> Record::opt_bool(std::string_view n) const {
  return optional_field<bool>(*this, n, "a boolean", pick_bool);
}

tl::expected<std::string, std::string> Record::str(std::string_view n) const {
  // The typed getters share this pattern: the optional form checks the type, then `required` turns
  // a missing or null field into an error.
  return required(opt_str(n), *this, n);
}
tl::expected<std::int64_t, std::string> Record::i64(std::string_view n) const {
  return required(opt_i64(n), *this, n);
}
tl::expected<double, std::string> Record::f64(std::string_view n) const {
  return required(opt_f64(n), *this, n);
}
tl::expected<bool, std::string> Record::boolean(std::string_view n) const {
  return required(opt_bool(n), *this, n);
}
tl::expected<Json, std::string> Record::value(std::string_view n) const {
  // Unlike the typed getters, this one accepts a null that is present and returns it as a value.
  const Json* v = get(n);
  if (v == nullptr) return tl::unexpected(missing_field(n));
  return *v;
}

}  // namespace fin_core::json
