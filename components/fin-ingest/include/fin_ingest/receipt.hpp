// fin_ingest/receipt.hpp: the merchant, total and date of a store receipt, often recognised from
// a photo, so that it can be matched to a card line. Pure functions of the text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "fin_core/day.hpp"
#include "fin_core/money.hpp"

namespace fin_ingest::receipt {

using fin_core::day::Day;
using fin_core::money::Money;

struct Receipt {
  std::string merchant;  // the first line that reads like a name; may be empty
  std::optional<Money> total;
  std::optional<Day> date;
  bool operator==(const Receipt&) const = default;
};

// Never fails: what is not found stays empty. The total is the last amount on the lowest line
// with the most preferred total label ("grand total" before "total due", ..., before "total").
Receipt parse_receipt(std::string_view text);

// True when the text says "total" and one of "subtotal", "sub total", "receipt", "thank you",
// "change due".
bool looks_like_receipt(std::string_view text);

}  // namespace fin_ingest::receipt
