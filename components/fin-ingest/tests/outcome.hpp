// outcome.hpp: one string per reading result, so table tests compare lines and errors alike.
#pragma once
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_ingest/statement.hpp"

namespace fin_ingest::testing {

// "2024-01-15 -350 Coffee [memo]; ...", "(no lines)", or the error's display text.
inline std::string describe(const tl::expected<std::vector<ParsedTxn>, IngestError>& result) {
  if (!result) return result.error().text();
  if (result->empty()) return "(no lines)";
  std::string out;
  for (const auto& t : *result) {
    if (!out.empty()) out += "; ";
    out += fin_core::day::format_day(t.day) + " " + std::to_string(t.cents.cents());
    if (!t.payee.empty()) out += " " + t.payee;
    if (!t.memo.empty()) out += " [" + t.memo + "]";
  }
  return out;
}

inline fin_core::day::Day ymd(int y, unsigned m, unsigned d) {
  return *fin_core::day::make_day(y, m, d);
}

}  // namespace fin_ingest::testing
