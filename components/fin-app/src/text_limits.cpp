// text_limits.cpp: the one check of a text's length.
#include "fin_app/text_limits.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_app::text_limits {

std::string with_commas(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

Result<void> check(std::string_view text, std::size_t limit, std::string_view what) {
  // No character is shorter than a byte, so only long texts need counting.
  if (text.size() <= limit || fin_core::text::char_count(text) <= limit) return {};
  return fail(fmt::format("Keep the {} to {} characters or fewer.", what, with_commas(limit)));
}

namespace {

// Printable ASCII is kept as it is: the common case, and no copy.
bool plain_ascii(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

std::string kept(std::string_view text, std::size_t limit, bool& cut) {
  if (text.size() <= limit && plain_ascii(text)) return std::string(text);
  std::string plain = fin_core::text::plain_text(text);
  const std::string_view within = fin_core::text::first_chars(plain, limit);
  if (within.size() == plain.size()) return plain;
  cut = true;
  plain.resize(within.size());
  return plain;
}

std::size_t keep_texts(fin_core::json::Json& value, std::size_t limit, bool* changed) {
  std::size_t cuts = 0;
  const auto keep = [&](std::string& text) {
    if (text.size() <= limit && plain_ascii(text)) return;
    bool cut = false;
    std::string made = kept(text, limit, cut);
    if (changed != nullptr && made != text) *changed = true;
    text = std::move(made);
    cuts += cut ? 1 : 0;
  };
  std::vector<fin_core::json::Json*> todo{&value};
  while (!todo.empty()) {
    fin_core::json::Json& v = *todo.back();
    todo.pop_back();
    if (v.is_string()) {
      keep(v.get_ref<std::string&>());
    } else if (v.is_object()) {
      bool renamed = false;
      for (const auto& item : v.items())
        renamed = renamed || item.key().size() > limit || !plain_ascii(item.key());
      if (renamed) {
        auto members = fin_core::json::Json::object();
        for (auto& item : v.items()) {
          std::string name = item.key();
          keep(name);
          members[std::move(name)] = std::move(item.value());
        }
        v = std::move(members);
      }
      for (auto& item : v.items()) todo.push_back(&item.value());
    } else if (v.is_array()) {
      for (auto& element : v) todo.push_back(&element);
    }
  }
  return cuts;
}

std::string keep_json_text(std::string_view text, std::size_t limit, std::size_t value_bytes,
                           Shortened& shortened) {
  fin_core::json::Kept read;
  auto value = fin_core::json::parse_bounded(text, read_bounds(limit, value_bytes), &read);
  if (!value) {
    bool cut = false;
    std::string one = kept(text, limit, cut);
    shortened.texts += cut ? 1 : 0;
    return one;
  }
  bool changed = read.texts_cut != 0 || read.dropped;
  shortened.texts += keep_texts(*value, limit, &changed);
  shortened.lists += read.dropped ? 1 : 0;
  if (!changed) return std::string(text);
  return fin_core::json::write(*value);
}

}  // namespace fin_app::text_limits
