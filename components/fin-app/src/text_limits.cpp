// text_limits.cpp: the one check of a text's length.
#include "fin_app/text_limits.hpp"

#include <algorithm>
#include <iterator>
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

Result<void> check_split_parts(std::size_t parts) {
  if (parts <= kSplitParts) return {};
  return fail(fmt::format("Keep a split to {} parts or fewer.", with_commas(kSplitParts)));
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

namespace {

// The characters of `value`'s compact text once each of its texts is kept to `limit` characters,
// or a few more: a direction mark the keeping drops is counted.
std::size_t kept_chars(const fin_core::json::Json& value, std::size_t limit) {
  const auto text = [&](std::string_view s) {
    // Quotes and backslashes are written escaped.
    return 2 + std::min(fin_core::text::char_count(s), limit) +
           static_cast<std::size_t>(
               std::count_if(s.begin(), s.end(), [](char c) { return c == '"' || c == '\\'; }));
  };
  if (value.is_string()) return text(value.get_ref<const std::string&>());
  if (value.is_array() || value.is_object()) {
    std::size_t n = 2 + (value.empty() ? 0 : value.size() - 1);
    for (const auto& item : value.items()) {
      if (value.is_object()) n += text(item.key()) + 1;
      n += kept_chars(item.value(), limit);
    }
    return n;
  }
  return fin_core::json::write(value).size();
}

// `text` read within `value_bytes`, `hold` (when given) holding its entries, and each text of it
// kept to `limit`; written again only when anything had to change.
std::string keep_read(std::string_view text, std::size_t limit, std::size_t value_bytes,
                      bool (*hold)(fin_core::json::Json&), Shortened& shortened) {
  fin_core::json::Kept read;
  auto value = fin_core::json::parse_bounded(text, read_bounds(limit, value_bytes), &read);
  if (!value) {
    bool cut = false;
    std::string one = kept(text, limit, cut);
    shortened.texts += cut ? 1 : 0;
    return one;
  }
  bool dropped = read.dropped;
  if (hold != nullptr && hold(*value)) dropped = true;
  bool changed = read.texts_cut != 0 || dropped;
  shortened.texts += keep_texts(*value, limit, &changed);
  shortened.lists += dropped ? 1 : 0;
  if (!changed) return std::string(text);
  return fin_core::json::write(*value);
}

}  // namespace

bool keep_fields_within(fin_core::json::Json& value) {
  if (!value.is_array() && !value.is_object()) return false;
  std::size_t used = 2;  // the brackets
  std::size_t fit = 0;
  for (const auto& item : value.items()) {
    std::size_t size = kept_chars(item.value(), kName) + (fit != 0 ? 1 : 0);
    if (value.is_object()) size += kept_chars(fin_core::json::Json(item.key()), kName) + 1;
    if (used + size > kFieldsChars) break;
    used += size;
    ++fit;
  }
  if (fit == value.size()) return false;
  if (value.is_array()) {
    value.erase(value.begin() + static_cast<std::ptrdiff_t>(fit), value.end());
  } else {
    auto& members = value.get_ref<fin_core::json::Json::object_t&>();
    members.erase(std::next(members.begin(), static_cast<std::ptrdiff_t>(fit)), members.end());
  }
  return true;
}

std::string keep_json_text(std::string_view text, std::size_t limit, std::size_t value_bytes,
                           Shortened& shortened) {
  return keep_read(text, limit, value_bytes, nullptr, shortened);
}

std::string kept_fields(std::string_view text, Shortened& shortened) {
  // Spaced out, the text itself may be longer than what it holds: then it is written again.
  std::string kept = keep_read(text, kName, kFieldsBytes, &keep_fields_within, shortened);
  if (fin_core::text::char_count(kept) > kFieldsChars) {
    if (const auto value = fin_core::json::parse(kept)) kept = fin_core::json::write(*value);
  }
  return kept;
}

}  // namespace fin_app::text_limits
