// withholding.cpp: the withholding entries and the check against the wages' tax.
#include "fin_plan/withholding.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fin_plan/estimate.hpp"
#include "fin_plan/tax/amounts.hpp"

namespace fin_plan::withholding {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

namespace {

// Fields are read one after another and the first error is returned. The size of the amounts is
// not tested here: record tests single amounts and check tests the totals.
tl::expected<Withheld, std::string> read_one(const Json& value) {
  auto r = fin_core::json::Record::from(value, {"label", "person", "federalCents", "stateCents"});
  if (!r) return tl::unexpected(r.error());
  auto label = r->str("label");
  if (!label) return tl::unexpected(label.error());
  auto person = r->i64("person");
  if (!person) return tl::unexpected(person.error());
  // The number is read as signed but stored as unsigned, so negatives must be refused before the
  // cast; -1 would otherwise become 18446744073709551615.
  if (*person < 0)
    return tl::unexpected(fmt::format("invalid value: integer `{}`, expected u64", *person));
  auto federal = r->i64("federalCents");
  if (!federal) return tl::unexpected(federal.error());
  auto state = r->i64("stateCents");
  if (!state) return tl::unexpected(state.error());
  return Withheld{std::move(*label), static_cast<std::uint64_t>(*person), *federal, *state};
}

// Takes 128 bits so that check can test its totals before they are cut down to 64.
bool in_range(__int128 cents) {
  return cents >= -tax::kLargestAmount && cents <= tax::kLargestAmount;
}

OrderedJson gap_json(const Gap& gap) {
  OrderedJson out = OrderedJson::object();
  out["estimatedCents"] = gap.estimated_cents;
  out["withheldCents"] = gap.withheld_cents;
  out["differenceCents"] = gap.difference_cents;
  return out;
}

}  // namespace

// All or nothing: one bad entry fails the whole text and the entries already read are dropped. An
// empty array gives an empty list.
tl::expected<std::vector<Withheld>, std::string> read_entries(std::string_view text) {
  const auto value = fin_core::json::parse(text);
  if (!value) return tl::unexpected(value.error());
  if (!value->is_array()) return tl::unexpected(fin_core::json::invalid_type(*value, "a sequence"));
  std::vector<Withheld> entries;
  for (const Json& item : *value) {
    auto one = read_one(item);
    if (!one) return tl::unexpected(std::move(one.error()));
    entries.push_back(std::move(*one));
  }
  return entries;
}

// Uses the same four keys that read_one asks for, so a key renamed in one must be renamed in the
// other or saved entries stop loading.
std::string write_entries(std::span<const Withheld> entries) {
  OrderedJson list = OrderedJson::array();
  for (const auto& e : entries) {
    OrderedJson out = OrderedJson::object();
    out["label"] = e.label;
    out["person"] = e.person;
    out["federalCents"] = e.federal_cents;
    out["stateCents"] = e.state_cents;
    list.push_back(std::move(out));
  }
  return fin_core::json::write(list);
}

// Adds an entry, or replaces the amounts of the one with the same person and label, so recording
// twice does not add up.
tl::expected<void, std::string> record(std::vector<Withheld>& entries, std::string_view label,
                                       std::uint64_t person, std::int64_t federal_cents,
                                       std::int64_t state_cents) {
  // Tested before the list is touched, so a refused call leaves the entries unchanged.
  if (!tax::amount_in_range(federal_cents) || !tax::amount_in_range(state_cents))
    return tl::unexpected(tax::amount_too_large());
  const auto same = std::find_if(entries.begin(), entries.end(), [&](const Withheld& e) {
    return e.person == person && e.label == label;
  });
  if (same != entries.end()) {
    same->federal_cents = federal_cents;
    same->state_cents = state_cents;
  } else {
    entries.push_back({std::string(label), person, federal_cents, state_cents});
  }
  return {};
}

OrderedJson to_json(const WithholdingCheck& c) {
  OrderedJson out = OrderedJson::object();
  out["taxableWagesCents"] = c.taxable_wages_cents;
  out["federal"] = gap_json(c.federal);
  out["state"] = gap_json(c.state);
  out["missing"] = c.missing;
  out["stateIsEstimate"] = c.state_is_estimate;
  return out;
}

// Walks the streams, not the entries, so an entry that matches no counted stream adds nothing. The
// wages are summed across the household and taxed as one amount, then compared with what was
// withheld.
tl::expected<WithholdingCheck, std::string> check(std::int32_t year,
                                                  std::span<const IncomeStream> streams,
                                                  std::string_view filing, std::string_view state,
                                                  std::span<const Withheld> entries) {
  WithholdingCheck out;
  __int128 taxable = 0, federal = 0, state_withheld = 0;
  for (const auto& s : streams) {
    // A stream that starts and ends in the same year is left out altogether: it adds no wages and
    // is not listed as missing. Both years must be given for this to apply.
    const bool one_year = s.start_year && s.end_year && *s.start_year == *s.end_year;
    if (!wage_streams::active_in(s, year) || !wage_streams::is_wages(s) || one_year) continue;
    // The floor is applied to each stream, so contributions above one wage cannot reduce another:
    // 100 of pay with 120 of contributions counts as 0, not -20. Widening the pay first makes the
    // whole subtraction run in 128 bits.
    taxable += std::max<__int128>(
        0, static_cast<__int128>(s.annual_cents) - s.contribution_cents - s.hsa_cents);
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const Withheld& e) {
      return e.person == s.person && e.label == s.label;
    });
    // The wages were already added above, so a stream without an entry raises the estimated tax
    // but not the withheld total. The label in missing tells the caller that the gap is
    // incomplete.
    if (entry == entries.end()) {
      out.missing.push_back(s.label);
      continue;
    }
    federal += entry->federal_cents;
    state_withheld += entry->state_cents;
  }
  const auto status = wage_streams::filing_of(filing);
  if (!status) return tl::unexpected(status.error());
  // Must come before the casts to 64 bits below, which would otherwise cut a large total down to a
  // wrong number.
  if (!in_range(taxable) || !in_range(federal) || !in_range(state_withheld))
    return tl::unexpected(tax::amount_too_large());
  const auto estimated =
      estimate::estimate({static_cast<std::int64_t>(taxable), *status, std::string(state)});
  if (!estimated) return tl::unexpected(estimated.error());
  out.taxable_wages_cents = static_cast<std::int64_t>(taxable);
  // Positive means more was withheld than the estimate and negative means less: 500 withheld
  // against 600 estimated gives -100.
  const auto gap = [](std::int64_t estimated_cents, __int128 withheld) {
    const auto w = static_cast<std::int64_t>(withheld);
    return Gap{estimated_cents, w, w - estimated_cents};
  };
  out.federal = gap(estimated->federal_cents, federal);
  out.state = gap(estimated->state_cents, state_withheld);
  out.state_is_estimate = estimated->state_is_estimate;
  return out;
}

// Gives no figure when the check failed or when a counted wage has no entry, because a partial
// total would look like the full amount. With no wages to count the answer is 0, not nullopt.
std::optional<std::int64_t> withheld_federal(const tl::expected<WithholdingCheck, std::string>& c) {
  if (!c || !c->missing.empty()) return std::nullopt;
  return c->federal.withheld_cents;
}

}  // namespace fin_plan::withholding
