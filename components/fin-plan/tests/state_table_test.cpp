// The bundled tables themselves: both read (so the program's stop over a table that does not
// read can only come from a defective build), and every state record agrees with the 2026
// jurisdictions' listing: kind, schedule shape, own schedules, standard amounts, flag, key set,
// the per-person amounts and the small rules, with the listing's totals and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fin_plan/tax/bundled.hpp"
#include "fin_plan/tax/federal.hpp"
#include "fin_plan/tax/state.hpp"

namespace fin_plan::tax::state {
namespace {

// Holds the bundled 2026 state records to literals written out by hand, so a changed amount, key
// or rate in the table fails here until both sides agree. The first test parses the bundled text
// and requires it to equal the shared StateTaxYear::y2026() object; the other tests read that
// object alone, so their findings hold for the bundled text too. The row test walks kRows and the
// records in step, reducing each record's optional parts to a sorted list of key names. The
// remaining tests cover what a row leaves out: totals, schedule order, per-person amounts, small
// rules and note wording. Nothing here changes the table, so the tests can run in any order.
TEST(BundledTables, BothRead) {
  const auto federal = federal::read_federal_year(bundled::federal_2026());
  // A fatal check, so that a failed read stops the test with the reader's own message. The federal
  // table is only required to read; its contents are not compared here.
  ASSERT_TRUE(federal) << federal.error();
  const auto states = read_state_year(bundled::states_2026());
  ASSERT_TRUE(states) << states.error();
  // Ties the fresh read to the shared object that the later tests use. Without this they would say
  // nothing certain about the bundled text.
  EXPECT_EQ(*states, StateTaxYear::y2026());
  // Both calls must give the same object, not equal copies. The tests below loop over
  // y2026().states and keep references into it across calls, which relies on this.
  EXPECT_EQ(&StateTaxYear::y2026(), &StateTaxYear::y2026());
  EXPECT_EQ(states->year, 2026);
  EXPECT_EQ(states->source,
            "Tax Foundation, State Individual Income Tax Rates and Brackets, 2026 (state revenue "
            "departments). States flagged approximate model a simplified schedule; see notes.");
}

// The optional keys a record holds besides its schedules and standard amounts.
std::string further_keys(const StateRules& r) {
  // Names what is set, not what was written. The flag, std_head, the joint multiplier and the own
  // schedules are left out because the row test compares them separately. A new optional key needs
  // a line here, or a record that gains it would still match its row.
  std::vector<std::string> keys;
  const auto add = [&](bool present, const char* key) {
    if (present) keys.emplace_back(key);
  };
  add(r.exemption_steps.has_value(), "exemption_steps");
  add(r.std_phase_down.has_value(), "std_phase_down");
  // Plain amounts have no absent state, so 0 stands for a missing key. A key written in the table
  // with the value 0 would not be listed.
  add(r.credit_single != 0, "credit_single");
  add(r.credit_joint != 0, "credit_joint");
  add(r.recapture.has_value(), "recapture");
  add(r.agi_floor_tax.has_value(), "agi_floor_tax");
  add(r.agi_tables.has_value(), "agi_tables");
  add(r.taxes_social_security, "taxes_social_security");
  add(r.retirement.has_value(), "retirement");
  add(r.age_deduction.has_value(), "age_deduction");
  add(r.age_exemption.has_value(), "age_exemption");
  add(r.age_allowance.has_value(), "age_allowance");
  add(r.age_floor.has_value(), "age_floor");
  add(r.retirement_credit.has_value(), "retirement_credit");
  add(r.low_income_retirement_credit.has_value(), "low_income_retirement_credit");
  add(r.social_security.has_value(), "social_security");
  // This one is a plain list, so empty means absent.
  add(!r.birth_year_deductions.empty(), "birth_year_deductions");
  add(r.birth_year_credit.has_value(), "birth_year_credit");
  // Presence alone counts: a military record with every field at its default is still listed. The
  // Totals test counts 22 such records among 33.
  add(r.military.has_value(), "military");
  add(r.federal_tax_deduction.has_value(), "federal_tax_deduction");
  add(r.aged_extra_single != 0, "aged_extra_single");
  add(r.aged_extra_joint != 0, "aged_extra_joint");
  add(r.aged_subtraction != 0, "aged_subtraction");
  add(r.aged_credit != 0, "aged_credit");
  // The calls above do not run in alphabetical order, so sorting gives both sides of the row
  // comparison one common order.
  std::sort(keys.begin(), keys.end());
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : " ") + k;
  return out;
}

// Puts a row's key list into the order further_keys uses, so rows may name keys in any order:
// "retirement military" becomes "military retirement". Splitting on whitespace also absorbs uneven
// spacing where a long literal is broken over lines. An empty string stays empty. Repeated words
// are kept, so a key named twice in a row fails the comparison.
std::string sorted(std::string words) {
  std::istringstream in(words);
  std::vector<std::string> list;
  for (std::string w; in >> w;) list.push_back(w);
  std::sort(list.begin(), list.end());
  std::string out;
  for (const auto& w : list) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The expected values for one record. Money is in whole cents, so 1610000 is $16,100.
struct Row {
  const char* code;
  const char* name;
  StateKind kind;
  // Entries in the main schedule, counting one with a zero rate. Idaho is flat yet has 2: 0.0,
  // then 0.053.
  std::size_t brackets;
  // Rates of the first and last entries by position, not a computed minimum and maximum. They are
  // not compared when brackets is 0.
  double lowest, top;
  const char* own;                               // "joint", "head", "joint head" or ""
  std::int64_t std_single, std_joint, std_head;  // -1: no std_head
  bool approximate;
  // Space-separated key names as further_keys spells them, in any order.
  const char* further;
};

constexpr StateKind N = StateKind::None;
constexpr StateKind F = StateKind::Flat;
constexpr StateKind P = StateKind::Progressive;

// One row per record, in byte order of the codes, because the test pairs rows and records by
// position; a new row must go in its sorted place. Rates are compared exactly, so long forms such
// as 0.044000000000000004 must not be shortened.
const Row kRows[] = {
    {"AK", "Alaska", N, 0, 0, 0, "", 0, 0, -1, false, ""},
    {"AL", "Alabama", P, 3, 0.02, 0.05, "joint", 450000, 1150000, 820000, false,
     "retirement std_phase_down military federal_tax_deduction"},
    {"AR", "Arkansas", P, 5, 0.0, 0.037, "", 247000, 494000, -1, true,
     "credit_single credit_joint retirement military recapture"},
    {"AZ", "Arizona", F, 1, 0.025, 0.025, "", 1610000, 3220000, 2415000, false,
     "military retirement aged_extra_single aged_extra_joint"},
    {"CA", "California", P, 10, 0.01, 0.133, "joint head", 590000, 1180000, 1180000, false,
     "credit_single credit_joint aged_credit"},
    {"CO", "Colorado", F, 1, 0.044000000000000004, 0.044000000000000004, "", 1610000, 3220000,
     2415000, false,
     "taxes_social_security social_security retirement military aged_extra_single "
     "aged_extra_joint"},
    {"CT", "Connecticut", P, 7, 0.02, 0.0699, "joint head", 1500000, 2400000, -1, false,
     "agi_tables taxes_social_security social_security military"},
    {"DC", "District of Columbia", P, 7, 0.04, 0.1075, "", 1500000, 3000000, 2250000, false,
     "aged_extra_single aged_extra_joint"},
    {"DE", "Delaware", P, 7, 0.0, 0.066, "", 325000, 650000, -1, false,
     "credit_single credit_joint retirement military"},
    {"FL", "Florida", N, 0, 0, 0, "", 0, 0, -1, false, ""},
    {"GA", "Georgia", F, 1, 0.0519, 0.0519, "", 1200000, 2400000, -1, false, "retirement military"},
    {"HI", "Hawaii", P, 12, 0.014, 0.11, "joint", 554400, 1108800, -1, false,
     "retirement aged_extra_single aged_extra_joint"},
    {"IA", "Iowa", F, 1, 0.038, 0.038, "", 1610000, 3220000, 2415000, false,
     "retirement credit_single credit_joint aged_credit military"},
    {"ID", "Idaho", F, 2, 0.0, 0.053, "joint head", 1610000, 3220000, 2415000, false,
     "military aged_extra_single aged_extra_joint"},
    {"IL", "Illinois", F, 1, 0.0495, 0.0495, "", 292500, 585000, -1, false,
     "retirement aged_extra_single aged_extra_joint std_phase_down"},
    {"IN", "Indiana", F, 1, 0.029500000000000002, 0.029500000000000002, "", 100000, 200000, -1,
     false, "military age_exemption"},
    {"KS", "Kansas", P, 2, 0.052, 0.0558, "joint", 1276500, 2656000, -1, false,
     "retirement military"},
    {"KY", "Kentucky", F, 1, 0.035, 0.035, "", 336000, 336000, -1, false, "retirement aged_credit"},
    {"LA", "Louisiana", F, 1, 0.03, 0.03, "", 1287500, 2575000, -1, false, "retirement military"},
    {"MA", "Massachusetts", P, 2, 0.05, 0.09, "", 440000, 880000, 680000, false,
     "aged_extra_single aged_extra_joint retirement military"},
    {"MD", "Maryland", P, 10, 0.02, 0.065, "joint head", 655000, 1310000, 990000, true,
     "retirement military"},
    {"ME", "Maine", P, 3, 0.058, 0.0715, "joint head", 2100000, 4200000, 2885000, false,
     "retirement military aged_extra_single aged_extra_joint std_phase_down"},
    {"MI", "Michigan", F, 1, 0.0425, 0.0425, "", 590000, 1180000, -1, false,
     "retirement birth_year_deductions military"},
    {"MN", "Minnesota", P, 4, 0.0535, 0.0985, "joint head", 1530000, 3060000, 2300000, true,
     "taxes_social_security social_security military aged_extra_single aged_extra_joint "
     "std_phase_down"},
    {"MO", "Missouri", P, 8, 0.0, 0.047, "", 1610000, 3220000, 2555000, false,
     "retirement military federal_tax_deduction aged_extra_single aged_extra_joint"},
    {"MS", "Mississippi", F, 2, 0.0, 0.04, "", 830000, 1660000, -1, false, "retirement"},
    {"MT", "Montana", P, 2, 0.047, 0.0565, "joint head", 1610000, 3220000, 2415000, false,
     "taxes_social_security aged_extra_single aged_extra_joint aged_subtraction"},
    {"NC", "North Carolina", F, 1, 0.039900000000000005, 0.039900000000000005, "", 1275000, 2550000,
     1912500, false, "military"},
    {"ND", "North Dakota", P, 3, 0.0, 0.025, "joint head", 1610000, 3220000, 2415000, false,
     "military aged_extra_single aged_extra_joint"},
    {"NE", "Nebraska", P, 3, 0.0246, 0.0455, "joint", 885000, 1770000, -1, false,
     "credit_single credit_joint military aged_extra_single aged_extra_joint"},
    {"NH", "New Hampshire", N, 0, 0, 0, "", 0, 0, -1, false, ""},
    {"NJ", "New Jersey", P, 7, 0.014, 0.1075, "joint", 100000, 200000, -1, false,
     "retirement military"},
    {"NM", "New Mexico", P, 6, 0.015, 0.059, "joint", 1610000, 3220000, 2415000, false,
     "taxes_social_security social_security age_exemption military aged_extra_single "
     "aged_extra_joint"},
    {"NV", "Nevada", N, 0, 0, 0, "", 0, 0, -1, false, ""},
    {"NY", "New York", P, 9, 0.039, 0.109, "joint", 800000, 1605000, 1120000, true,
     "recapture retirement military"},
    {"OH", "Ohio", P, 2, 0.0, 0.0275, "", 215000, 430000, -1, false,
     "retirement_credit military exemption_steps"},
    {"OK", "Oklahoma", P, 4, 0.0, 0.045, "joint", 735000, 1470000, -1, false,
     "retirement military age_exemption"},
    {"OR", "Oregon", P, 4, 0.0475, 0.099, "joint", 291000, 582000, -1, false,
     "credit_single credit_joint low_income_retirement_credit federal_tax_deduction "
     "aged_extra_single "
     "aged_extra_joint"},
    {"PA", "Pennsylvania", F, 1, 0.030699999999999998, 0.030699999999999998, "", 0, 0, -1, false,
     "retirement"},
    {"RI", "Rhode Island", P, 3, 0.0375, 0.0599, "", 1645000, 3290000, -1, false,
     "taxes_social_security social_security retirement military"},
    {"SC", "South Carolina", P, 3, 0.0, 0.06, "", 1610000, 3220000, 2415000, false,
     "retirement military age_floor aged_extra_single aged_extra_joint"},
    {"SD", "South Dakota", N, 0, 0, 0, "", 0, 0, -1, false, ""},
    {"TN", "Tennessee", N, 0, 0, 0, "", 0, 0, -1, false, ""},
    {"TX", "Texas", N, 0, 0, 0, "", 0, 0, -1, false, ""},
    {"UT", "Utah", F, 1, 0.044500000000000005, 0.044500000000000005, "", 0, 0, -1, false,
     "taxes_social_security social_security birth_year_credit military"},
    {"VA", "Virginia", P, 4, 0.02, 0.0575, "", 968000, 1936000, -1, false,
     "age_deduction military aged_extra_single aged_extra_joint"},
    {"VT", "Vermont", P, 4, 0.0335, 0.0875, "joint head", 1295000, 2590000, 1675000, true,
     "agi_floor_tax taxes_social_security social_security military aged_extra_single "
     "aged_extra_joint"},
    {"WA", "Washington", N, 0, 0, 0, "", 0, 0, -1, false, ""},
    {"WI", "Wisconsin", P, 4, 0.035, 0.0765, "joint", 1466000, 2724000, -1, false,
     "retirement military std_phase_down aged_extra_single aged_extra_joint"},
    {"WV", "West Virginia", P, 5, 0.0222, 0.0482, "", 200000, 400000, -1, false,
     "age_allowance retirement military"},
    {"WY", "Wyoming", N, 0, 0, 0, "", 0, 0, -1, false, ""},
};

TEST(StateTable, EveryRecordAgreesWithItsRow) {
  const auto& states = StateTaxYear::y2026().states;
  // The loop advances an iterator by hand, once per row. Equal sizes, checked fatally, keep it
  // from running past the end of the records.
  ASSERT_EQ(states.size(), std::size(kRows));
  auto it = states.begin();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.code);
    // Fatal, because once one code is out of step the following rows would be compared with the
    // wrong records and bury the real cause.
    ASSERT_EQ(it->first, row.code);  // byte order of the codes
    // Bound before the iterator moves on, so r stays on this row's record for the rest of the
    // pass.
    const StateRules& r = it->second;
    ++it;
    EXPECT_EQ(r.name, row.name);
    EXPECT_EQ(r.kind, row.kind);
    // Must be fatal: front() and back() below are undefined on an empty list.
    ASSERT_EQ(r.brackets.brackets.size(), row.brackets);
    if (row.brackets > 0) {
      EXPECT_EQ(r.brackets.brackets.front().rate, row.lowest);
      EXPECT_EQ(r.brackets.brackets.back().rate, row.top);
    }
    // Rebuilds the wording of the row's own field. The order is fixed and the result is not
    // sorted, so a row must write "joint head" and never "head joint".
    std::string own;
    if (r.joint_brackets) own += "joint";
    if (r.head_brackets) own += own.empty() ? "head" : " head";
    EXPECT_EQ(own, row.own);
    // Only California has a multiplier of 2.0. It also has its own joint schedule, which the tax
    // step uses in place of a scaled one, so the doubling is not applied twice. The std::string
    // makes this a comparison of text; two char pointers would compare addresses.
    EXPECT_EQ(r.joint_multiplier, std::string(row.code) == "CA" ? 2.0 : 1.0);
    EXPECT_EQ(r.std_single, row.std_single);
    EXPECT_EQ(r.std_joint, row.std_joint);
    // Maps a missing head amount to the row's -1, which keeps it distinct from a stored amount of
    // 0.
    EXPECT_EQ(r.std_head.value_or(-1), row.std_head);
    EXPECT_EQ(r.approximate, row.approximate);
    // Compares whole lists, so both a key missing from the record and an extra one fail.
    EXPECT_EQ(further_keys(r), sorted(row.further));
    EXPECT_FALSE(r.notes.empty());
    if (r.kind == StateKind::None) {
      EXPECT_EQ(r.notes, "No tax on wages or retirement income.");
    }
  }
}

