// normalize.cpp: merchant keys and stems.
#include "fin_ledger/normalize.hpp"

#include <algorithm>
#include <array>

#include "fin_core/text.hpp"

namespace fin_ledger::normalize {

namespace {

namespace text = fin_core::text;

// Reduces payee texts to merchant keys, so that variants of one merchant's name can meet.
// merchant_key lowers the text and merchant_key_of_lowered splits, trims and filters it;
// merchant_stem keeps at most three words of the result. Noise words are compared with whole
// lower-case pieces, so entries here must be lower case.
constexpr std::array<std::string_view, 14> kNoise = {
    "id",    "pos",    "ach",     "web",      "pmt",       "card",      "visa",
    "debit", "credit", "payment", "purchase", "checkcard", "recurring", "withdrawal"};

bool is_separator(char32_t c) {
  return c == U'*' || c == U'/' || text::is_white_space(c);
}

// Characters kept at the ends of a piece.
bool is_kept(char32_t c) {
  return c == U'&' || c == U'\'' || text::is_alphanumeric(c);
}

bool is_noise(std::string_view piece) {
  return std::find(kNoise.begin(), kNoise.end(), piece) != kNoise.end();
}

// Bare numbers and numbers with one letter go; words such as 7-eleven stay.
bool is_number_like(std::u32string_view piece) {
  bool digit = false;
  int letters = 0;
  for (char32_t c : piece) {
    if (c >= U'0' && c <= U'9') digit = true;
    if (text::is_alphabetic(c)) ++letters;
  }
  // A piece without a digit stays, however short.
  return digit && letters < 2;
}

}  // namespace

// The text must be lower case already, or noise words slip through. "pos 4821 joe's #12 cafe,"
// gives "joe's cafe": only the ends of a piece are trimmed, so the apostrophe stays.
std::string merchant_key_of_lowered(std::string_view lowered) {
  const std::u32string chars = text::decode(lowered);
  const std::u32string_view all(chars);
  std::string key;
  std::size_t i = 0;
  while (i < all.size()) {
    if (is_separator(all[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < all.size() && !is_separator(all[end])) ++end;
    std::size_t b = i;
    std::size_t e = end;
    // i moves past the piece before any continue below, so a dropped piece cannot stall the loop.
    i = end;
    while (b < e && !is_kept(all[b])) ++b;
    while (e > b && !is_kept(all[e - 1])) --e;
    if (b == e) continue;
    const std::u32string_view piece = all.substr(b, e - b);
    const std::string word = text::encode(piece);
    if (is_noise(word) || is_number_like(piece)) continue;
    if (!key.empty()) key += ' ';
    key += word;
  }
  return key;
}

std::string merchant_key(std::string_view payee) {
  return merchant_key_of_lowered(text::to_lower(payee));
}

std::string merchant_stem(std::string_view payee) {
  const std::string key = merchant_key(payee);
  std::size_t from = 0;
  for (int word = 1;; ++word) {
    const std::size_t space = key.find(' ', from);
    if (space == std::string::npos) return key;
    // A space after the third word means there is a fourth: "green leaf market north" becomes
    // "green leaf market". Shorter keys, and an empty one, return whole above.
    if (word == 3) return key.substr(0, space);
    from = space + 1;
  }
}

}  // namespace fin_ledger::normalize
