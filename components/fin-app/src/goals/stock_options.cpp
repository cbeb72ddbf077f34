// stock_options.cpp: the stored grants, their summary at today's date and the streams they
// write into the plan.
#include "fin_app/goals/stock_options.hpp"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/json_rows.hpp"

namespace fin_app::stock_options {

namespace opt = fin_plan::options;
using fin_core::json::Json;
using fin_core::json::OrderedJson;

namespace {

// The ceiling that add_sat and spread_of return in place of an overflowed result.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Adds without wrapping. A sum can overflow only when both numbers have the same sign, so the sign
// of b alone tells which end of the range was passed.
std::int64_t add_sat(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<std::int64_t>::min() : kMax;
  return out;
}

// Worth 0 when the price is at or below the strike, so a grant never shows a negative spread. A
// price of 5,000 cents and a strike of 2,000 give 3,000.
std::int64_t spread_per_share(const StoredGrant& g) {
  return g.grant.strike_cents < g.price_cents ? g.price_cents - g.grant.strike_cents : 0;
}

// Text that matches no known status is treated as single, so the AMT figures can still be worked
// out.
fin_plan::tax::federal::FilingStatus filing_or_single(std::string_view text) {
  for (const auto s : fin_plan::tax::federal::kFilingStatuses)
    if (fin_plan::tax::federal::filing_text(s) == text) return s;
  return fin_plan::tax::federal::FilingStatus::Single;
}

// The label prefix is the only mark of a stream written by add_options_to_plan. A stream with that
// prefix is removed on the next run, whoever entered it.
bool is_option_stream(const household::StreamRow& s) {
  return s.label.starts_with(kStreamPrefix);
}

// The three engine calls come first, and any failure ends the summary before it is filled in.
// Every spread uses today's price, including the spread for shares that vest in later years.
Result<GrantSummary> summary_of(const StoredGrant& g, std::size_t index, fin_core::day::Day today) {
  const std::int32_t this_year = fin_core::day::year_of(today);
  const std::int64_t spread = spread_per_share(g);
  auto vested = opt::vested_by(g.grant, today);
  if (!vested) return fail(std::move(vested.error()));
  auto vests = opt::vests(g.grant);
  if (!vests) return fail(std::move(vests.error()));
  auto years = opt::by_year(g.grant, this_year);
  if (!years) return fail(std::move(years.error()));

  GrantSummary out;
  out.index = index;
  out.name = g.grant.name;
  out.kind = g.grant.kind;
  out.vested = *vested;
  out.unvested = g.grant.shares - *vested;
  // More shares may be recorded as exercised than have vested: 100 vested and 120 exercised gives
  // 0, not -20.
  out.exercisable = std::max<std::int64_t>(*vested - g.grant.exercised, 0);
  out.exercisable_spread_cents = spread_of(out.exercisable, spread);
  std::int64_t later_this_year = 0;
  for (const opt::VestEvent& e : *vests) {
    // An event dated today isn't counted among those still to come.
    if (e.day <= today) continue;
    // Takes the first later event in the order the engine lists them, so the next vest is right
    // only while that list runs by date.
    if (!out.next_vest) {
      out.next_vest = fin_core::day::format_day(e.day);
      out.next_vest_shares = e.shares;
    }
    if (fin_core::day::year_of(e.day) == this_year) later_this_year += e.shares;
  }
  for (const opt::YearTotal& y : *years) {
    // The engine's total for the current year is replaced by the shares still to vest in it. If 25
    // vest in March and 25 in September, a summary made in June shows 25 for this year.
    const std::int64_t shares = y.year == this_year ? later_this_year : y.shares;
    if (shares == 0) continue;
    out.years.push_back(YearVest{y.year, shares, spread_of(shares, spread)});
  }
  return out;
}

}  // namespace

// An overflow in either direction returns the maximum, so the result makes sense only for factors
// that aren't negative.
std::int64_t spread_of(std::int64_t shares, std::int64_t spread_per_share) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(shares, spread_per_share, &out)) return kMax;
  return out;
}

// The price sits in the same JSON object as the grant's own fields. The engine reads its fields
// from that object, then priceCents is read beside them and is required. The to_json below writes
// the same shape, so the two must change together.
tl::expected<StoredGrant, std::string> grant_from_json(const Json& v) {
  if (!v.is_object()) return tl::unexpected(fin_core::json::invalid_type(v, "struct StoredGrant"));
  StoredGrant out;
  MARLOW_ASSIGN_OR_RETURN(auto grant, opt::grant_from_json(v));
  out.grant = std::move(grant);
  const auto price = v.find("priceCents");
  if (price == v.end()) return tl::unexpected(fin_core::json::missing_field("priceCents"));
  if (auto r = fin_core::json::rows::read_value(*price, out.price_cents); !r)
    return tl::unexpected(std::move(r.error().message));
  return out;
}

