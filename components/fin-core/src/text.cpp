// text.cpp: UTF-8 decoding and Unicode properties through ICU.
#include "fin_core/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace fin_core::text {

// Each malformed sequence becomes one U+FFFD. The byte count is an upper bound for the characters,
// so out does not grow again.
std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < n) {
    UChar32 c;
    // Moves i past at least one byte even on malformed input, which ends the loop, and signals
    // that input by a negative c.
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

// Needs pos < s.size(); leaves pos at the start of the next character.
char32_t next_char(std::string_view s, std::size_t& pos) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  auto i = static_cast<int32_t>(pos);
  UChar32 c;
  U8_NEXT(p, i, static_cast<int32_t>(s.size()), c);
  pos = static_cast<std::size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  char buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, 4, static_cast<UChar32>(c), error);
  // A surrogate or a value past U+10FFFF is written as the three bytes of U+FFFD.
  if (error || U_IS_SURROGATE(c)) {
    out += "\xEF\xBF\xBD";
    return;
  }
  out.append(buf, static_cast<std::size_t>(len));
}

std::string encode(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

std::string encode(std::u32string_view t) {
  std::string out;
  out.reserve(t.size());
  for (char32_t c : t) append_utf8(out, c);
  return out;
}

bool is_valid_utf8(std::string_view s) {
  // By hand rather than through ICU, whose offsets are 32-bit: uploads can be larger.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t c = 0;
    // The smallest value that needs this length. The bytes C0 80 decode to 0, below 0x80, and are
    // refused as overlong.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07u, least = 0x10000;
    } else {
      // A continuation byte where a character should start, or a lead of F8 and above.
      return false;
    }
    // Compares what remains, so a character cut off at the end is refused before its missing bytes
    // are read.
    if (n - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      c = (c << 6) | (p[i + k] & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Malformed input is repaired by the round trip through decode, which puts U+FFFD in its place.
std::string valid_utf8(std::string_view s) {
  // Fast path: most texts are already valid.
  return is_valid_utf8(s) ? std::string(s) : encode(decode(s));
}

// Each control character becomes one space, so "a\r\nb" keeps two spaces between its letters and
// words on separate lines do not run together.
std::string plain_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = next_char(s, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out.push_back(' ');
    } else if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
               (c >= 0x2066 && c <= 0x2069)) {
      // Marks, embeddings, overrides and isolates for text direction are invisible but reorder
      // what is shown. They go without a space.
      continue;
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

// Counts code points, not bytes or what a reader sees as one letter. A malformed sequence counts
// as one, which matches the length of decode(s) without building it.
std::size_t char_count(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  int32_t i = 0;
  std::size_t count = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    ++count;
  }
  return count;
}

bool is_white_space(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}
bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
// Takes in letter numbers and other numbers beside decimal digits, so a Roman numeral sign or a
// one-half sign counts.
bool is_numeric(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}
bool is_alphanumeric(char32_t c) {
  return is_alphabetic(c) || is_numeric(c);
}

// The result points into s and must not outlive its storage. A malformed byte is not white space
// and stops the trimming at either end.
std::string_view trim_view(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  int32_t begin = 0;
  while (begin < n) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(p, next, n, c);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    begin = next;
  }
  int32_t end = n;
  // Stops at begin, so a text of white space alone gives an empty view.
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(p, 0, prev, c);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    end = prev;
  }
  return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string trim(std::string_view s) {
  return std::string(trim_view(s));
}

// Cuts between characters, never inside one, and gives back the whole text when it has n or fewer.
// The result is a view into s.
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < n && pos < s.size(); ++taken) (void)next_char(s, pos);
  return s.substr(0, pos);
}

namespace {

// Through UTF-8 with U+FFFD first, so ICU's root-locale full mapping sees scalar values only.
template <class Map>
std::string mapped(std::string_view s, Map map) {
  const std::string valid = valid_utf8(s);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
  map(u);
  std::string out;
  // The length may change, as full mapping turns a sharp s into "SS" in upper case.
  u.toUTF8String(out);
  return out;
}

bool all_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// The root locale gives the same answer for ASCII as the plain loop, so ICU is needed just for the
// rest. It also keeps the result independent of the user's language.
std::string to_lower(std::string_view s) {
  if (all_ascii(s)) return ascii_lower(s);
  return mapped(s, [](icu::UnicodeString& u) { u.toLower(icu::Locale::getRoot()); });
}

std::string to_upper(std::string_view s) {
  if (all_ascii(s)) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  return mapped(s, [](icu::UnicodeString& u) { u.toUpper(icu::Locale::getRoot()); });
}

// Bytes of 0x80 and above are left alone, so multi-byte characters come through whole.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Folds the ASCII letters alone: accented letters that differ in case are unequal.
bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace fin_core::text
