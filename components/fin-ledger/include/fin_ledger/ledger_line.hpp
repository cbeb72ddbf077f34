// fin_ledger/ledger_line.hpp: the facts of one ledger line that the marking and matching passes
// read, as views into the caller's rows.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "fin_core/day.hpp"

namespace fin_ledger {

// The views point into the caller's rows, which outlive the pass.
struct LineView {
  std::int64_t id = 0;
  std::int64_t account = 0;
  fin_core::day::Day day{};
  std::int64_t cents = 0;  // negative is money out
  std::string_view payee;
  std::optional<std::string_view> category;  // none: uncategorised
};

}  // namespace fin_ledger
