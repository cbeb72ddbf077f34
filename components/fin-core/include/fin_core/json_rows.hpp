// fin_core/json_rows.hpp: records read and written through a table of their members.
//
// A row type R gets `template <> struct RowTable<R>` with a `static const Table<R>& get()`
// listing its members in declaration order. One reader then serves every row, in both shapes:
// - an object: keys matched exactly, unknown keys skipped, the first required member missing
//   in declaration order gives "missing field `x`";
// - an array of the members in declaration order: the first required member past its end gives
//   "invalid length {i}, expected struct R with {n} elements", more elements than members give
//   "invalid length {len}, expected fewer elements in array" (from text: "trailing characters").
// Null is read only into optional members, as absent. Integers must be written as integers
// (62.0 is a floating point) within the member's width. Reads from text end their message with
// " at line L column C"; reads from a value carry no place.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_core::json::rows {

// A read failure and the place of the value it concerns.
struct Fault {
  std::string message;
  Path path;                              // from the top, filled in on the way out
  std::optional<std::size_t> extra_at{};  // an array with more elements than members
};
using Read = tl::expected<void, Fault>;

// When a writer writes a member.
enum class Write {
  Always,    // optional members absent are written as null
  Present,   // optional members: only when present
  NonEmpty,  // texts, lists and maps: only when not empty
  True,      // flags: only when true
  NonZero,   // integers: only when not 0
};

template <class Row>
struct Member {
  std::string_view name;
  bool required = false;
  std::function<Read(const Json&, Row&)> read;
  std::function<void(const Row&, OrderedJson&)> write;  // adds the key, or leaves it out
};

template <class Row>
struct Table {
  std::string_view name;  // "PersonRow": messages say "struct PersonRow"
  std::vector<Member<Row>> members;
};

template <class Row>
struct RowTable;  // specialised per row type

template <class T>
concept TableRow = requires {
  RowTable<T>::get();
};

// ---- Values ----

template <class T>
struct ValueIo;

template <class T>
Read read_value(const Json& v, T& out) {
  return ValueIo<T>::read(v, out);
}
template <class T>
OrderedJson write_value(const T& value) {
  return ValueIo<T>::write(value);
}

inline Fault type_fault(const Json& found, std::string_view expected) {
  return Fault{invalid_type(found, expected), {}};
}

template <>
struct ValueIo<std::string> {
  static Read read(const Json& v, std::string& out) {
    if (!v.is_string()) return tl::unexpected(type_fault(v, "a string"));
    out = v.get<std::string>();
    return {};
  }
  static OrderedJson write(const std::string& s) { return s; }
};

template <>
struct ValueIo<bool> {
  static Read read(const Json& v, bool& out) {
    if (!v.is_boolean()) return tl::unexpected(type_fault(v, "a boolean"));
    out = v.get<bool>();
    return {};
  }
  static OrderedJson write(bool b) { return b; }
};

// Any JSON number, integers included.
template <>
struct ValueIo<double> {
  static Read read(const Json& v, double& out) {
    if (!v.is_number()) return tl::unexpected(type_fault(v, "f64"));
    out = v.get<double>();
    return {};
  }
  static OrderedJson write(double d) { return d; }
};

template <class I>
requires std::is_integral_v<I> &&(!std::is_same_v<I, bool>)struct ValueIo<I> {
  static constexpr std::string_view width() {
    if constexpr (std::is_same_v<I, std::int32_t>)
      return "i32";
    else if constexpr (std::is_same_v<I, std::int64_t>)
      return "i64";
    else if constexpr (std::is_same_v<I, std::uint64_t>)
      return "u64";
    else if constexpr (std::is_same_v<I, std::uint32_t>)
      return "u32";
    else
      return "an integer";
  }
  static Read read(const Json& v, I& out) {
    if (!v.is_number_integer()) return tl::unexpected(type_fault(v, width()));
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        return tl::unexpected(
            Fault{fmt::format("invalid value: integer `{}`, expected {}", u, width()), {}});
      out = static_cast<I>(u);
      return {};
    }
    const auto s = v.get<std::int64_t>();
    if (!std::in_range<I>(s))
      return tl::unexpected(
          Fault{fmt::format("invalid value: integer `{}`, expected {}", s, width()), {}});
    out = static_cast<I>(s);
    return {};
  }
  static OrderedJson write(I i) { return i; }
};

template <class T>
struct ValueIo<std::optional<T>> {
  static Read read(const Json& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    T inner{};
    if (auto r = read_value(v, inner); !r) return r;
    out = std::move(inner);
    return {};
  }
  static OrderedJson write(const std::optional<T>& o) {
    return o ? write_value(*o) : OrderedJson(nullptr);
  }
};

template <class T>
struct ValueIo<std::vector<T>> {
  static Read read(const Json& v, std::vector<T>& out) {
    if (!v.is_array()) return tl::unexpected(type_fault(v, "a sequence"));
    std::vector<T> items;
    items.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      T item{};
      if (auto r = read_value(v[i], item); !r) {
        r.error().path.insert(r.error().path.begin(), Step{i});
        return r;
      }
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return {};
  }
  static OrderedJson write(const std::vector<T>& items) {
    OrderedJson a = OrderedJson::array();
    for (const T& item : items) a.push_back(write_value(item));
    return a;
  }
};