// Counts features over the whole table as a cross-check on the rows. A new or altered record
// usually means changing a total here as well as its row; the three kinds add up to 9 + 14 + 28 =
// 51 records.
TEST(StateTable, Totals) {
  std::map<StateKind, int> kinds;
  int approximate = 0, joint = 0, head = 0, std_head = 0, retirement = 0, military = 0,
      empty_military = 0;
  for (const auto& [code, r] : StateTaxYear::y2026().states) {
    ++kinds[r.kind];
    // A bool adds 0 or 1, here and in the lines below.
    approximate += r.approximate;
    joint += r.joint_brackets.has_value();
    head += r.head_brackets.has_value();
    std_head += r.std_head.has_value();
    retirement += r.retirement.has_value();
    military += r.military.has_value();
    // Counts records that are present but hold only defaults. The first half of the condition
    // guards the dereference, so an absent record adds 0.
    empty_military += r.military && *r.military == MilitaryRetirement{};
  }
  EXPECT_EQ(kinds[StateKind::None], 9);
  EXPECT_EQ(kinds[StateKind::Flat], 14);
  EXPECT_EQ(kinds[StateKind::Progressive], 28);
  EXPECT_EQ(approximate, 5);
  EXPECT_EQ(joint, 19);
  EXPECT_EQ(head, 9);
  EXPECT_EQ(std_head, 19);
  EXPECT_EQ(retirement, 26);
  EXPECT_EQ(military, 33);
  EXPECT_EQ(empty_military, 22);
}

