// json.cpp: comparing by kind, and the compact writer.
#include "fin_sync/json.hpp"

#include "fin_core/json.hpp"

namespace fin_sync::json {

// Compares JSON values strictly by kind, and reads and writes them in one compact form. Integers
// are the exception to the kind rule: signed and unsigned ones match when their values do, yet 1
// and 1.0 differ. Arrays and objects are compared recursively.
bool same(const Json& a, const Json& b) {
  using T = Json::value_t;
  const auto integer = [](const Json& v) { return v.is_number_integer(); };
  if (integer(a) && integer(b)) {
    // The signs are compared first because a cast would blur them: -1 read as unsigned equals
    // 18446744073709551615.
    const bool a_neg = a.is_number_unsigned() ? false : a.get<std::int64_t>() < 0;
    const bool b_neg = b.is_number_unsigned() ? false : b.get<std::int64_t>() < 0;
    if (a_neg != b_neg) return false;
    return a_neg ? a.get<std::int64_t>() == b.get<std::int64_t>()
                 : a.get<std::uint64_t>() == b.get<std::uint64_t>();
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case T::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
      return true;
    }
    case T::object: {
      if (a.size() != b.size()) return false;
      auto i = a.begin();
      auto j = b.begin();
      for (; i != a.end(); ++i, ++j)
        if (i.key() != j.key() || !same(*i, *j)) return false;
      return true;
    }
    default:
      return a == b;
  }
}

tl::expected<Json, std::string> parse(std::string_view text) {
  return fin_core::json::parse(text);
}

void append(std::string& out, const Json& value) {
  // Invalid UTF-8 is written as the replacement character; the default handler would throw.
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string write(const Json& value) {
  std::string out;
  append(out, value);
  return out;
}

// Printable ASCII without quotes or backslashes is copied straight between quotes. Other text,
// such as a"b, goes through the full writer for escaping.
void append_string(std::string& out, std::string_view text) {
  bool plain = true;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x80 || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (!plain) {
    append(out, Json(std::string(text)));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

}  // namespace fin_sync::json
