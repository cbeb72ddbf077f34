// wage_streams.cpp: the wage test, a stream's years, and the household's filing status.
#include "fin_plan/wage_streams.hpp"

#include "fin_core/text.hpp"

namespace fin_plan::wage_streams {

// Self-employment is tested first and overrides the kind, so a self-employed stream marked "wages"
// is still not wages.
bool is_wages(std::optional<std::string_view> kind, bool self_employed) {
  if (self_employed) return false;
  if (!kind) return true;
  // Trimming and lowering the case lets " Wages " match, and a kind of blanks counts as wages just
  // as a missing one does.
  const std::string k = fin_core::text::to_lower(fin_core::text::trim_view(*kind));
  return k.empty() || k == "wages";
}

bool is_wages(const IncomeStream& stream) {
  return is_wages(stream.kind ? std::optional<std::string_view>(*stream.kind) : std::nullopt,
                  stream.self_employed);
}

// Both end years are included and a missing one leaves that side open: 2030 to 2030 is active in
// 2030 alone.
bool active_in(const IncomeStream& stream, std::int32_t year) {
  return stream.annual_cents > 0 && (!stream.start_year || *stream.start_year <= year) &&
         (!stream.end_year || *stream.end_year >= year);
}

// The text must equal the status's own text exactly; nothing is trimmed or lowered here.
tl::expected<tax::federal::FilingStatus, std::string> filing_of(std::string_view text) {
  for (const auto status : tax::federal::kFilingStatuses)
    if (tax::federal::filing_text(status) == text) return status;
  return tl::unexpected(std::string("Choose a filing status."));
}

}  // namespace fin_plan::wage_streams