// Guards against a reader that rounds decimals. The neighbouring doubles differ only around the
// 17th significant digit, so parsing or storing with less precision would turn
// 0.044000000000000004 into 0.044. The comparison is therefore exact, with no tolerance.
TEST(StateTable, FullPrecisionFlatRatesReadAsWritten) {
  const std::pair<const char*, double> rates[] = {
      {"CO", 0.044000000000000004}, {"IN", 0.029500000000000002}, {"NC", 0.039900000000000005},
      {"PA", 0.030699999999999998}, {"UT", 0.044500000000000005},
  };
  for (const auto& [code, rate] : rates) {
    SCOPED_TRACE(code);
    const double got = StateTaxYear::y2026().rules(code)->brackets.brackets.at(0).rate;
    EXPECT_EQ(got, rate);
    // One unit in the last place from the short decimal.
    EXPECT_EQ(std::abs(std::nextafter(got, 0.0) - got), std::abs(got - std::nextafter(got, 1.0)));
  }
  // Shows that the long forms really are different doubles from the short ones, once from above
  // (Colorado) and once from below (Pennsylvania). Otherwise the loop could pass on a rounded
  // value.
  EXPECT_NE(StateTaxYear::y2026().rules("CO")->brackets.brackets[0].rate, 0.044);
  EXPECT_NE(StateTaxYear::y2026().rules("PA")->brackets.brackets[0].rate, 0.0307);
}

