// The yearly cost of long-term care by state and kind, with the national figure standing in.
#include "fin_plan/care_costs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fin_plan::carecost {
namespace {

// Keys match character for character, with no trimming and no change of case, unlike the state
// codes in the next test.
TEST(CareCost, KindsByTheirExactKeys) {
  // Only the first pair names its type; the braced rows after it take that type, so each key is a
  // const char* and prints as text on failure.
  for (const auto& [key, kind] : {std::pair{"caregiver", Care::Kind::Caregiver},
                                  {"nursing_home_private", Care::Kind::NursingHomePrivate},
                                  {"nursing_home_semi_private", Care::Kind::NursingHomeSemiPrivate},
                                  {"assisted_living", Care::Kind::AssistedLiving},
                                  {"adult_day", Care::Kind::AdultDay}}) {
    EXPECT_EQ(Care::from_key(key), Care{kind}) << key;
  }
  // Each near miss breaks one thing: capitals, a space for the underscore, no text at all, a
  // trailing space.
  for (const char* key : {"Nursing_Home_Private", "adult day", "", "caregiver "})
    EXPECT_EQ(Care::from_key(key), std::nullopt) << key;
}

// The flag in each wanted cost is true when the national figure was used. The fallback is by cell,
// not by state: AK has its own semi-private figure but takes the national one for a private room.
// State codes are trimmed and matched in either case, as " ny " and "wy" show.
TEST(CareCost, StateFiguresAndTheNationalOne) {
  const struct {
    const char* state;
    Care::Kind kind;
    Cost want;
  } cases[] = {
      {"CA", Care::Kind::NursingHomePrivate, {18'213'500, false}},
      {" ny ", Care::Kind::AssistedLiving, {8'532'000, false}},
      {"wy", Care::Kind::Caregiver, {10'524'800, false}},
      {"AK", Care::Kind::NursingHomeSemiPrivate, {33'397'500, false}},
      {"AL", Care::Kind::AdultDay, {1'495'000, false}},
      {"CA", Care::Kind::AssistedLiving, {8'400'000, false}},
      {"wy", Care::Kind::AdultDay, {3'943'700, false}},
      // An empty cell, an unknown code and "US" itself give the national figure.
      {"AK", Care::Kind::NursingHomePrivate, {12'957'500, true}},
      {"VT", Care::Kind::AdultDay, {2'470'000, true}},
      {"DC", Care::Kind::Caregiver, {8'008'000, true}},
      {"ZZ", Care::Kind::Caregiver, {8'008'000, true}},
      {"US", Care::Kind::AssistedLiving, {7'440'000, true}},
      {"", Care::Kind::NursingHomeSemiPrivate, {11'497'500, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // One comparison covers amount and flag, so a right figure with the wrong source still fails.
    EXPECT_EQ(cost(c.state, Care{c.kind}), c.want);
  }
}

}  // namespace
}  // namespace fin_plan::carecost
