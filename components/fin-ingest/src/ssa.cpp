// ssa.cpp: the Social Security statement reader. ASCII lower-casing only; phrases are substrings.
#include "fin_ingest/ssa.hpp"

#include <vector>

#include "doc_text.hpp"
#include "fin_core/text.hpp"
#include "words.hpp"

namespace fin_ingest::ssa {

namespace {

// Tries each dollar sign on the line in turn, so one with no usable number behind it doesn't hide
// a later amount. Commas are dropped, and the first character that is not a digit, dot or comma
// ends the number.
std::optional<Money> dollar_amount(std::string_view line) {
  for (std::size_t at = line.find('$'); at != std::string_view::npos; at = line.find('$', at + 1)) {
    std::string candidate;
    for (std::size_t i = at + 1; i < line.size(); ++i) {
      const char c = line[i];
      if ((c >= '0' && c <= '9') || c == '.')
        candidate.push_back(c);
      else if (c != ',')
        break;
    }
    while (!candidate.empty() && candidate.back() == '.') candidate.pop_back();
    // Trailing dots have been removed as sentence punctuation: "$1,234.50." is parsed as 1234.50,
    // while "$..." leaves nothing and the search moves to the next dollar sign.
    if (candidate.empty()) continue;
    if (auto m = Money::parse(candidate)) return *m;
  }
  return std::nullopt;
}

// The phrase must occur in `lower`; parse checks that before calling. Digits are compared as whole
// runs, so "1967" is passed over and does not yield 67.
std::optional<std::uint32_t> age_after(std::string_view lower, std::string_view phrase) {
  const auto at = lower.find(phrase);
  std::size_t i = at + phrase.size();
  while (i < lower.size()) {
    while (i < lower.size() && !(lower[i] >= '0' && lower[i] <= '9')) ++i;
    const std::size_t start = i;
    while (i < lower.size() && lower[i] >= '0' && lower[i] <= '9') ++i;
    const std::string_view run = lower.substr(start, i - start);
    if (run == "65" || run == "66" || run == "67")
      return static_cast<std::uint32_t>((run[0] - '0') * 10 + (run[1] - '0'));
  }
  return std::nullopt;
}

}  // namespace

std::string SsaError::text() const {
  switch (kind_) {
    case Kind::NotAStatement:
      return "This doesn't look like a Social Security Statement.";
    case Kind::NoAmounts:
      return "I couldn't find the monthly benefit amounts on this statement.";
    case Kind::TooLarge:
      return "That amount is too large.";
  }
  return {};
}

// Looks at the label's line and at most two lines below it, because the amount may be printed
// under its label. The nearest line with an amount wins, and the window stops at the end of the
// text.
std::optional<Money> amount_near(std::span<const std::string_view> lines, std::size_t index) {
  for (std::size_t i = index; i < lines.size() && i < index + 3; ++i)
    if (auto m = dollar_amount(lines[i])) return m;
  return std::nullopt;
}

tl::expected<SsaEstimates, SsaError> parse(std::string_view text) {
  const std::string all = fin_core::text::ascii_lower(text);
  if (!doc_text::contains(all, "social security") ||
      !doc_text::contains_any(all, {"statement", "retirement"}))
    return tl::unexpected(SsaError(SsaError::Kind::NotAStatement));

  const std::vector<std::string_view> lines = words::lines(text);
  SsaEstimates e;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string lower = fin_core::text::ascii_lower(lines[i]);
    // The first amount found for an age is kept. A label with no amount nearby leaves its field
    // empty, so a later line can still fill it; a line that names several ages is used only for
    // the first branch it satisfies.
    if (!e.monthly_at_full && doc_text::contains(lower, "full retirement age")) {
      e.monthly_at_full = amount_near(lines, i);
      // The age is read from the label's own line, and only once an amount was found, so it is not
      // set without one.
      if (e.monthly_at_full) e.full_retirement_age = age_after(lower, "full retirement age");
    } else if (!e.monthly_at_62 && doc_text::contains_any(lower, {"age 62", "at 62"})) {
      e.monthly_at_62 = amount_near(lines, i);
    } else if (!e.monthly_at_70 && doc_text::contains_any(lower, {"age 70", "at 70"})) {
      e.monthly_at_70 = amount_near(lines, i);
    }
  }
  // One amount of the three is enough for a result; the missing ones stay empty.
  if (!e.monthly_at_62 && !e.monthly_at_full && !e.monthly_at_70)
    return tl::unexpected(SsaError(SsaError::Kind::NoAmounts));
  return e;
}

tl::expected<Money, SsaError> yearly(Money monthly) {
  const auto product = doc_text::checked_product(monthly, 12);
  if (!product) return tl::unexpected(SsaError(SsaError::Kind::TooLarge));
  return *product;
}

}  // namespace fin_ingest::ssa