// Requires a schedule to start at 0 and rise strictly, so that each amount from 0 up belongs to
// exactly one bracket. The fatal check leaves only this helper, not the calling test, and needs
// the void return type.
void expect_ascending_from_zero(const BracketTable& t, const std::string& what) {
  ASSERT_FALSE(t.brackets.empty()) << what;
  EXPECT_EQ(t.brackets.front().from, 0) << what;
  // Starts at 1 to compare each entry with the one before it. Equal starts fail, while a schedule
  // with a single entry passes without any comparison.
  for (std::size_t i = 1; i < t.brackets.size(); ++i) {
    EXPECT_LT(t.brackets[i - 1].from, t.brackets[i].from) << what << " " << i;
  }
}

// Checks the shape of schedules and limits rather than their values, so it also covers entries
// that no literal in this file pins.
TEST(StateTable, SchedulesAndLimits) {
  for (const auto& [code, r] : StateTaxYear::y2026().states) {
    SCOPED_TRACE(code);
    // Records without an income tax have an empty schedule, which the helper would reject.
    if (r.kind != StateKind::None) expect_ascending_from_zero(r.brackets, "brackets");
    if (r.joint_brackets) expect_ascending_from_zero(*r.joint_brackets, "joint_brackets");
    if (r.head_brackets) expect_ascending_from_zero(*r.head_brackets, "head_brackets");
    if (r.agi_tables) {
      // Each filing status needs its own entries in all four tables, so a status left out of the
      // data fails here instead of going unnoticed.
      for (const FilingStatus s : federal::kFilingStatuses) {
        EXPECT_FALSE(r.agi_tables->exemption.of(s).empty());
        EXPECT_FALSE(r.agi_tables->addback.of(s).empty());
        EXPECT_FALSE(r.agi_tables->recapture.of(s).empty());
        EXPECT_FALSE(r.agi_tables->credit.of(s).empty());
      }
    }
    if (r.recapture) {
      EXPECT_FALSE(r.brackets.brackets.empty());
      // The recapture fraction is the income over the line divided by this width, so 0 would mean
      // a division by zero.
      EXPECT_GT(r.recapture->phase_width, 0);
      // Tiers are told apart by these upper bounds, which must therefore not fall. Equal
      // neighbours and an empty list pass; with an empty list the tax step applies no recapture to
      // that status.
      EXPECT_TRUE(std::is_sorted(r.recapture->tops_single.begin(), r.recapture->tops_single.end()));
      EXPECT_TRUE(std::is_sorted(r.recapture->tops_joint.begin(), r.recapture->tops_joint.end()));
    }
  }
  // California's joint schedule is the single one doubled, but for the bracket that starts at
  // one million dollars in every schedule.
  const auto& single = StateTaxYear::y2026().rules("CA")->brackets.brackets;
  const auto& joint = StateTaxYear::y2026().rules("CA")->joint_brackets->brackets;
  // Fatal because entries up to index 9 are read below.
  ASSERT_EQ(joint.size(), 10u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(joint[i].from, 2 * single[i].from) << i;
  // The million-dollar entry is ninth here but tenth in the single schedule. Doubling the single
  // schedule's ninth start carries it past $1,000,000, so the two entries swap places and the
  // indexes 8 and 9 cross over in these checks.
  EXPECT_EQ(joint[8].from, 100000000);
  EXPECT_EQ(joint[9].from, 2 * single[8].from);
  EXPECT_EQ(single[9].from, 100000000);
  EXPECT_EQ(StateTaxYear::y2026().rules("CA")->head_brackets->brackets[8].from, 100000000);
}

TEST(StateTable, PerPersonAmounts) {
  // credit_single, credit_joint, aged_extra_single, aged_extra_joint, aged_subtraction,
  // aged_credit.
  const std::map<std::string, std::array<std::int64_t, 6>> listed = {
      {"AR", {2900, 5800, 0, 0, 0, 0}},       {"AZ", {0, 0, 210000, 210000, 0, 0}},
      {"CA", {15800, 31600, 0, 0, 0, 15800}}, {"CO", {0, 0, 205000, 165000, 0, 0}},
      {"DC", {0, 0, 200000, 160000, 0, 0}},   {"DE", {11000, 22000, 0, 0, 0, 0}},
      {"HI", {0, 0, 114400, 114400, 0, 0}},   {"IA", {4000, 8000, 0, 0, 0, 2000}},
      {"ID", {0, 0, 205000, 165000, 0, 0}},   {"IL", {0, 0, 100000, 100000, 0, 0}},
      {"KY", {0, 0, 0, 0, 0, 4000}},          {"MA", {0, 0, 70000, 70000, 0, 0}},
      {"ME", {0, 0, 205000, 165000, 0, 0}},   {"MN", {0, 0, 200000, 160000, 0, 0}},
      {"MO", {0, 0, 205000, 165000, 0, 0}},   {"MT", {0, 0, 205000, 165000, 566000, 0}},
      {"ND", {0, 0, 205000, 165000, 0, 0}},   {"NE", {17600, 35200, 200000, 165000, 0, 0}},
      {"NM", {0, 0, 205000, 165000, 0, 0}},   {"OR", {25600, 51200, 120000, 100000, 0, 0}},
      {"SC", {0, 0, 205000, 165000, 0, 0}},   {"VA", {0, 0, 80000, 80000, 0, 0}},
      {"VT", {0, 0, 125000, 125000, 0, 0}},   {"WI", {0, 0, 25000, 25000, 0, 0}},
  };
  for (const auto& [code, r] : StateTaxYear::y2026().states) {
    SCOPED_TRACE(code);
    // A state missing from the list is expected to have all six amounts at 0, so an amount added
    // to such a record fails until it is listed.
    const auto found = listed.find(code);
    const std::array<std::int64_t, 6> want =
        found == listed.end() ? std::array<std::int64_t, 6>{} : found->second;
    // The order must match the one given above the list, since the six values are told apart by
    // position only. Nebraska's {17600, 35200, 200000, 165000, 0, 0} reads as credits of $176 and
    // $352, then aged extras of $2,000 and $1,650. The outer parentheses keep the macro from
    // splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::array<std::int64_t, 6>{r.credit_single, r.credit_joint, r.aged_extra_single,
                                           r.aged_extra_joint, r.aged_subtraction, r.aged_credit}),
              want);
  }
}

