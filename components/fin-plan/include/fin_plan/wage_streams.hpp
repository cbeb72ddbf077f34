// fin_plan/wage_streams.hpp: the household's income streams and filing status as the business
// tax features read them: which streams are wages, which run in a year. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_plan/tax/federal.hpp"

namespace fin_plan::wage_streams {

// One income stream of the household.
struct IncomeStream {
  std::string label;
  std::uint64_t person = 0;  // the owner's position among the household's people
  std::int64_t annual_cents = 0;
  bool self_employed = false;
  std::optional<std::int32_t> start_year;  // both bounds inclusive
  std::optional<std::int32_t> end_year;
  std::int64_t contribution_cents = 0;  // put into a workplace retirement plan, a year
  std::int64_t hsa_cents = 0;           // put into a health savings account, a year
  std::optional<std::string> kind;      // "wages" or empty for a salary
};

// Wages: the kind, trimmed and lower-cased, is absent, empty or "wages", and the stream is not
// self-employment.
bool is_wages(std::optional<std::string_view> kind, bool self_employed);
bool is_wages(const IncomeStream& stream);

// Pays something in `year`: a yearly amount above 0, and the year within the stream's bounds.
bool active_in(const IncomeStream& stream, std::int32_t year);

// The household's filing status spelled exactly as one of the four texts; else "Choose a filing
// status.".
[[nodiscard]] tl::expected<tax::federal::FilingStatus, std::string> filing_of(
    std::string_view text);

}  // namespace fin_plan::wage_streams
