// side_filter.cpp: the side texts of the page and of rules.
#include "fin_app/side_filter.hpp"

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_app::business {

namespace {

// The text in double quotes, with quotes and backslashes inside escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

Result<std::optional<fin_db::sides::Side>> side_filter(std::optional<std::string_view> text) {
  if (!text) return std::optional<fin_db::sides::Side>();
  const std::string_view trimmed = fin_core::text::trim_view(*text);
  if (trimmed.empty() || trimmed == "all") return std::optional<fin_db::sides::Side>();
  if (fin_core::text::iequals_ascii(trimmed, "personal"))
    return std::optional<fin_db::sides::Side>(fin_db::sides::Side::Personal);
  if (fin_core::text::iequals_ascii(trimmed, "business"))
    return std::optional<fin_db::sides::Side>(fin_db::sides::Side::Business);
  return fail(fmt::format("Unknown side {}.", quoted(trimmed)));
}

}  // namespace fin_app::business