// Pins whole rules by value. The braces fill fields by position, so reordering the fields of one
// of these types would silently change what a literal means. Most lines dereference the optional
// directly and rely on the key being there, as the state's row lists it.
TEST(StateTable, SmallRules) {
  const StateTaxYear& t = StateTaxYear::y2026();
  EXPECT_EQ(*t.rules("IN")->age_exemption,
            (AgeExemptionSteps{65, 150000, 50000, 3999999, 100000000000, 3999999, 100000000000,
                               1999999, 100000000000}));
  EXPECT_EQ(*t.rules("NM")->age_exemption, (AgeExemptionSteps{65, 800000, 100000, 1800000, 150000,
                                                              3000000, 300000, 1500000, 150000}));
  EXPECT_EQ(*t.rules("OK")->age_exemption,
            (AgeExemptionSteps{65, 100000, 100000, 1500000, 100000000000, 2500000, 100000000000,
                               1250000, 100000000000}));
  // West Virginia's allowance and South Carolina's floor, on the next line, share one type but sit
  // under different keys, so equal-looking literals do not mean the same rule.
  EXPECT_EQ(*t.rules("WV")->age_allowance, (AgeAllowance{65, 800000}));
  EXPECT_EQ(*t.rules("SC")->age_floor, (AgeAllowance{65, 1500000}));
  // Alabama has the key with nothing set. Being present is what matters, and further_keys lists
  // it.
  EXPECT_EQ(*t.rules("AL")->federal_tax_deduction, FederalTaxDeduction{});
  const FederalTaxDeduction& mo = *t.rules("MO")->federal_tax_deduction;
  // The starts lie one cent past a round amount: 2500001 is $25,000.01. A table edited to round
  // figures would fail here.
  EXPECT_EQ(mo.shares,
            (std::vector<SharePair>{
                {0, 0.35}, {2500001, 0.25}, {5000001, 0.15}, {10000001, 0.05}, {12500001, 0.0}}));
  EXPECT_EQ(mo.limits_single, (std::vector<CentsPair>{{0, 500000}}));
  EXPECT_EQ(mo.limits_joint, (std::vector<CentsPair>{{0, 1000000}}));
  // Only some ends of Oregon's lists are pinned: the first single limit of $8,500, and the last
  // joint step, where the limit is 0 from $290,000.
  const FederalTaxDeduction& ore = *t.rules("OR")->federal_tax_deduction;
  EXPECT_TRUE(ore.head_uses_joint);
  EXPECT_EQ(ore.limits_single.front(), (CentsPair{0, 850000}));
  EXPECT_EQ(ore.limits_joint.back(), (CentsPair{29000000, 0}));
  EXPECT_EQ(*t.rules("VA")->age_deduction, (AgeDeduction{65, 1200000, 5000000, 7500000}));
  // Starts from the defaults and sets one field, so the comparison also requires every other field
  // to be untouched. Utah's record below is checked the same way.
  MilitaryRetirement va;
  va.per_person_cap = 4000000;
  EXPECT_EQ(*t.rules("VA")->military, va);
  MilitaryRetirement ut;
  ut.credit_rate = 0.045;
  EXPECT_EQ(*t.rules("UT")->military, ut);
  EXPECT_EQ(*t.rules("UT")->birth_year_credit,
            (BirthYearCredit{1952, 45000, 2500000, 3200000, 0.025}));
  // Here the first number is an upper limit that still belongs to its step: an income of 4000000
  // gets 240000, 4000001 gets 215000, and above 74999900 there is no exemption. Missouri's shares
  // above are written as starts instead, so the two forms must not be mixed. The optional is
  // compared without a dereference, so a missing key fails cleanly.
  EXPECT_EQ(t.rules("OH")->exemption_steps,
            (std::vector<CentsPair>{{4000000, 240000}, {8000000, 215000}, {74999900, 190000}}));
  EXPECT_EQ(t.rules("OH")->retirement_credit->steps.back(), (CentsPair{100000000000, 20000}));
  EXPECT_EQ(t.rules("MI")->retirement->household->cap_joint, 13179400);
  EXPECT_EQ(t.rules("MI")->birth_year_deductions.size(), 2u);
  // A minimum tax of 3% for incomes over $150,000: 20000000 gives at least 600000, while exactly
  // 15000000 is not yet over the line.
  EXPECT_EQ(*t.rules("VT")->agi_floor_tax, (AgiFloorTax{15000000, 0.03}));
}

