// table_reader.hpp: the strict reader of the compiled-in tax tables. Records refuse a repeated
// key, name the first missing required key in declared order, skip unknown keys and may come as
// an array of their values in declared order; maps (codes, filing statuses) keep the later of a
// repeated key. Every error carries the line and column of the text where it was found.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/tax/brackets.hpp"

namespace fin_plan::tax::table {

using Json = fin_core::json::Json;

// Where a value sits below the top of the text: the key of an object or a position in an
// array, for every level. Lives on the reader's stack; `up` is the level above.
struct At {
  const At* up = nullptr;
  std::string_view key;  // empty for a position
  std::size_t index = 0;

  At child(std::string_view k) const { return At{this, k, 0}; }
  At child(std::size_t i) const { return At{this, {}, i}; }
};

// One step of a path kept beyond the reader's stack.
struct Step {
  std::string key;
  std::size_t index = 0;
  bool operator==(const Step&) const = default;
};
using Path = std::vector<Step>;

Path path_of(const At& at);

struct ReadError {
  std::string message;
  Path path;                          // the value the message is about
  std::optional<std::size_t> offset;  // known already (a repeated key), else found from `path`
};

template <class T>
using Read = tl::expected<T, ReadError>;

tl::unexpected<ReadError> fail(const At& at, std::string message);
// "invalid type: {what `v` is}, expected {expected}".
tl::unexpected<ReadError> wrong_type(const Json& v, const At& at, std::string_view expected);

// Repeated keys of the text's objects, found before the values are read: the object's path,
// the key and where its second appearance ends.
struct Repeat {
  Path object;
  std::string key;
  std::size_t offset = 0;
};

// What every reader of one text shares.
struct Context {
  std::vector<Repeat> repeats;
};

// Readers of one value.
Read<std::int64_t> cents(const Json& v, const At& at, const Context& cx);
Read<double> number(const Json& v, const At& at, const Context& cx);
Read<bool> flag(const Json& v, const At& at, const Context& cx);
Read<std::string> text(const Json& v, const At& at, const Context& cx);
Read<std::uint8_t> age(const Json& v, const At& at, const Context& cx);
Read<std::int32_t> year(const Json& v, const At& at, const Context& cx);
Read<brackets::BracketTable> bracket_table(const Json& v, const At& at, const Context& cx);

template <class T>
using Reader = Read<T> (*)(const Json&, const At&, const Context&);

// A list whose every element `read` reads.
template <class T>
Read<std::vector<T>> list(const Json& v, const At& at, const Context& cx, Reader<T> read);

// A two-element array.
template <class A, class B>
Read<std::pair<A, B>> pair(const Json& v, const At& at, const Context& cx, Reader<A> first,
                           Reader<B> second);

Read<std::vector<std::pair<std::int64_t, std::int64_t>>> cents_pairs(const Json& v, const At& at,
                                                                     const Context& cx);
Read<std::vector<std::pair<std::int64_t, double>>> share_pairs(const Json& v, const At& at,
                                                               const Context& cx);

// An object read as a map: `each` gets every key and value, in the text's order; a repeated key
// has already been collapsed to its later value.
Read<void> map(const Json& v, const At& at,
               const std::function<Read<void>(const std::string&, const Json&, const At&)>& each);

// How a record's key may be left out.
enum class Need {
  Required,   // missing or null fails
  Defaulted,  // missing takes the default; null fails
  Optional,   // missing or null is absent; the array form must still give it (null if empty)
  Loose,      // missing or null is absent, and the array form may stop before it
};

struct Key {
  std::string_view name;
  Need need;
};

// One record being read.
class Fields {
 public:
  // Opens `v` as the record of `keys`, in declared order. Fails for a repeated key, a value that
  // is neither object nor array, or an array of the wrong length.
  static Read<Fields> open(const Json& v, const At& at, const Context& cx,
                           std::span<const Key> keys);

  // The value of a required key.
  template <class T>
  Read<T> required(std::string_view key, Reader<T> read) const {
    const Json* v = find(key);
    if (v == nullptr)
      return tl::unexpected(ReadError{fin_core::json::missing_field(key), path_of(*at_), {}});
    const At here = child(key);
    if (v->is_null()) return fail(here, null_message(key));
    return read(*v, here, *cx_);
  }

  // A key with a default: missing gives `fallback`.
  template <class T>
  Read<T> defaulted(std::string_view key, T fallback, Reader<T> read) const {
    const Json* v = find(key);
    if (v == nullptr) return fallback;
    const At here = child(key);
    if (v->is_null()) return fail(here, null_message(key));
    return read(*v, here, *cx_);
  }

