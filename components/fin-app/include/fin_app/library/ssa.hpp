// fin_app/library/ssa.hpp: a Social Security statement's estimates, and the yearly benefit it puts
// on a household person.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::ssa {

struct SsaSummary {
  std::optional<std::int64_t> monthly_at_62_cents;
  std::optional<std::int64_t> monthly_at_full_retirement_cents;
  std::optional<std::uint32_t> full_retirement_age;
  std::optional<std::int64_t> monthly_at_70_cents;
  bool operator==(const SsaSummary&) const = default;
};

// {"monthlyAt62Cents","monthlyAtFullRetirementCents","fullRetirementAge","monthlyAt70Cents"}
fin_core::json::OrderedJson to_json(const SsaSummary& summary);

Result<SsaSummary> read_ssa_statement(std::string_view text);
// Claiming age "62", "fra" or "70"; the yearly benefit stored, in cents.
Result<std::int64_t> apply_ssa_statement(App& app, std::string_view text, std::uint64_t person,
                                         std::string_view claiming_age);

}  // namespace fin_app::ssa
