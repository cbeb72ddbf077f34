// local.cpp: the local income taxes and their three schedules of their own.
#include "fin_plan/local.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace fin_plan::local {

using tax::federal::FilingStatus;

namespace {

// Local income tax is worked out from a fixed table of places, each with a flat rate and the
// amount it applies to: wages, state taxable income or the state tax itself. A caller looks up an
// entry by key and passes it on with the filer's amounts. Three keys, for New York City, Anne
// Arundel and Frederick, are diverted to schedules of their own, and for them the table holds just
// the schedule's top rate. Money goes in and comes out in cents, rates are fractions, and negative
// amounts are taxed as 0.
constexpr LocalTax kTable[] = {
    {"nyc", "New York City (resident)", "NY", 0.03876, LocalBase::StateTaxable},
    {"yonkers", "Yonkers (resident surcharge)", "NY", 0.1675, LocalBase::StateTax},
    {"philadelphia", "Philadelphia (resident wage tax)", "PA", 0.03735, LocalBase::Wages},
    {"pittsburgh", "Pittsburgh (resident)", "PA", 0.03, LocalBase::Wages},
    {"columbus", "Columbus, Ohio", "OH", 0.025, LocalBase::Wages},
    {"cleveland", "Cleveland, Ohio", "OH", 0.025, LocalBase::Wages},
    {"detroit", "Detroit (resident)", "MI", 0.024, LocalBase::Wages},
    {"baltimore", "Baltimore City", "MD", 0.032, LocalBase::StateTaxable},
    {"montgomery_md", "Montgomery County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"allegany_md", "Allegany County, Maryland", "MD", 0.0303, LocalBase::StateTaxable},
    {"anne_arundel_md", "Anne Arundel County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"baltimore_county_md", "Baltimore County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"calvert_md", "Calvert County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"caroline_md", "Caroline County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"carroll_md", "Carroll County, Maryland", "MD", 0.0303, LocalBase::StateTaxable},
    {"cecil_md", "Cecil County, Maryland", "MD", 0.0274, LocalBase::StateTaxable},
    {"charles_md", "Charles County, Maryland", "MD", 0.0303, LocalBase::StateTaxable},
    {"dorchester_md", "Dorchester County, Maryland", "MD", 0.033, LocalBase::StateTaxable},
    {"frederick_md", "Frederick County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"garrett_md", "Garrett County, Maryland", "MD", 0.0265, LocalBase::StateTaxable},
    {"harford_md", "Harford County, Maryland", "MD", 0.0306, LocalBase::StateTaxable},
    {"howard_md", "Howard County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"kent_md", "Kent County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"prince_georges_md", "Prince George's County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"queen_annes_md", "Queen Anne's County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"st_marys_md", "St. Mary's County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"somerset_md", "Somerset County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"talbot_md", "Talbot County, Maryland", "MD", 0.024, LocalBase::StateTaxable},
    {"washington_md", "Washington County, Maryland", "MD", 0.0295, LocalBase::StateTaxable},
    {"wicomico_md", "Wicomico County, Maryland", "MD", 0.032, LocalBase::StateTaxable},
    {"worcester_md", "Worcester County, Maryland", "MD", 0.0225, LocalBase::StateTaxable},
    {"adams_in", "Adams County, Indiana", "IN", 0.016, LocalBase::StateTaxable},
    {"allen_in", "Allen County, Indiana", "IN", 0.0159, LocalBase::StateTaxable},
    {"bartholomew_in", "Bartholomew County, Indiana", "IN", 0.0175, LocalBase::StateTaxable},
    {"benton_in", "Benton County, Indiana", "IN", 0.0179, LocalBase::StateTaxable},
    {"blackford_in", "Blackford County, Indiana", "IN", 0.025, LocalBase::StateTaxable},
    {"boone_in", "Boone County, Indiana", "IN", 0.0171, LocalBase::StateTaxable},
    {"brown_in", "Brown County, Indiana", "IN", 0.025234, LocalBase::StateTaxable},
    {"carroll_in", "Carroll County, Indiana", "IN", 0.024733, LocalBase::StateTaxable},
    {"cass_in", "Cass County, Indiana", "IN", 0.0295, LocalBase::StateTaxable},
    {"clark_in", "Clark County, Indiana", "IN", 0.02, LocalBase::StateTaxable},
    {"clay_in", "Clay County, Indiana", "IN", 0.0235, LocalBase::StateTaxable},
    {"clinton_in", "Clinton County, Indiana", "IN", 0.0265, LocalBase::StateTaxable},
    {"crawford_in", "Crawford County, Indiana", "IN", 0.0165, LocalBase::StateTaxable},
    {"daviess_in", "Daviess County, Indiana", "IN", 0.015, LocalBase::StateTaxable},
    {"dearborn_in", "Dearborn County, Indiana", "IN", 0.014, LocalBase::StateTaxable},
    {"decatur_in", "Decatur County, Indiana", "IN", 0.0245, LocalBase::StateTaxable},
    {"dekalb_in", "DeKalb County, Indiana", "IN", 0.0213, LocalBase::StateTaxable},
    {"delaware_in", "Delaware County, Indiana", "IN", 0.015, LocalBase::StateTaxable},
    {"dubois_in", "Dubois County, Indiana", "IN", 0.012, LocalBase::StateTaxable},
    {"elkhart_in", "Elkhart County, Indiana", "IN", 0.02, LocalBase::StateTaxable},
    {"fayette_in", "Fayette County, Indiana", "IN", 0.0282, LocalBase::StateTaxable},
    {"floyd_in", "Floyd County, Indiana", "IN", 0.0189, LocalBase::StateTaxable},
    {"fountain_in", "Fountain County, Indiana", "IN", 0.021, LocalBase::StateTaxable},
    {"franklin_in", "Franklin County, Indiana", "IN", 0.017, LocalBase::StateTaxable},
    {"fulton_in", "Fulton County, Indiana", "IN", 0.0288, LocalBase::StateTaxable},
    {"gibson_in", "Gibson County, Indiana", "IN", 0.013, LocalBase::StateTaxable},
    {"grant_in", "Grant County, Indiana", "IN", 0.0275, LocalBase::StateTaxable},
    {"greene_in", "Greene County, Indiana", "IN", 0.0235, LocalBase::StateTaxable},
    {"hamilton_in", "Hamilton County, Indiana", "IN", 0.011, LocalBase::StateTaxable},
    {"hancock_in", "Hancock County, Indiana", "IN", 0.0194, LocalBase::StateTaxable},
    {"harrison_in", "Harrison County, Indiana", "IN", 0.01, LocalBase::StateTaxable},
    {"hendricks_in", "Hendricks County, Indiana", "IN", 0.017, LocalBase::StateTaxable},
    {"henry_in", "Henry County, Indiana", "IN", 0.0202, LocalBase::StateTaxable},
    {"howard_in", "Howard County, Indiana", "IN", 0.0235, LocalBase::StateTaxable},
    {"huntington_in", "Huntington County, Indiana", "IN", 0.0195, LocalBase::StateTaxable},
    {"jackson_in", "Jackson County, Indiana", "IN", 0.021, LocalBase::StateTaxable},
    {"jasper_in", "Jasper County, Indiana", "IN", 0.02864, LocalBase::StateTaxable},
    {"jay_in", "Jay County, Indiana", "IN", 0.025, LocalBase::StateTaxable},
    {"jefferson_in", "Jefferson County, Indiana", "IN", 0.0103, LocalBase::StateTaxable},
    {"jennings_in", "Jennings County, Indiana", "IN", 0.025, LocalBase::StateTaxable},
    {"johnson_in", "Johnson County, Indiana", "IN", 0.014, LocalBase::StateTaxable},
    {"knox_in", "Knox County, Indiana", "IN", 0.017, LocalBase::StateTaxable},
    {"kosciusko_in", "Kosciusko County, Indiana", "IN", 0.01, LocalBase::StateTaxable},
    {"lagrange_in", "LaGrange County, Indiana", "IN", 0.0165, LocalBase::StateTaxable},
    {"lake_in", "Lake County, Indiana", "IN", 0.015, LocalBase::StateTaxable},
    {"laporte_in", "LaPorte County, Indiana", "IN", 0.0145, LocalBase::StateTaxable},
    {"lawrence_in", "Lawrence County, Indiana", "IN", 0.0175, LocalBase::StateTaxable},
    {"madison_in", "Madison County, Indiana", "IN", 0.0225, LocalBase::StateTaxable},
    {"marion_in", "Marion County, Indiana", "IN", 0.0202, LocalBase::StateTaxable},
    {"marshall_in", "Marshall County, Indiana", "IN", 0.0125, LocalBase::StateTaxable},
    {"martin_in", "Martin County, Indiana", "IN", 0.025, LocalBase::StateTaxable},
    {"miami_in", "Miami County, Indiana", "IN", 0.0254, LocalBase::StateTaxable},
    {"monroe_in", "Monroe County, Indiana", "IN", 0.0214, LocalBase::StateTaxable},
    {"montgomery_in", "Montgomery County, Indiana", "IN", 0.0265, LocalBase::StateTaxable},
    {"morgan_in", "Morgan County, Indiana", "IN", 0.0272, LocalBase::StateTaxable},
    {"newton_in", "Newton County, Indiana", "IN", 0.01, LocalBase::StateTaxable},
    {"noble_in", "Noble County, Indiana", "IN", 0.0175, LocalBase::StateTaxable},
    {"ohio_in", "Ohio County, Indiana", "IN", 0.02, LocalBase::StateTaxable},
    {"orange_in", "Orange County, Indiana", "IN", 0.0175, LocalBase::StateTaxable},
    {"owen_in", "Owen County, Indiana", "IN", 0.025, LocalBase::StateTaxable},
    {"parke_in", "Parke County, Indiana", "IN", 0.0265, LocalBase::StateTaxable},
    {"perry_in", "Perry County, Indiana", "IN", 0.014, LocalBase::StateTaxable},
    {"pike_in", "Pike County, Indiana", "IN", 0.012, LocalBase::StateTaxable},
    {"porter_in", "Porter County, Indiana", "IN", 0.005, LocalBase::StateTaxable},
    {"posey_in", "Posey County, Indiana", "IN", 0.0145, LocalBase::StateTaxable},
    {"pulaski_in", "Pulaski County, Indiana", "IN", 0.0285, LocalBase::StateTaxable},
    {"putnam_in", "Putnam County, Indiana", "IN", 0.023, LocalBase::StateTaxable},
    {"randolph_in", "Randolph County, Indiana", "IN", 0.03, LocalBase::StateTaxable},
    {"ripley_in", "Ripley County, Indiana", "IN", 0.0238, LocalBase::StateTaxable},
    {"rush_in", "Rush County, Indiana", "IN", 0.0215, LocalBase::StateTaxable},
    {"st_joseph_in", "St. Joseph County, Indiana", "IN", 0.0175, LocalBase::StateTaxable},
    {"scott_in", "Scott County, Indiana", "IN", 0.0216, LocalBase::StateTaxable},
    {"shelby_in", "Shelby County, Indiana", "IN", 0.017, LocalBase::StateTaxable},
    {"spencer_in", "Spencer County, Indiana", "IN", 0.008, LocalBase::StateTaxable},
    {"starke_in", "Starke County, Indiana", "IN", 0.0171, LocalBase::StateTaxable},
    {"steuben_in", "Steuben County, Indiana", "IN", 0.0199, LocalBase::StateTaxable},
    {"sullivan_in", "Sullivan County, Indiana", "IN", 0.017, LocalBase::StateTaxable},
    {"switzerland_in", "Switzerland County, Indiana", "IN", 0.0145, LocalBase::StateTaxable},
    {"tippecanoe_in", "Tippecanoe County, Indiana", "IN", 0.0128, LocalBase::StateTaxable},
    {"tipton_in", "Tipton County, Indiana", "IN", 0.026, LocalBase::StateTaxable},
    {"union_in", "Union County, Indiana", "IN", 0.0275, LocalBase::StateTaxable},
    {"vanderburgh_in", "Vanderburgh County, Indiana", "IN", 0.0125, LocalBase::StateTaxable},
    {"vermillion_in", "Vermillion County, Indiana", "IN", 0.015, LocalBase::StateTaxable},
    {"vigo_in", "Vigo County, Indiana", "IN", 0.02, LocalBase::StateTaxable},
    {"wabash_in", "Wabash County, Indiana", "IN", 0.029, LocalBase::StateTaxable},
    {"warren_in", "Warren County, Indiana", "IN", 0.0212, LocalBase::StateTaxable},
    {"warrick_in", "Warrick County, Indiana", "IN", 0.01, LocalBase::StateTaxable},
    {"washington_in", "Washington County, Indiana", "IN", 0.02, LocalBase::StateTaxable},
    {"wayne_in", "Wayne County, Indiana", "IN", 0.0125, LocalBase::StateTaxable},
    {"wells_in", "Wells County, Indiana", "IN", 0.021, LocalBase::StateTaxable},
    {"white_in", "White County, Indiana", "IN", 0.0232, LocalBase::StateTaxable},
    {"whitley_in", "Whitley County, Indiana", "IN", 0.016829, LocalBase::StateTaxable},
};

// A graduated schedule worked in dollars: `rates[i]` applies from `bounds[i]` (0 for the first)
// to the next bound, the last rate above the last bound. The slices are added from the lowest up
// and the sum rounded once, in cents.
template <std::size_t N>
std::int64_t graduated(std::int64_t taxable, const std::array<double, N>& rates,
                       const std::array<double, N - 1>& bounds) {
  // Cents become dollars here because the bounds are in dollars. A negative income counts as 0, so
  // no slice can turn into a credit.
  const double d = static_cast<double>(std::max<std::int64_t>(0, taxable)) / 100;
  double sum = 0;
  // Each pass taxes the part of the income between two neighbouring bounds. The array types
  // require one bound fewer than there are rates, so i - 1 and i stay within the bounds wherever
  // they are used.
  for (std::size_t i = 0; i < N; ++i) {
    const double lo = i == 0 ? 0.0 : bounds[i - 1];
    // The last rate has no upper bound, so infinity lets the minimum below pick the income itself.
    const double hi = i + 1 < N ? bounds[i] : std::numeric_limits<double>::infinity();
    // The outer maximum gives 0 for slices that start above the income. For a single filer in New
    // York City with $30,000, the slices are 12,000 at 0.03078, 13,000 at 0.03762 and 5,000 at
    // 0.03819, giving 369.36 + 489.06 + 190.95 = $1,049.37, and the fourth adds nothing.
    sum += rates[i] * std::max(0.0, std::min(d, hi) - lo);
  }
  // Rounding each slice instead could move the result by a cent or more.
  return tax::round_cents(sum * 100);
}

// The filing status changes only where the rates begin, not the rates. On $30,000 a joint return
// pays 21,600 at 0.03078 and 8,400 at 0.03762, or $980.86, against $1,049.37 for a single filer.
std::int64_t nyc(FilingStatus status, std::int64_t taxable) {
  // The last rate equals the city's rate in the table; a change to one should be made in the other
  // too, or the listed rate will no longer match the top of the schedule.
  static constexpr std::array<double, 4> kRates{0.03078, 0.03762, 0.03819, 0.03876};
  switch (status) {
    case FilingStatus::MarriedJoint:
      return graduated<4>(taxable, kRates, {21600, 45000, 90000});
    case FilingStatus::HeadOfHousehold:
      return graduated<4>(taxable, kRates, {14400, 30000, 60000});
    // Both statuses leave the switch for the return at the end, which uses the narrowest brackets.
    case FilingStatus::Single:
    case FilingStatus::MarriedSeparate:
      break;
  }
  return graduated<4>(taxable, kRates, {12000, 25000, 50000});
}

// Shared by the two Maryland schedules, which give joint filers and heads of household the same
// wider brackets and everyone else the narrower ones. New York City keeps these two statuses apart
// and does not use it.
bool joint_or_head(FilingStatus status) {
  return status == FilingStatus::MarriedJoint || status == FilingStatus::HeadOfHousehold;
}

std::int64_t anne_arundel(FilingStatus status, std::int64_t taxable) {
  static constexpr std::array<double, 3> kRates{0.027, 0.0294, 0.032};
  // On $100,000 a joint return pays 75,000 at 0.027 and 25,000 at 0.0294, or $2,760. A single
  // filer pays 50,000 at each of those rates, or $2,820.
  return joint_or_head(status) ? graduated<3>(taxable, kRates, {75000, 480000})
                               : graduated<3>(taxable, kRates, {50000, 400000});
}

// One rate on the whole income, chosen by its size.
std::int64_t frederick(FilingStatus status, std::int64_t taxable) {
  // Unlike the bounds given to the graduated schedules, the limits below are in cents and are
  // compared with the income as it comes in: 2500000 is $25,000.
  const bool wide = joint_or_head(status);
  // Stays in force for incomes that none of the tests below claims: above $50,000 up to $150,000,
  // or above $100,000 up to $250,000 for joint filers and heads of household.
  double rate = 0.0296;
  // This lowest limit is the same for every status. Negative incomes land here too, and the last
  // line turns them into 0.
  if (taxable <= 2500000) {
    rate = 0.0225;
  } else if (taxable <= (wide ? 10000000 : 5000000)) {
    // The upper limit belongs to the lower band. A single filer with exactly $50,000 pays 0.0275
    // of it, $1,375, while one cent more moves the whole income to 0.0296, about $1,480.
    rate = 0.0275;
  } else if (taxable > (wide ? 25000000 : 15000000)) {
    // This test looks upward while the two before it look downward, which is what leaves the band
    // between them at the starting rate.
    rate = 0.032;
  }
  return tax::round_cents(rate * static_cast<double>(std::max<std::int64_t>(0, taxable)));
}

}  // namespace

// The view is onto a constant array that lives as long as the program, so callers may keep it but
// cannot change the entries.
std::span<const LocalTax> table() {
  return kTable;
}

// The match is exact, including case and the state suffix, which tells apart counties of the same
// name such as carroll_md and carroll_in. The entry is returned as a copy, and an unknown key
// gives an empty result rather than an error. Were a key entered twice, the first entry would win.
std::optional<LocalTax> find(std::string_view key) {
  for (const LocalTax& entry : kTable) {
    if (entry.key == key) return entry;
  }
  return std::nullopt;
}

// The caller supplies all three possible amounts, and the entry decides which one counts. Filing
// status matters only to the three special schedules; all other places tax every status alike.
std::int64_t tax_with_state(const LocalTax& entry, FilingStatus status, std::int64_t wages,
                            std::int64_t state_taxable, std::int64_t state_tax) {
  // The special keys must be tested before the flat calculation, which would otherwise charge the
  // schedule's top rate from the first dollar. A place given a schedule of its own needs a test
  // here as well as its table entry.
  if (entry.key == "nyc") return nyc(status, state_taxable);
  if (entry.key == "anne_arundel_md") return anne_arundel(status, state_taxable);
  if (entry.key == "frederick_md") return frederick(status, state_taxable);
  // Wages are the starting choice, so their case below has nothing to do. Philadelphia takes
  // 0.03735 of them: $80,000 gives $2,988.
  std::int64_t amount = wages;
  switch (entry.base) {
    case LocalBase::Wages:
      break;
    case LocalBase::StateTaxable:
      amount = state_taxable;
      break;
    // A surcharge on the tax, not on income, which is why the rate looks so high. For Yonkers,
    // $4,000 of state tax gives 0.1675 * 4,000 = $670.
    case LocalBase::StateTax:
      amount = state_tax;
      break;
  }
  // A negative base, such as a state tax that came out as a refund, gives 0 instead of reducing
  // the total.
  return tax::round_cents(entry.rate * static_cast<double>(std::max<std::int64_t>(0, amount)));
}

}  // namespace fin_plan::local
