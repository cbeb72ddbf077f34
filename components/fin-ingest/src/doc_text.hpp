// doc_text.hpp: what the document readers share: lines lower-cased with a way back to the line
// as written, amount words read by each reader's own trimming rule, and phrase tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fin_core/money.hpp"

namespace fin_ingest::doc_text {

using fin_core::money::Money;

// A line and its full Unicode lower-case form. Lower-casing can change a character's length in
// bytes, so positions found in `lower` are mapped back to the line as written.
class LowerLine {
 public:
  explicit LowerLine(std::string_view line);
  const std::string& lower() const { return lower_; }
  std::string_view line() const { return line_; }
  // The line as written from the first character whose lower-case form starts at or after
  // `lower_pos`; empty when there is none.
  std::string_view rest_from(std::size_t lower_pos) const;
  // The rest of the line after the first occurrence of `phrase` in `lower`, or none.
  std::optional<std::string_view> rest_after(std::string_view phrase) const;

 private:
  std::string_view line_;
  std::string lower_;
  std::vector<std::pair<std::size_t, std::size_t>> starts_;  // (offset in lower_, in line_)
};

// How a reader trims a word before reading it as an amount.
struct AmountRule {
  std::string_view edge_chars;      // removed from both ends, in any order
  bool drop_trailing_dots = false;  // then every trailing '.' is removed
};
inline constexpr AmountRule kPlainWords{"$(),", false};

// The amounts among the words of `text`: after trimming by `rule` and removing every remaining
// ',', a word is an amount when it holds a '.', only ASCII digits and '.', and parses.
std::vector<Money> amounts(std::string_view text, const AmountRule& rule);
std::optional<Money> first_amount(std::string_view text, const AmountRule& rule);

bool contains(std::string_view text, std::string_view phrase);
bool contains_any(std::string_view text, std::initializer_list<std::string_view> phrases);
bool contains_any(std::string_view text, std::span<const std::string_view> phrases);
// True when `phrase` occurs in `text` with no letter or digit right before or after it.
bool contains_word(std::string_view text, std::string_view phrase);
// The first occurrence of `phrase` at or after `from` with no letter or digit around it.
std::size_t find_word(std::string_view text, std::string_view phrase, std::size_t from = 0);

// A 128-bit value narrowed to 64 bits; none when it does not fit.
std::optional<std::int64_t> to_int64(__int128 value);
std::optional<Money> money_in_range(__int128 cents);
// `amount` times `factor`, computed in 128 bits; none when the product leaves the 64-bit range.
std::optional<Money> checked_product(Money amount, std::int64_t factor);

}  // namespace fin_ingest::doc_text
