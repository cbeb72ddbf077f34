// quoted.cpp: escaping texts for error sentences.
#include "fin_core/quoted.hpp"

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_core::text {

// Malformed bytes arrive from decode as U+FFFD, so the quoted text is itself well-formed UTF-8.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char32_t c : fin_core::text::decode(text)) {
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out += fin_core::text::encode(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace fin_core::text
