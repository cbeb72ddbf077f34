// fin_plan/local.hpp: the compiled-in table of 123 local income taxes (cities in New York,
// Pennsylvania, Ohio and Michigan, Baltimore City, the Maryland and the Indiana counties) and the
// local tax of one year. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fin_plan/tax/federal.hpp"

namespace fin_plan::local {

// What a flat rate applies to: the year's wages, the state's taxable income, or the state income
// tax (a surcharge on it).
enum class LocalBase { Wages, StateTaxable, StateTax };

struct LocalTax {
  std::string_view key;  // stored with the household: lower case with underscores
  std::string_view name;
  std::string_view state;  // two-letter code
  double rate;
  LocalBase base;
};

// The table in stored order. "nyc", "anne_arundel_md" and "frederick_md" have schedules of their
// own; their rate and base are the top ones and are not used.
std::span<const LocalTax> table();

// The entry whose key is exactly `key` (letter case matters), or none.
std::optional<LocalTax> find(std::string_view key);

// The local tax of a year; negative amounts count as 0.
std::int64_t tax_with_state(const LocalTax& entry, tax::federal::FilingStatus status,
                            std::int64_t wages, std::int64_t state_taxable, std::int64_t state_tax);

}  // namespace fin_plan::local