OrderedJson to_json(const StoredGrant& g) {
  OrderedJson o = OrderedJson::object();
  opt::write_grant(g.grant, o);
  o["priceCents"] = g.price_cents;
  return o;
}

OrderedJson to_json(const YearVest& y) {
  OrderedJson o = OrderedJson::object();
  o["year"] = y.year;
  o["shares"] = y.shares;
  o["spreadCents"] = y.spread_cents;
  return o;
}

OrderedJson to_json(const GrantSummary& g) {
  OrderedJson o = OrderedJson::object();
  o["index"] = g.index;
  o["name"] = g.name;
  o["kind"] = opt::kind_text(g.kind);
  o["vested"] = g.vested;
  o["unvested"] = g.unvested;
  o["exercisable"] = g.exercisable;
  o["exercisableSpreadCents"] = g.exercisable_spread_cents;
  o["nextVest"] = g.next_vest ? OrderedJson(*g.next_vest) : OrderedJson(nullptr);
  o["nextVestShares"] = g.next_vest_shares;
  OrderedJson years = OrderedJson::array();
  for (const YearVest& y : g.years) years.push_back(to_json(y));
  o["years"] = std::move(years);
  return o;
}

OrderedJson to_json(const AmtHint& a) {
  OrderedJson o = OrderedJson::object();
  o["wagesCents"] = a.wages_cents;
  o["filing"] = a.filing;
  o["freeSpreadCents"] = a.free_spread_cents;
  o["isoSpreadCents"] = a.iso_spread_cents;
  o["amtIfAllCents"] = a.amt_if_all_cents;
  return o;
}

OrderedJson to_json(const OptionsSummary& s) {
  OrderedJson o = OrderedJson::object();
  OrderedJson grants = OrderedJson::array();
  for (const GrantSummary& g : s.grants) grants.push_back(to_json(g));
  o["grants"] = std::move(grants);
  // Null tells the reader that no grant is an ISO, which differs from a hint whose amounts are
  // zero.
  o["amt"] = s.amt ? to_json(*s.amt) : OrderedJson(nullptr);
  return o;
}

namespace {

// The summary comes first, so a save or delete whose summary fails stores nothing.
Result<OptionsSummary> store_and_summarize(App& app, const std::vector<StoredGrant>& grants) {
  MARLOW_ASSIGN_OR_RETURN(auto summary, summary_of_list(app, grants));
  MARLOW_TRY(store_grants(app, grants));
  return summary;
}

}  // namespace

Result<std::vector<StoredGrant>> option_grants(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto text, app.db().get_setting(kSetting));
  if (!text || text->empty()) return std::vector<StoredGrant>{};
  auto grants = fin_core::json::read_list<StoredGrant>(*text, &grant_from_json, "a sequence");
  // Saving and deleting both read the list first, so unreadable text stops them before they could
  // overwrite it.
  if (!grants) return fail(fmt::format("option grants are unreadable: {}", grants.error()));
  return std::move(*grants);
}

Result<void> store_grants(App& app, const std::vector<StoredGrant>& grants) {
  OrderedJson list = OrderedJson::array();
  for (const StoredGrant& g : grants) list.push_back(to_json(g));
  MARLOW_TRY(app.db().set_setting(kSetting, fin_core::json::write(list)));
  return {};
}

// With an index the grant at that position is replaced; without one it is added at the end. The
// limit on the number of grants applies only when adding, so a full list can still be edited.
Result<OptionsSummary> save_option_grant(App& app, std::optional<std::uint64_t> index,
                                         StoredGrant grant) {
  if (auto checked = grant.grant.validate(); !checked) return fail(std::move(checked.error()));
  // The upper bound is 100,000,000 cents, or 1,000,000.00 a share. A price of 0 is accepted and
  // gives no spread.
  if (grant.price_cents < 0 || grant.price_cents > 100'000'000)
    return fail("Enter what a share is worth now.");
  MARLOW_ASSIGN_OR_RETURN(auto grants, option_grants(app));
  if (index) {
    if (*index >= grants.size()) return fail("That grant is gone.");
    grants[*index] = std::move(grant);
  } else {
    if (grants.size() >= kMaxGrants)
      return fail(fmt::format("You can keep up to {} grants.", kMaxGrants));
    grants.push_back(std::move(grant));
  }
  return store_and_summarize(app, grants);
}

