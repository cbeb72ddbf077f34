// receipt.cpp: the receipt reader.
#include "fin_ingest/receipt.hpp"

#include <span>
#include <vector>

#include "doc_text.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/dates.hpp"
#include "words.hpp"

namespace fin_ingest::receipt {

namespace {

namespace text = fin_core::text;

// The order is a ranking: `total_of` searches the whole receipt for one label before trying the
// next, so "grand total" beats a plain "total" wherever they stand.
constexpr std::string_view kTotalLabels[] = {"grand total", "total due", "amount due",
                                             "balance due", "total"};
// These phrases contain "total" or sit beside it, so a line with one of them is skipped for all
// labels.
constexpr std::string_view kNotTotals[] = {"subtotal",  "sub total",     "sub-total",
                                           "total tax", "total savings", "total items"};

// Takes the first line with at least three letters that make up at least half of its visible
// characters. "Tel 555-0100" has 3 letters among 11 characters and is passed over.
std::string merchant_of(const std::vector<std::string_view>& lines) {
  for (std::string_view raw : lines) {
    const std::string_view line = text::trim_view(raw);
    if (line.empty()) continue;
    std::size_t letters = 0, visible = 0;
    for (std::size_t pos = 0; pos < line.size();) {
      const char32_t c = text::next_char(line, pos);
      if (text::is_white_space(c)) continue;
      ++visible;
      if (text::is_alphabetic(c)) ++letters;
    }
    if (letters >= 3 && 2 * letters >= visible) return std::string(line);
  }
  return {};
}

std::optional<Money> last_amount(std::string_view line) {
  const auto all = doc_text::amounts(line, doc_text::kPlainWords);
  if (all.empty()) return std::nullopt;
  return all.back();
}

// Goes from the bottom up for each label. When the label's line has no amount, the line below it
// is tried, for receipts that print the figure underneath. Amounts are read from the original
// lines; `lower` serves only for matching, index by index.
std::optional<Money> total_of(const std::vector<std::string_view>& lines) {
  std::vector<std::string> lower;
  lower.reserve(lines.size());
  for (std::string_view l : lines) lower.push_back(text::to_lower(l));
  for (std::string_view label : kTotalLabels) {
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (!doc_text::contains(lower[i], label) || doc_text::contains_any(lower[i], kNotTotals))
        continue;
      if (auto m = last_amount(lines[i])) return m;
      if (i + 1 < lines.size())
        if (auto m = last_amount(lines[i + 1])) return m;
    }
  }
  return std::nullopt;
}

bool edge_punct(char c) {
  return c == ',' || c == ':' || c == ';';
}

std::optional<Day> find_date(const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines) {
    const auto ws = words::split_white(line);
    for (std::size_t i = 0; i < ws.size(); ++i) {
      // Tries one to three words from each position, shortest first, so a date with spaces such as
      // "Jan 5, 2024" can be found as a whole.
      for (std::size_t width = 1; width <= 3 && i + width <= ws.size(); ++width) {
        const std::string joined = words::join(ws, i, i + width);
        std::string_view t = joined;
        while (!t.empty() && edge_punct(t.front())) t.remove_prefix(1);
        while (!t.empty() && edge_punct(t.back())) t.remove_suffix(1);
        if (!words::has_ascii_digit(t)) continue;
        if (auto d = dates::parse_date(t)) return d;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// "subtotal" contains "total", so that word alone meets both conditions.
bool looks_like_receipt(std::string_view t) {
  const std::string lower = text::to_lower(t);
  return doc_text::contains(lower, "total") &&
         doc_text::contains_any(lower,
                                {"subtotal", "sub total", "receipt", "thank you", "change due"});
}

Receipt parse_receipt(std::string_view t) {
  const auto lines = words::lines(t);
  return Receipt{merchant_of(lines), total_of(lines), find_date(lines)};
}

}  // namespace fin_ingest::receipt