// Keeps chosen sentences of the notes word for word, so rewording one in the table means changing
// it here as well.
TEST(StateTable, QuotedSentences) {
  // Shared by several states whose notes must carry the same wording.
  const char* cap =
      "The cap is counted for every adult of that age, which may overstate it when one spouse has "
      "all the retirement income.";
  // Pairs rather than a map, because a state may appear more than once: New York has three
  // sentences. Adjacent literals join without a separator, so each piece must carry its own space
  // at the break.
  const std::pair<const char*, const char*> sentences[] = {
      {"AR",
       "The formula takes back the benefit of the lower brackets between $94,700 and $97,800 of "
       "net "
       "taxable income; Marlow phases it in over the same band (measured on income before the "
       "$2,470 "
       "standard deduction) and then taxes everything at the top rate, which overstates tax by "
       "about $85 "
       "above $97,800 (Arkansas leaves an $89.30 adjustment at 3.9%)."},
      {"AR", cap},
      {"DE", cap},
      {"GA", cap},
      {"KY", cap},
      {"NY", cap},
      {"OK", cap},
      {"SC", cap},
      {"KY", "Joint filers get one deduction here, which may overstate tax slightly."},
      {"NY",
       "Pensions from New York State, its local governments and the federal government are fully "
       "exempt "
       "(IT-201-I, line 26); a government pension entered in Marlow is treated that way, and "
       "pensions "
       "from other states' governments should be entered as ordinary pensions."},
      {"NY",
       "New York's head of household rate schedule is not modelled; heads of household use the "
       "single "
       "brackets."},
      {"IL",
       "No exemption when federal AGI is over $250,000 (single) / $500,000 (joint); the $1,000 at "
       "65 is "
       "still given there, a small overstatement."},
  };
  for (const auto& [code, sentence] : sentences) {
    SCOPED_TRACE(code);
    // A substring search, so a note may hold other sentences around the quoted one, in any order.
    EXPECT_NE(StateTaxYear::y2026().rules(code)->notes.find(sentence), std::string::npos);
  }
}

}  // namespace
}  // namespace fin_plan::tax::state
