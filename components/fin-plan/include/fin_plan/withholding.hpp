// fin_plan/withholding.hpp: what each paycheck withholds in a year, and whether it covers the
// income tax on the household's wages. Pure: the stored entries' text and the household's streams
// in, the check out.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/wage_streams.hpp"

namespace fin_plan::withholding {

using wage_streams::IncomeStream;

// What one paycheck withholds in a year, for the stream of that label and person.
struct Withheld {
  std::string label;
  std::uint64_t person = 0;
  std::int64_t federal_cents = 0;
  std::int64_t state_cents = 0;
  bool operator==(const Withheld&) const = default;
};

// The stored text: a JSON array of {"label","person","federalCents","stateCents"}, all required
// (or each an array of the four). Any fault fails the whole list with the reader's message.
[[nodiscard]] tl::expected<std::vector<Withheld>, std::string> read_entries(std::string_view text);
// Compact JSON, in list order.
std::string write_entries(std::span<const Withheld> entries);

// Replaces the amounts of the entry with the same person and exactly the same label, or appends a
// new entry. Amounts beyond the tax model's largest either way fail with "That amount is too
// large." and change nothing.
[[nodiscard]] tl::expected<void, std::string> record(std::vector<Withheld>& entries,
                                                     std::string_view label, std::uint64_t person,
                                                     std::int64_t federal_cents,
                                                     std::int64_t state_cents);

// One tax against what is withheld for it.
struct Gap {
  std::int64_t estimated_cents = 0;
  std::int64_t withheld_cents = 0;
  std::int64_t difference_cents = 0;  // withheld − estimated: below 0 when tax will be due
  bool operator==(const Gap&) const = default;
};

struct WithholdingCheck {
  std::int64_t taxable_wages_cents = 0;
  Gap federal;
  Gap state;
  std::vector<std::string> missing;  // counted streams without an entry, in stream order
  bool state_is_estimate = false;
  bool operator==(const WithholdingCheck&) const = default;
};

// {"taxableWagesCents","federal":{"estimatedCents","withheldCents","differenceCents"},"state",
// "missing","stateIsEstimate"}.
fin_core::json::OrderedJson to_json(const WithholdingCheck& check);

// The check of `year`: the wage streams that pay in the year and are not a one-year amount, their
// taxable wages, the matching entries (same person, label equal byte for byte) and the quick
// estimate's federal and state tax on those wages. Fails with "Choose a filing status.", the
// estimate's "unknown state " message, or "That amount is too large.".
[[nodiscard]] tl::expected<WithholdingCheck, std::string> check(
    std::int32_t year, std::span<const IncomeStream> streams, std::string_view filing,
    std::string_view state, std::span<const Withheld> entries);

// The federal withheld sum the quarterly estimate counts on: known only when the check succeeded
// and no counted stream lacks an entry.
std::optional<std::int64_t> withheld_federal(const tl::expected<WithholdingCheck, std::string>& c);

}  // namespace fin_plan::withholding
