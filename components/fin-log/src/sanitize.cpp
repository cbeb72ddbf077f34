// sanitize.cpp: the log's privacy filter. Pure: one pass, no state beyond one call.
#include "fin_log/sanitize.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "fin_core/text.hpp"

namespace fin_log::sanitize {
namespace {

namespace text = fin_core::text;

// Checked as lower-case substrings of a field name, so "hotkey" and "keychain" count too.
constexpr std::array<std::string_view, 10> kSecretWords = {
    "password", "passphrase", "secret",  "token",   "apikey",
    "api_key",  "key",        "licence", "license", "authorization"};

// Trimmed from both ends of a word before the tests; ':', '=' and '.' are not among them.
constexpr std::u32string_view kEdgePunctuation = U"\"'(),;[]{}";

bool is_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool is_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool has_secret_word(std::u32string_view s) {
  const std::string lower = text::ascii_lower(text::encode(s));
  return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

std::size_t digit_count(std::u32string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), is_digit));
}

bool all_digits(std::u32string_view s) {
  return std::all_of(s.begin(), s.end(), is_digit);
}

// "name=value" or "name:value" with a secret name keeps the name; a value starting with "//"
// is a URL, not a secret.
std::optional<std::string> redact_field(std::u32string_view core) {
  const auto sep = core.find_first_of(U":=");
  if (sep == std::u32string_view::npos || sep == 0 || sep + 1 >= core.size()) return std::nullopt;
  const auto name = core.substr(0, sep);
  if (!has_secret_word(name) || core.substr(sep + 1).starts_with(U"//")) return std::nullopt;
  return text::encode(core.substr(0, sep + 1)) + "[redacted]";
}

bool is_iso_date(std::u32string_view s) {
  if (s.size() != 10 || s[4] != U'-' || s[7] != U'-') return false;
  return all_digits(s.substr(0, 4)) && all_digits(s.substr(5, 2)) && all_digits(s.substr(8, 2));
}

// "-1,234.56": digits and commas starting with a digit, then exactly two decimals.
bool is_decimal_amount(std::u32string_view s) {
  if (s.starts_with(U'-')) s.remove_prefix(1);
  const auto dot = s.find(U'.');
  if (dot == std::u32string_view::npos || dot == 0 || !is_digit(s[0])) return false;
  const auto whole = s.substr(0, dot);
  const auto cents = s.substr(dot + 1);
  return std::all_of(whole.begin(), whole.end(),
                     [](char32_t c) { return is_digit(c) || c == U','; }) &&
         cents.size() == 2 && all_digits(cents);
}

bool is_token_like(std::u32string_view s) {
  constexpr std::u32string_view kTokenMarks = U"+/_=.-";
  if (s.size() < 24) return false;
  const bool only_token_chars = std::all_of(s.begin(), s.end(), [&](char32_t c) {
    return is_digit(c) || is_letter(c) || kTokenMarks.find(c) != std::u32string_view::npos;
  });
  return only_token_chars && digit_count(s) > 0 && std::any_of(s.begin(), s.end(), is_letter);
}

// The first test that applies decides; an ISO date stops the tests.
std::string replace_core(std::u32string_view core) {
  if (auto field = redact_field(core)) return *field;
  if (core.find(U'@') != std::u32string_view::npos &&
      core.find(U'.') != std::u32string_view::npos) {
    return "[email]";
  }
  if ((core.starts_with(U"$") || core.starts_with(U"-$")) && digit_count(core) > 0) return "[amt]";
  if (is_iso_date(core)) return text::encode(core);
  if (is_decimal_amount(core)) return "[amt]";
  if (digit_count(core) >= 6) return "[num]";
  if (is_token_like(core)) return "[secret]";
  return text::encode(core);
}

// A word ending in "name:" or "name=" with a secret name hides the word after it.
bool hides_next_word(std::u32string_view word) {
  return (word.ends_with(U':') || word.ends_with(U'=')) && has_secret_word(word);
}

void write_word(std::u32string_view word, bool& redact_next, std::string& out) {
  if (word.empty()) return;
  if (redact_next) {
    out += "[redacted]";
    redact_next = false;
    return;
  }
  const auto first = word.find_first_not_of(kEdgePunctuation);
  if (first == std::u32string_view::npos) {
    out += text::encode(word);
  } else {
    const auto last = word.find_last_not_of(kEdgePunctuation);
    out += text::encode(word.substr(0, first));
    out += replace_core(word.substr(first, last + 1 - first));
    out += text::encode(word.substr(last + 1));
  }
  redact_next = hides_next_word(word);
}

}  // namespace

std::string sanitize(std::string_view input) {
  const std::u32string chars = text::decode(input);
  std::string out;
  out.reserve(input.size());
  std::u32string word;
  bool redact_next = false;
  for (const char32_t c : chars) {
    if (text::is_white_space(c)) {
      write_word(word, redact_next, out);
      word.clear();
      out += text::encode(c);
    } else {
      word.push_back(c);
    }
  }
  write_word(word, redact_next, out);
  return out;
}

}  // namespace fin_log::sanitize
