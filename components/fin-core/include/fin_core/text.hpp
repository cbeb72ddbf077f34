// fin_core/text.hpp: Unicode text rules over ICU. Texts are UTF-8; invalid bytes read as U+FFFD.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace fin_core::text {

// Decodes UTF-8; each invalid sequence becomes U+FFFD.
std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view text);
std::string encode(char32_t c);
// Re-encodes `utf8` with invalid sequences replaced by U+FFFD.
std::string valid_utf8(std::string_view utf8);
// Whether `utf8` holds no invalid sequence; copies nothing.
bool is_valid_utf8(std::string_view utf8);
// Number of Unicode scalar values.
std::size_t char_count(std::string_view utf8);
// Reads the character at byte `pos` and moves `pos` past it; an invalid sequence reads as
// U+FFFD. REQUIRES: pos < utf8.size().
char32_t next_char(std::string_view utf8, std::size_t& pos);
// Appends `c` in UTF-8; a value that is no Unicode scalar value appends U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Unicode White_Space.
bool is_white_space(char32_t c);
// Unicode Alphabetic.
bool is_alphabetic(char32_t c);
// Unicode numeric: general categories Nd, Nl and No.
bool is_numeric(char32_t c);
bool is_alphanumeric(char32_t c);

// An outside text (a payee, a file's name) made safe to keep and show: every control character
// (U+0000 to U+001F, U+007F to U+009F) becomes a space and the bidirectional formatting marks
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) are dropped, so it can neither
// drive a terminal nor turn the text around it; invalid sequences become U+FFFD.
std::string plain_text(std::string_view utf8);

// Trims Unicode white space at both ends.
std::string trim(std::string_view utf8);
std::string_view trim_view(std::string_view utf8);
// The first `n` characters (scalar values) of `utf8`, never cut inside one; invalid sequences
// count as one character each and are kept as they are.
std::string_view first_chars(std::string_view utf8, std::size_t n);
// Full Unicode lower-casing (one character can become several).
std::string to_lower(std::string_view utf8);
// Full Unicode upper-casing ("ß" becomes "SS").
std::string to_upper(std::string_view utf8);
// ASCII-only case folding, for rules that ignore only the case of ASCII letters.
std::string ascii_lower(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);

}  // namespace fin_core::text