template <>
struct ValueIo<std::map<std::string, std::string>> {
  static Read read(const Json& v, std::map<std::string, std::string>& out) {
    if (!v.is_object()) return tl::unexpected(type_fault(v, "a map"));
    std::map<std::string, std::string> m;
    for (const auto& [k, item] : v.items()) {
      if (!item.is_string()) {
        Fault f = type_fault(item, "a string");
        f.path.push_back(Step{k});
        return tl::unexpected(std::move(f));
      }
      m.emplace(k, item.get<std::string>());
    }
    out = std::move(m);
    return {};
  }
  static OrderedJson write(const std::map<std::string, std::string>& m) {
    OrderedJson o = OrderedJson::object();
    for (const auto& [k, v] : m) o[k] = v;
    return o;
  }
};

// A member kept whole as JSON (an object or an array), read by its own feature.
template <>
struct ValueIo<Json> {
  static Read read(const Json& v, Json& out) {
    if (!v.is_object() && !v.is_array()) return tl::unexpected(type_fault(v, "a map"));
    out = v;
    return {};
  }
  static OrderedJson write(const Json& v) { return OrderedJson::parse(v.dump()); }
};

template <TableRow Row>
struct ValueIo<Row> {
  static Read read(const Json& v, Row& out) {
    const Table<Row>& t = RowTable<Row>::get();
    const std::size_t n = t.members.size();
    Row row{};
    if (v.is_object()) {
      std::vector<bool> seen(n, false);
      for (const auto& [key, value] : v.items()) {
        for (std::size_t i = 0; i < n; ++i) {
          if (t.members[i].name != key) continue;
          if (auto r = t.members[i].read(value, row); !r) {
            r.error().path.insert(r.error().path.begin(), Step{key});
            return r;
          }
          seen[i] = true;
          break;
        }
      }
      for (std::size_t i = 0; i < n; ++i)
        if (t.members[i].required && !seen[i])
          return tl::unexpected(Fault{missing_field(t.members[i].name), {}});
    } else if (v.is_array()) {
      const std::size_t len = v.size();
      for (std::size_t i = 0; i < n; ++i) {
        if (i >= len) {
          if (t.members[i].required)
            return tl::unexpected(Fault{
                fmt::format("invalid length {}, expected struct {} with {} elements", i, t.name, n),
                {}});
          continue;
        }
        if (auto r = t.members[i].read(v[i], row); !r) {
          r.error().path.insert(r.error().path.begin(), Step{i});
          return r;
        }
      }
      if (len > n)
        return tl::unexpected(
            Fault{fmt::format("invalid length {}, expected fewer elements in array", len), {}, n});
    } else {
      return tl::unexpected(type_fault(v, fmt::format("struct {}", t.name)));
    }
    out = std::move(row);
    return {};
  }
  static OrderedJson write(const Row& row) {
    OrderedJson o = OrderedJson::object();
    for (const Member<Row>& m : RowTable<Row>::get().members) m.write(row, o);
    return o;
  }
};

// ---- Members ----

template <class T>
bool written(const T& value, Write when) {
  switch (when) {
    case Write::Always:
      return true;
    case Write::Present:
      if constexpr (requires { value.has_value(); }) return value.has_value();
      return true;
    case Write::NonEmpty:
      if constexpr (requires { value.empty(); }) return !value.empty();
      return true;
    case Write::True:
      if constexpr (std::is_same_v<T, bool>) return value;
      return true;
    case Write::NonZero:
      if constexpr (std::is_integral_v<T>) return value != 0;
      return true;
  }
  return true;
}

// A member held in `field`; absent on read, it keeps the row's default value.
template <class Row, class T>
Member<Row> member(std::string_view name, T Row::*field, bool required,
                   Write when = Write::Always) {
  return Member<Row>{name, required,
                     [field](const Json& v, Row& row) { return read_value(v, row.*field); },
                     [name, field, when](const Row& row, OrderedJson& o) {
                       if (written(row.*field, when))
                         o[std::string(name)] = write_value(row.*field);
                     }};
}

// ---- Whole records ----

// Messages of a value read carry no place.
template <class Row>
tl::expected<Row, std::string> from_value(const Json& value) {
  Row row{};
  if (auto r = read_value(value, row); !r) return tl::unexpected(std::move(r.error().message));
  return row;
}

// The fault placed in `text`: where the faulty value ends, or the element past the last member.
inline std::string place(std::string_view text, Fault fault) {
  if (fault.extra_at) {
    fault.path.push_back(Step{*fault.extra_at});
    return located(text, fault.path, "trailing characters");
  }
  return located(text, fault.path, fault.message);
}

// Syntax errors and repeated keys are refused with their place, then the value is read.
template <class Row>
tl::expected<Row, std::string> from_text(std::string_view text) {
  auto value = parse_located(text);
  if (!value) return tl::unexpected(std::move(value.error()));
  Row row{};
  if (auto r = read_value(*value, row); !r)
    return tl::unexpected(place(text, std::move(r.error())));
  return row;
}

template <class Row>
OrderedJson to_ordered(const Row& row) {
  return write_value(row);
}
template <class Row>
std::string to_text(const Row& row) {
  return write(write_value(row));
}
// One member per line, two spaces per level.
template <class Row>
std::string to_pretty(const Row& row) {
  return write_value(row).dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}
// A JSON value holds its keys in ascending byte order.
template <class Row>
Json to_value(const Row& row) {
  return Json::parse(to_text(row));
}

}  // namespace fin_core::json::rows
