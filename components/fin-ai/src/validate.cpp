// validate.cpp: recursive schema check; stops at the first violation, in the order of the steps.
#include "fin_ai/validate.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_ai::validate {

using nlohmann::json;

namespace {

// Checks a JSON value against a schema and returns the first violation as text, or nothing when
// the value passes. check tests the keywords that apply to any value first, then the limits for
// the value's own kind, and calls itself for array items and object members with a longer path.
// The helpers read type names and bounds, compare values strictly and write limits as plain
// decimals. The texts end up in the retry prompt through check_output, so their wording is read by
// the model.
bool matches_type(std::string_view name, const json& v) {
  if (name == "null") return v.is_null();
  if (name == "boolean") return v.is_boolean();
  if (name == "integer") {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    const double x = v.get<double>();
    // 3.0 counts as an integer, while 3.5 leaves 0.5 and doesn't. Infinity minus itself is not a
    // number, so it fails too.
    return x - std::trunc(x) == 0.0;
  }
  if (name == "number") return v.is_number();
  if (name == "string") return v.is_string();
  if (name == "array") return v.is_array();
  if (name == "object") return v.is_object();
  return true;  // a name outside the table matches everything
}

// A keyword's count bound, taken only when it is a non-negative integer.
std::optional<std::uint64_t> count_bound(const json& schema, const char* key) {
  const auto it = schema.find(key);
  if (it == schema.end()) return std::nullopt;
  // The parser stores non-negative whole numbers as unsigned, so this is the usual case; the
  // signed branch serves values built in code. A bound written as 20.0 is a float and is ignored.
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(it->get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<double> number_bound(const json& schema, const char* key) {
  const auto it = schema.find(key);
  if (it == schema.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

std::string shortest_decimal(double x) {
  if (!std::isfinite(x)) return fmt::format("{}", x);
  if (x == std::trunc(x)) {
    // Below this limit the value fits a signed 64-bit integer, whose maximum is about 9.22e18;
    // casting a larger one would be undefined.
    if (std::fabs(x) < 9.2e18) return std::to_string(static_cast<std::int64_t>(x));
    return fmt::format("{:.0f}", x);
  }
  // Stops at the first precision that reads back as the same double. For 0.25 one digit gives 0.2,
  // which differs, and two give 0.25.
  for (int precision = 1; precision <= 400; ++precision) {
    const std::string s = fmt::format("{:.{}f}", x, precision);
    if (std::strtod(s.c_str(), nullptr) == x) return s;
  }
  return fmt::format("{}", x);
}

bool same_value(const json& a, const json& b) {
  // Stricter than the library's own comparison, which converts between number kinds: here 1 and
  // 1.0 are different values.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_value(a[i], b[i])) return false;
      }
      return true;
    }
    case json::value_t::object: {
      // With equal sizes, finding every key of `a` in `b` proves the key sets are the same, so no
      // pass over `b` is needed.
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(); it != a.end(); ++it) {
        const auto other = b.find(it.key());
        if (other == b.end() || !same_value(*it, *other)) return false;
      }
      return true;
    }
    default:
      return a == b;  // same kind: nlohmann compares the content
  }
}

std::optional<std::string> check(const json& schema, const json& value, const std::string& path) {
  if (!schema.is_object()) return std::nullopt;

  if (const auto t = schema.find("type"); t != schema.end()) {
    std::vector<std::string> names;
    if (t->is_string()) {
      names.push_back(t->get<std::string>());
    } else if (t->is_array()) {
      for (const auto& n : *t) {
        if (n.is_string()) names.push_back(n.get<std::string>());
      }
    }
    // A list passes when one name fits: `["string", "null"]` takes either, and otherwise the
    // message says `expected string or null`.
    if (!names.empty()) {
      bool any = false;
      for (const auto& n : names) any = any || matches_type(n, value);
      if (!any) return fmt::format("{}: expected {}", path, fmt::join(names, " or "));
    }
  }

  if (const auto e = schema.find("enum"); e != schema.end() && e->is_array()) {
    bool found = false;
    for (const auto& allowed : *e) found = found || same_value(allowed, value);
    if (!found) return path + ": not one of the allowed values";
  }

  if (const auto c = schema.find("const"); c != schema.end()) {
    if (!same_value(*c, value)) return fmt::format("{}: must equal {}", path, c->dump());
  }

  if (const auto any = schema.find("anyOf"); any != schema.end() && any->is_array()) {
    bool passed = false;
    for (const auto& shape : *any) {
      if (!check(shape, value, path)) {
        passed = true;
        break;
      }
    }
    if (!passed) return path + ": matches none of the allowed shapes";
  }

  if (const auto one = schema.find("oneOf"); one != schema.end() && one->is_array()) {
    std::size_t count = 0;
    // No early exit, because a second match is a fault as well and the message reports the count.
    // A whatif change of kind spending without its cents matches 0 shapes.
    for (const auto& shape : *one) {
      if (!check(shape, value, path)) ++count;
    }
    if (count != 1) return fmt::format("{}: must match exactly one shape, matches {}", path, count);
  }

  if (value.is_number()) {
    const double x = value.get<double>();
    // Bounds are inclusive: with a maximum of 12, 12 passes and 13 is above.
    if (const auto lo = number_bound(schema, "minimum"); lo && x < *lo) {
      return fmt::format("{}: below {}", path, shortest_decimal(*lo));
    }
    if (const auto hi = number_bound(schema, "maximum"); hi && x > *hi) {
      return fmt::format("{}: above {}", path, shortest_decimal(*hi));
    }
  } else if (value.is_string()) {
    const auto n = fin_core::text::char_count(value.get_ref<const std::string&>());
    if (const auto lo = count_bound(schema, "minLength"); lo && n < *lo) {
      return fmt::format("{}: shorter than {} characters", path, *lo);
    }
    if (const auto hi = count_bound(schema, "maxLength"); hi && n > *hi) {
      return fmt::format("{}: longer than {} characters", path, *hi);
    }
  } else if (value.is_array()) {
    const auto n = value.size();
    if (const auto lo = count_bound(schema, "minItems"); lo && n < *lo) {
      return fmt::format("{}: fewer than {} items", path, *lo);
    }
    if (const auto hi = count_bound(schema, "maxItems"); hi && n > *hi) {
      return fmt::format("{}: more than {} items", path, *hi);
    }
    if (const auto items = schema.find("items"); items != schema.end()) {
      for (std::size_t i = 0; i < n; ++i) {
        if (auto bad = check(*items, value[i], fmt::format("{}[{}]", path, i))) return bad;
      }
    }
  } else if (value.is_object()) {
    if (const auto req = schema.find("required"); req != schema.end() && req->is_array()) {
      for (const auto& name : *req) {
        if (!name.is_string()) continue;
        const auto& key = name.get_ref<const std::string&>();
        // Presence is enough here; a field holding null counts as given.
        if (!value.contains(key))
          return fmt::format("{}: missing required field \"{}\"", path, key);
      }
    }
    if (const auto props = schema.find("properties"); props != schema.end() && props->is_object()) {
      // The library keeps object keys sorted, so of several bad fields the alphabetically first is
      // reported, whatever the schema text's order.
      for (auto it = props->begin(); it != props->end(); ++it) {
        const auto member = value.find(it.key());
        // An absent field is left to `required`. Fields that the schema doesn't list are never
        // looked at and pass.
        if (member == value.end()) continue;
        if (auto bad = check(*it, *member, path + "." + it.key())) return bad;
      }
    }
  }
  return std::nullopt;
}

}  // namespace fin_ai::validate
