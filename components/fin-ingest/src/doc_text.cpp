// doc_text.cpp: the shared pieces of the document readers.
#include "doc_text.hpp"

#include <algorithm>
#include <limits>

#include "fin_core/text.hpp"
#include "words.hpp"

namespace fin_ingest::doc_text {

namespace text = fin_core::text;

// Gives the document readers a lower-cased line that can be traced back to its source, with
// helpers for amounts, whole-word search and 64-bit limits. For an ASCII line the offsets agree
// and starts_ stays empty; otherwise the line is lowered character by character and starts_
// records where each begins in both strings. rest_after searches the lowered copy and rest_from
// turns the end of the match into a view of the original. line_ is a view, so the source text must
// outlive the object.
LowerLine::LowerLine(std::string_view line) : line_(line) {
  const bool ascii = std::all_of(line.begin(), line.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    lower_ = text::ascii_lower(line);
    return;
  }
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t at = pos;
    const char32_t c = text::next_char(line, pos);
    starts_.emplace_back(lower_.size(), at);
    lower_ += text::to_lower(text::encode(c));
  }
}

std::string_view LowerLine::rest_from(std::size_t lower_pos) const {
  if (starts_.empty())
    return lower_pos >= line_.size() ? std::string_view() : line_.substr(lower_pos);
  // The binary search works because offsets in starts_ only grow. A position inside a character's
  // lowered form moves on to the next character: with starts (0,0) and (3,2), position 1 gives
  // line offset 2.
  const auto it = std::lower_bound(
      starts_.begin(), starts_.end(), lower_pos,
      [](const std::pair<std::size_t, std::size_t>& s, std::size_t p) { return s.first < p; });
  return it == starts_.end() ? std::string_view() : line_.substr(it->second);
}

std::optional<std::string_view> LowerLine::rest_after(std::string_view phrase) const {
  const auto at = lower_.find(phrase);
  if (at == std::string::npos) return std::nullopt;
  return rest_from(at + phrase.size());
}

std::vector<Money> amounts(std::string_view text, const AmountRule& rule) {
  std::vector<Money> out;
  for (std::string_view word : words::split_white(text)) {
    while (!word.empty() && rule.edge_chars.find(word.front()) != std::string_view::npos)
      word.remove_prefix(1);
    while (!word.empty() && rule.edge_chars.find(word.back()) != std::string_view::npos)
      word.remove_suffix(1);
    std::string w;
    for (char c : word)
      if (c != ',') w.push_back(c);
    if (rule.drop_trailing_dots)
      while (!w.empty() && w.back() == '.') w.pop_back();
    // Requiring a dot keeps years and reference numbers out: "$1,234.50" gives 1234.50 under
    // kPlainWords, while "2024" is passed over.
    if (w.find('.') == std::string::npos) continue;
    // A minus sign also rejects the word, so "-12.50" gives nothing unless the rule trims '-' from
    // the edges.
    if (!std::all_of(w.begin(), w.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); }))
      continue;
    if (auto m = Money::parse(w)) out.push_back(*m);
  }
  return out;
}

std::optional<Money> first_amount(std::string_view text, const AmountRule& rule) {
  auto all = amounts(text, rule);
  if (all.empty()) return std::nullopt;
  return all.front();
}

bool contains(std::string_view text, std::string_view phrase) {
  return text.find(phrase) != std::string_view::npos;
}

namespace {

template <class Phrases>
bool any_in(std::string_view text, const Phrases& phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [&](std::string_view p) { return contains(text, p); });
}

}  // namespace

bool contains_any(std::string_view text, std::initializer_list<std::string_view> phrases) {
  return any_in(text, phrases);
}

bool contains_any(std::string_view text, std::span<const std::string_view> phrases) {
  return any_in(text, phrases);
}

namespace {

// The character that ends right before byte `end`; U+FFFD for a broken sequence.
char32_t char_before(std::string_view s, std::size_t end) {
  // end must be above 0, which find_word ensures by testing at == 0 first. The loop steps back
  // over at most three UTF-8 continuation bytes to reach the lead byte.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
    --start;
  std::size_t pos = start;
  const char32_t c = text::next_char(s, pos);
  return pos == end ? c : U'\uFFFD';
}

}  // namespace

std::size_t find_word(std::string_view text, std::string_view phrase, std::size_t from) {
  while (true) {
    const auto at = text.find(phrase, from);
    if (at == std::string_view::npos) return at;
    const std::size_t end = at + phrase.size();
    bool bounded = at == 0 || !text::is_alphanumeric(char_before(text, at));
    if (bounded && end < text.size()) {
      std::size_t pos = end;
      bounded = !text::is_alphanumeric(text::next_char(text, pos));
    }
    if (bounded) return at;
    // Restarting one byte later, not after the phrase, also tests overlapping matches. For "cat"
    // in "concat cat" the hit at 3 follows a letter and is refused, and the one at 7 is returned.
    from = at + 1;
  }
}

bool contains_word(std::string_view text, std::string_view phrase) {
  return find_word(text, phrase) != std::string_view::npos;
}

std::optional<std::int64_t> to_int64(__int128 value) {
  // Both limits widen to 128 bits for the comparison, so nothing is cut off before the range is
  // known.
  if (value > std::numeric_limits<std::int64_t>::max() ||
      value < std::numeric_limits<std::int64_t>::min())
    return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<Money> money_in_range(__int128 cents) {
  const auto v = to_int64(cents);
  if (!v) return std::nullopt;
  return Money(*v);
}

std::optional<Money> checked_product(Money amount, std::int64_t factor) {
  // The cast must come before the multiplication: a product of two 64-bit values fits in 128 bits
  // but can overflow 64.
  return money_in_range(static_cast<__int128>(amount.cents()) * factor);
}

}  // namespace fin_ingest::doc_text
