// words.cpp: line and word splitting over UTF-8; invalid bytes never count as white space.
#include "words.hpp"

#include <unicode/utf8.h>

#include "fin_core/text.hpp"

namespace fin_ingest::words {

bool is_white(char32_t c) {
  // The ASCII range from tab to carriage return also takes in line feed, vertical tab and form
  // feed.
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return fin_core::text::is_white_space(c);
}

std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> out;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int64_t>(text.size());
  int64_t i = 0;
  int64_t word_start = -1;
  while (i < n) {
    const int64_t at = i;
    UChar32 c;
    // U8_NEXT moves `i` past the character and sets `c` negative for malformed bytes, which
    // therefore stay part of the word around them. `at` keeps the offset before the step, so a
    // word ends ahead of the white space character.
    U8_NEXT(p, i, n, c);
    const bool white = c >= 0 && is_white(static_cast<char32_t>(c));
    if (white) {
      if (word_start >= 0) out.push_back(text.substr(word_start, at - word_start));
      word_start = -1;
    } else if (word_start < 0) {
      word_start = at;
    }
  }
  // A word that runs to the end of the text has no white space after it to close it.
  if (word_start >= 0) out.push_back(text.substr(word_start));
  return out;
}

// The result is never empty: "" gives one empty line, and "a\n" gives "a" and then an empty line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const auto nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

// Joins the half-open range from `begin` up to but not including `end`, which must not exceed the
// number of words. An empty range gives "".
std::string join(const std::vector<std::string_view>& words, std::size_t begin, std::size_t end) {
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) out.push_back(' ');
    out.append(words[i]);
  }
  return out;
}

// Bytes of multi-byte UTF-8 characters lie outside a to z and pass through, so the length and
// encoding are unchanged.
std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool has_ascii_digit(std::string_view s) {
  for (char c : s)
    if (c >= '0' && c <= '9') return true;
  return false;
}

bool all_ascii_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace fin_ingest::words
