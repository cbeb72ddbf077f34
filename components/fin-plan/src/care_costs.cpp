// care_costs.cpp: the yearly cost of care by state, in whole dollars, and its look-up.
#include "fin_plan/care_costs.hpp"

#include <array>
#include <string>

#include "state_code.hpp"

namespace fin_plan::carecost {

namespace {

// Looks up what a year of one kind of care costs in a state and falls back on the national figure.
// from_key turns a text key into a Care, whose kind then selects the column that cost reads from
// the state's row. The table is in whole dollars and results are in cents, with a flag telling
// whether the national row was used.
constexpr std::int32_t kNone = -1;  // no figure

// Columns in the order of `Care::Kind`.
struct Row {
  std::string_view code;
  // Indexed by the number behind Care::Kind, so reordering those enumerators without reordering
  // these columns would return the price of another kind of care.
  std::array<std::int32_t, 5> dollars;
};

// "US" first: the national figures.
constexpr std::array<Row, 51> kRows{{
    {"US", {80080, 129575, 114975, 74400, 24700}},  {"AL", {61776, 105441, 100010, 53100, 14950}},
    {"AK", {86944, kNone, 333975, 118578, 45500}},  {"AZ", {86944, 137240, 100375, 75000, 24700}},
    {"AR", {57200, 96725, 89425, 55644, 19760}},    {"CA", {91520, 182135, 146000, 84000, 24440}},
    {"CO", {94952, 146183, 121910, 79005, 27300}},  {"CT", {82368, 200750, 182500, 109410, 28340}},
    {"DE", {80080, 181588, 173923, 91200, kNone}},  {"FL", {73216, 146000, 124100, 67320, 19500}},
    {"GA", {73216, 113150, 105850, 63600, 23400}},  {"HI", {93808, 196735, 185679, 145155, 30615}},
    {"ID", {88088, 146000, 125925, 62100, kNone}},  {"IL", {82368, 110595, 99645, 74628, 23725}},
    {"IN", {80080, 123918, 107310, 67665, 33020}},  {"IA", {94037, 120450, 111325, 64566, 19370}},
    {"KS", {77220, 108770, 104025, 71700, 52000}},  {"KY", {74360, 135050, 116618, 66330, 22880}},
    {"LA", {59488, 96908, 91250, 61950, 22958}},    {"ME", {101816, 178850, 167718, 98460, 29900}},
    {"MD", {80080, 173375, 155125, 86070, 30313}},  {"MA", {91520, 189800, 173375, 115200, 29120}},
    {"MI", {79508, 143628, 135050, 69816, 39000}},  {"MN", {100672, 166440, 127750, 78870, 31200}},
    {"MS", {54912, 118625, 114975, 52425, 16380}},  {"MO", {75504, 91250, 80893, 64800, 24700}},
    {"MT", {86944, 114975, 107675, 72900, 69395}},  {"NE", {82368, 110595, 100521, 76200, 42250}},
    {"NV", {84656, 173558, 141438, 74895, 20800}},  {"NH", {91520, 161330, 146913, 96300, 24180}},
    {"NJ", {86944, 173375, 153300, 104520, 26000}}, {"NM", {68640, 127597, 109500, 71400, 52000}},
    {"NY", {80080, 200750, 186333, 85320, 37440}},  {"NC", {68640, 129575, 116800, 77955, 21970}},
    {"ND", {77792, 147643, 138335, 56745, 66300}},  {"OH", {77792, 124666, 110230, 73230, 21580}},
    {"OK", {75504, 93075, 84315, 73800, 23920}},    {"OR", {91520, 221373, 201115, 82494, 52000}},
    {"PA", {77792, 164250, 143445, 77760, 30420}},  {"RI", {91520, 160600, 145270, 93366, 16900}},
    {"SC", {71786, 115340, 108405, 64200, 18720}},  {"SD", {101244, 122275, 113333, 58800, kNone}},
    {"TN", {70928, 120450, 113150, 70140, 20800}},  {"TX", {68640, 91250, 67525, 67992, 23400}},
    {"UT", {89804, 127750, 104025, 65700, 36400}},  {"VT", {102960, 186333, 169360, 103167, kNone}},
    {"VA", {80080, 140160, 123005, 83340, 20995}},  {"WA", {102960, 191625, 157859, 91200, 64740}},
    {"WV", {68640, 159140, 154030, 76080, kNone}},  {"WI", {82940, 147825, 127750, 78480, 18200}},
    {"WY", {105248, 131081, 118990, 63900, 39437}},
}};

constexpr std::array<std::pair<std::string_view, Care::Kind>, 5> kKeys{{
    {"caregiver", Care::Kind::Caregiver},
    {"nursing_home_private", Care::Kind::NursingHomePrivate},
    {"nursing_home_semi_private", Care::Kind::NursingHomeSemiPrivate},
    {"assisted_living", Care::Kind::AssistedLiving},
    {"adult_day", Care::Kind::AdultDay},
}};

}  // namespace

// Keys must match exactly, letter case included; any other text gives none.
std::optional<Care> Care::from_key(std::string_view key) {
  for (const auto& [text, kind] : kKeys)
    if (text == key) return Care{kind};
  return std::nullopt;
}

// Wyoming's caregiver figure of 105248 returns 10524800 and false. Delaware has no adult day
// figure, so it returns the national 24700 as 2470000 and true.
Cost cost(std::string_view state, Care care) {
  const auto column = static_cast<std::size_t>(care.kind);
  const std::string code = state_code(state);
  // Starts after the national row, so "US" matches nothing here and takes the fallback with its
  // flag set, as an unknown code does.
  for (std::size_t i = 1; i < kRows.size(); ++i) {
    if (kRows[i].code != code) continue;
    // The marker must be tested before multiplying, or a missing figure would come out as -100
    // cents. The LL makes the product 64 bits wide.
    if (kRows[i].dollars[column] != kNone) return {kRows[i].dollars[column] * 100LL, false};
    // Each code has one row, so once it is found without a figure there is nothing more to search.
    break;
  }
  // No test for a missing figure is made here, so the national row must have a figure in every
  // column.
  return {kRows[0].dollars[column] * 100LL, true};
}

}  // namespace fin_plan::carecost