  // An optional key: missing or null gives none.
  template <class T>
  Read<std::optional<T>> optional(std::string_view key, Reader<T> read) const {
    const Json* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<T>{};
    auto got = read(*v, child(key), *cx_);
    if (!got) return tl::unexpected(std::move(got.error()));
    return std::optional<T>(std::move(*got));
  }

 private:
  Fields(const Json& v, const At& at, const Context& cx, std::span<const Key> keys)
      : v_(&v), at_(&at), cx_(&cx), keys_(keys) {}
  const Json* find(std::string_view key) const;
  At child(std::string_view key) const;
  static std::string null_message(std::string_view key);

  const Json* v_;
  const At* at_;
  const Context* cx_;
  std::span<const Key> keys_;
};

// Fills a record's fields in turn; after the first failure the later keys are not read, and
// `done` gives that failure.
class Fill {
 public:
  explicit Fill(const Fields& fields) : fields_(fields) {}

  template <class T>
  Fill& required(std::string_view key, T& out, Reader<T> read) {
    if (!error_) keep(fields_.required<T>(key, read), out);
    return *this;
  }
  // `out` holds the default.
  template <class T>
  Fill& defaulted(std::string_view key, T& out, Reader<T> read) {
    if (!error_) keep(fields_.defaulted<T>(key, out, read), out);
    return *this;
  }
  template <class T>
  Fill& optional(std::string_view key, std::optional<T>& out, Reader<T> read) {
    if (!error_) keep(fields_.optional<T>(key, read), out);
    return *this;
  }

  template <class T>
  Read<T> done(T value) {
    if (error_) return tl::unexpected(std::move(*error_));
    return value;
  }

 private:
  template <class T, class U>
  void keep(Read<T> got, U& out) {
    if (got) {
      out = std::move(*got);
    } else {
      error_ = std::move(got.error());
    }
  }

  const Fields& fields_;
  std::optional<ReadError> error_;
};

// Reads a whole text: finds repeated keys and syntax errors first (`is_map` tells the objects
// whose repeated keys are allowed), then runs `read` on the parsed value. An error gives its
// message followed by " at line L column C".
template <class T>
tl::expected<T, std::string> read_text(
    std::string_view text, const std::function<bool(const Path&)>& is_map,
    const std::function<Read<T>(const Json&, const Context&)>& read);

// Stops the program over a compiled-in table that does not read: `what`, a colon and the error
// on standard error, then abort. Only a defective build gets here.
[[noreturn]] void stop(std::string_view what, const std::string& error);

// The pieces of `read_text` that do not depend on the value read.
namespace detail {
struct Parsed {
  Json value;
  Context context;
};
tl::expected<Parsed, std::string> parse(std::string_view text,
                                        const std::function<bool(const Path&)>& is_map);
std::string located(std::string_view text, const ReadError& error);
}  // namespace detail

template <class T>
tl::expected<T, std::string> read_text(
    std::string_view text, const std::function<bool(const Path&)>& is_map,
    const std::function<Read<T>(const Json&, const Context&)>& read) {
  auto parsed = detail::parse(text, is_map);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  auto got = read(parsed->value, parsed->context);
  if (!got) return tl::unexpected(detail::located(text, got.error()));
  return std::move(*got);
}

template <class T>
Read<std::vector<T>> list(const Json& v, const At& at, const Context& cx, Reader<T> read) {
  if (!v.is_array()) return wrong_type(v, at, "a list");
  std::vector<T> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto one = read(v[i], at.child(i), cx);
    if (!one) return tl::unexpected(std::move(one.error()));
    out.push_back(std::move(*one));
  }
  return out;
}

template <class A, class B>
Read<std::pair<A, B>> pair(const Json& v, const At& at, const Context& cx, Reader<A> first,
                           Reader<B> second) {
  if (!v.is_array()) return wrong_type(v, at, "a pair [first, second]");
  if (v.size() != 2)
    return fail(at, fmt::format("invalid length {}, expected 2 elements", v.size()));
  auto a = first(v[0], at.child(std::size_t{0}), cx);
  if (!a) return tl::unexpected(std::move(a.error()));
  auto b = second(v[1], at.child(std::size_t{1}), cx);
  if (!b) return tl::unexpected(std::move(b.error()));
  return std::pair<A, B>(std::move(*a), std::move(*b));
}

}  // namespace fin_plan::tax::table
