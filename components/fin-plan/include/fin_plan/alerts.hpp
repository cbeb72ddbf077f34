// fin_plan/alerts.hpp: the short list of alerts beside a plan: whether it is on track, what is
// coming in the next few years, estate tax. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_core/json.hpp"
#include "fin_plan/milestones.hpp"

namespace fin_plan::alerts {

// Least to most severe.
enum class Severity { Good, Info, Warn, Danger };

// "good", "info", "warn", "danger".
std::string_view severity_text(Severity s);

struct Alert {
  std::string key;
  Severity severity = Severity::Good;
  std::string message;
  bool operator==(const Alert&) const = default;
};

// {"key","severity","message"}.
fin_core::json::OrderedJson to_json(const Alert& a);

struct AlertFacts {
  std::optional<std::int32_t> ran_out_year;  // of the average-return projection
  std::vector<milestones::Milestone> milestones;
  double success_rate = 0;
  std::int64_t estate_tax = 0;
  std::int32_t start_year = 0;
};

// The alerts, most severe first (equal severities in the order they are found).
std::vector<Alert> find(const AlertFacts& facts);

}  // namespace fin_plan::alerts
