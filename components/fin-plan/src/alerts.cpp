// alerts.cpp: the plan's alerts.
#include "fin_plan/alerts.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace fin_plan::alerts {

// Turns the facts of a finished plan into a list of short messages, the gravest first. find tests
// the facts in a fixed order, adds an alert for each one that applies and sorts the list by
// severity at the end. severity_text supplies the word that to_json writes for a severity.
std::string_view severity_text(Severity s) {
  switch (s) {
    case Severity::Good:
      return "good";
    case Severity::Info:
      return "info";
    case Severity::Warn:
      return "warn";
    case Severity::Danger:
      return "danger";
  }
  return "good";
}

fin_core::json::OrderedJson to_json(const Alert& a) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["key"] = a.key;
  out["severity"] = severity_text(a.severity);
  out["message"] = a.message;
  return out;
}

std::vector<Alert> find(const AlertFacts& f) {
  std::vector<Alert> out;
  // Rounded for the messages only. The limits below test the rate itself, so 0.746 reads as 75%
  // and still counts as slipping.
  const long long percent = std::llround(f.success_rate * 100);
  if (f.ran_out_year) {
    out.push_back({"depleted", Severity::Danger,
                   fmt::format("In the average-return projection the money runs out in {}.",
                               *f.ran_out_year)});
  }
  if (f.success_rate < 0.5) {
    out.push_back(
        {"off_track", Severity::Danger,
         fmt::format("You are off track: the plan works in only {}% of simulated futures.",
                     percent)});
  } else if (f.success_rate < 0.75) {
    out.push_back(
        {"slipping", Severity::Warn,
         fmt::format("The plan works in {}% of simulated futures. Aim for 75% or more.", percent)});
  } else if (!f.ran_out_year) {
    // Reached at 0.75 or more, and only if the average-return projection keeps its money, so this
    // never stands beside "depleted".
    out.push_back(
        {"on_track", Severity::Good,
         fmt::format("You are on track: the plan works in {}% of simulated futures.", percent)});
  }
  static constexpr std::pair<std::string_view, std::string_view> kUpcoming[] = {
      {"medicare", "Medicare starts"},
      {"rmd", "Required withdrawals begin"},
      {"ss", "Social Security starts"},
      {"retire", "Work ends"},
  };
  for (const auto& upcoming : kUpcoming) {
    const std::string_view key = upcoming.first;
    const std::string_view label = upcoming.second;
    const auto m = std::find_if(f.milestones.begin(), f.milestones.end(),
                                [&](const milestones::Milestone& m) { return m.key == key; });
    if (m == f.milestones.end()) continue;
    // Widened before subtracting, so that distant years cannot overflow 32 bits.
    const std::int64_t d = static_cast<std::int64_t>(m->year) - f.start_year;
    // Keeps the start year and the three after it: from 2026, a milestone in 2028 reads "in 2
    // years" and one in 2030 is left out.
    if (d < 0 || d > 3) continue;
    const std::string when = d == 0   ? "this year"
                             : d == 1 ? "next year"
                                      : fmt::format("in {} years", d);
    out.push_back(
        {std::string(key), Severity::Info, fmt::format("{} {} ({}).", label, when, m->year)});
  }
  if (f.estate_tax >= 1) {
    out.push_back({"estate_tax", Severity::Warn,
                   "Your estate would owe federal estate tax at the end of the plan."});
  }
  // Compares the enumerators' values, so the result depends on their order in Severity. Being
  // stable, the sort leaves alerts of equal severity in the order they were added above.
  std::stable_sort(out.begin(), out.end(),
                   [](const Alert& a, const Alert& b) { return a.severity > b.severity; });
  return out;
}

}  // namespace fin_plan::alerts
