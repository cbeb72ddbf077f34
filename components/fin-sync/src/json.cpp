// json.cpp: a strict reader built on nlohmann's SAX interface. Repeated keys are caught against
// the object being built, so no key set is kept per object (change files hold many objects).
#include "fin_sync/json.hpp"

#include <vector>

#include <fmt/format.h>

namespace fin_sync::json {

bool same(const Json& a, const Json& b) {
  using T = Json::value_t;
  const auto integer = [](const Json& v) { return v.is_number_integer(); };
  if (integer(a) && integer(b)) {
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

namespace {

// Builds the value like nlohmann's own DOM reader, refusing a repeated key.
class Builder {
 public:
  explicit Builder(Json& root) : root_(root) {}

  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool v) { return put(v) != nullptr; }
  bool number_integer(Json::number_integer_t v) { return put(v) != nullptr; }
  bool number_unsigned(Json::number_unsigned_t v) { return put(v) != nullptr; }
  bool number_float(Json::number_float_t v, const std::string&) { return put(v) != nullptr; }
  bool string(Json::string_t& v) { return put(std::move(v)) != nullptr; }
  bool binary(Json::binary_t& v) { return put(std::move(v)) != nullptr; }
  bool start_object(std::size_t) {
    stack_.push_back(put(Json::object()));
    return true;
  }
  bool key(Json::string_t& k) {
    Json& object = *stack_.back();
    if (object.contains(k)) {
      error_ = fmt::format("duplicate field `{}`", k);
      return false;
    }
    slot_ = &object[std::move(k)];
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    stack_.push_back(put(Json::array()));
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string_view what = e.what();
    // Drops nlohmann's "[json.exception.parse_error.101] " prefix.
    if (const auto close = what.find("] ");
        !what.empty() && what.front() == '[' && close != std::string_view::npos)
      what.remove_prefix(close + 2);
    error_ = std::string(what);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  template <class V>
  Json* put(V&& v) {
    if (stack_.empty()) {
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.emplace_back(std::forward<V>(v));
      return &top.back();
    }
    *slot_ = Json(std::forward<V>(v));
    return slot_;
  }

  Json& root_;
  std::vector<Json*> stack_;
  Json* slot_ = nullptr;
  std::string error_;
};

}  // namespace

tl::expected<Json, std::string> parse(std::string_view text) {
  Json root;
  Builder builder(root);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
  if (!ok)
    return tl::unexpected(builder.error().empty() ? std::string("unreadable JSON")
                                                  : builder.error());
  return root;
}

void append(std::string& out, const Json& value) {
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string write(const Json& value) {
  std::string out;
  append(out, value);
  return out;
}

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