Result<OptionsSummary> delete_option_grant(App& app, std::uint64_t index) {
  MARLOW_ASSIGN_OR_RETURN(auto grants, option_grants(app));
  if (index >= grants.size()) return fail("That grant is gone.");
  // Later grants move down by one, so indexes from an earlier summary no longer fit. The summary
  // returned here carries the new ones.
  grants.erase(grants.begin() + static_cast<std::ptrdiff_t>(index));
  return store_and_summarize(app, grants);
}

Result<OptionsSummary> options_summary(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto grants, option_grants(app));
  return summary_of_list(app, grants);
}

// Takes the list as an argument instead of reading it, so that store_and_summarize can try out a
// changed list before it is saved.
Result<OptionsSummary> summary_of_list(const App& app, const std::vector<StoredGrant>& grants) {
  const fin_core::day::Day today = app.today();
  const std::int32_t this_year = fin_core::day::year_of(today);
  OptionsSummary out;
  bool any_iso = false;
  std::int64_t iso_total = 0;
  for (std::size_t i = 0; i < grants.size(); ++i) {
    MARLOW_ASSIGN_OR_RETURN(auto summary, summary_of(grants[i], i, today));
    if (summary.kind == opt::OptionKind::Iso) {
      any_iso = true;
      // Only what could be exercised today is added up; unvested shares don't count towards the
      // hint.
      iso_total = add_sat(iso_total, summary.exercisable_spread_cents);
    }
    out.grants.push_back(std::move(summary));
  }
  // The household is needed only for the AMT hint, so without an ISO it isn't read and amt stays
  // unset.
  if (!any_iso) return out;
  MARLOW_ASSIGN_OR_RETURN(const auto household, household::peek(app));
  AmtHint hint;
  for (const household::StreamRow& s : household.streams) {
    // A stream with no kind, or an empty one, counts as wages.
    const bool wages = !s.kind || s.kind->empty() || *s.kind == "wages";
    // A missing start or end year leaves that side open, and both years are inclusive.
    const bool this_year_in =
        (!s.startYear || *s.startYear <= this_year) && (!s.endYear || this_year <= *s.endYear);
    // Streams made from grants are skipped. Those for kinds other than ISO carry no kind and would
    // pass as wages, so adding options to the plan would change the hint.
    if (wages && !is_option_stream(s) && this_year_in)
      hint.wages_cents = add_sat(hint.wages_cents, s.annualCents);
  }
  const auto filing = filing_or_single(household.filing);
  // Keeps the household's own text, even where the calculation fell back to single.
  hint.filing = household.filing;
  hint.free_spread_cents = opt::amt_free_spread_cents(filing, hint.wages_cents);
  hint.iso_spread_cents = iso_total;
  hint.amt_if_all_cents = opt::amt_cents(filing, hint.wages_cents, iso_total);
  out.amt = std::move(hint);
  return out;
}

// Running this again replaces the earlier streams instead of adding to them. The household is
// saved once at the end, so a failure before that leaves the plan as it was. Returns the number of
// streams written.
Result<std::uint64_t> add_options_to_plan(App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto summary, options_summary(app));
  MARLOW_ASSIGN_OR_RETURN(auto household, household::stored(app));
  // Runs even when nothing will be written, so the streams of a deleted grant disappear too.
  std::erase_if(household.streams, is_option_stream);
  std::uint64_t written = 0;
  for (const GrantSummary& g : summary.grants) {
    for (const YearVest& y : g.years) {
      // A year without a spread, as when the price is below the strike, gets no stream.
      if (y.spread_cents <= 0) continue;
      household::StreamRow s;
      s.label = fmt::format("{}{} {}", kStreamPrefix, g.name, y.year);
      s.person = 0;
      s.annualCents = y.spread_cents;
      // The same start and end year limits the stream to that one year.
      s.startYear = y.year;
      s.endYear = y.year;
      // Marked so that an ISO's spread isn't taken for wages. Other kinds keep no kind, which is
      // read as wages.
      if (g.kind == opt::OptionKind::Iso) s.kind = "other";
      household.streams.push_back(std::move(s));
      ++written;
    }
  }
  MARLOW_TRY(household::save(app, std::move(household)));
  return written;
}

}  // namespace fin_app::stock_options
