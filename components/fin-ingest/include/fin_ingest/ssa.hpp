// fin_ingest/ssa.hpp: the monthly retirement benefit estimates of a Social Security Statement,
// at 62, at full retirement age and at 70, and the full retirement age. Pure functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/money.hpp"

namespace fin_ingest::ssa {

using fin_core::money::Money;

// A successful reading has at least one of the three amounts.
struct SsaEstimates {
  std::optional<Money> monthly_at_62;
  std::optional<Money> monthly_at_full;
  std::optional<Money> monthly_at_70;
  std::optional<std::uint32_t> full_retirement_age;  // 65, 66 or 67
  bool operator==(const SsaEstimates&) const = default;
};

class SsaError {
 public:
  enum class Kind { NotAStatement, NoAmounts, TooLarge };
  explicit SsaError(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  // "This doesn't look like a Social Security Statement.", ...
  std::string text() const;
  bool operator==(const SsaError&) const = default;

 private:
  Kind kind_;
};

[[nodiscard]] tl::expected<SsaEstimates, SsaError> parse(std::string_view text);

// The first "$" amount on line `index` or one of the two lines after it ("$1,234" is 1,234.00).
std::optional<Money> amount_near(std::span<const std::string_view> lines, std::size_t index);

// Twelve times a monthly amount; TooLarge when that leaves the range of an amount.
[[nodiscard]] tl::expected<Money, SsaError> yearly(Money monthly);

}  // namespace fin_ingest::ssa
