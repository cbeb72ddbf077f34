// The reading rules of the state table's records, on small tables written for the purpose.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fin_core/json.hpp"
#include "fin_plan/tax/state.hpp"

namespace fin_plan::tax::state {
namespace {

using fin_core::json::Json;

// A record with only the eight keys that have no default.
Json minimal() {
  // The braces decide the JSON form, here and in the edits below: a list whose elements all are
  // pairs starting with a string becomes an object, any other list an array. So `{{0, 0.05}}` is
  // an array holding one pair.
  return Json{{"name", "Testland"},   {"kind", "flat"},    {"brackets", {{0, 0.05}}},
              {"std_single", 100},    {"std_joint", 200},  {"joint_multiplier", 1.0},
              {"approximate", false}, {"notes", "A test."}};
}

// Splices `states` in as raw text, so the caller writes the quoted code and its colon. That lets a
// test repeat a key, which a `Json` object could not hold.
std::string table_text(const std::string& states) {
  return R"({"year": 2026, "source": "test", "states": {)" + states + "}}";
}

std::string with_record(const Json& record) {
  return table_text("\"TL\": " + record.dump());
}

// Every call edits its own fresh minimal record, so no case sees another's change. The error comes
// back whole, with its place; `message` cuts that off.
tl::expected<StateTaxYear, std::string> read_record(const std::function<void(Json&)>& edit) {
  Json r = minimal();
  edit(r);
  return read_state_year(with_record(r));
}

// The read error without its place in the text, or "read".
std::string message(const tl::expected<StateTaxYear, std::string>& got) {
  // Success is turned into a word too, so one column of a case table can hold both good and bad
  // outcomes.
  if (got) return "read";
  // The last " at line " is the one cut, so the same words earlier in a message would stay. If
  // there is none, `rfind` gives `npos` and `substr` returns the whole error.
  return got.error().substr(0, got.error().rfind(" at line "));
}

TEST(StateReader, AMinimalRecordTakesTheDefaults) {
  const auto got = read_record([](Json&) {});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->year, 2026);
  EXPECT_EQ(got->source, "test");
  const StateRules& r = got->states.at("TL");
  // Starts from the struct's own defaults and sets only six fields. `joint_multiplier` and
  // `approximate` are in the record but not set here, so their struct defaults must be 1.0 and
  // false for the records to be equal.
  StateRules want;
  want.name = "Testland";
  want.kind = StateKind::Flat;
  want.brackets = BracketTable{{{0, 0.05}}};
  want.std_single = 100;
  want.std_joint = 200;
  want.notes = "A test.";
  EXPECT_EQ(r, want);
  // Comparing with a default-built record can't show a default that is wrong on both sides, so
  // these three are pinned by themselves.
  EXPECT_FALSE(r.taxes_social_security);
  EXPECT_TRUE(r.birth_year_deductions.empty());
  EXPECT_FALSE(r.federal_tax_deduction);
}

TEST(StateReader, RecordRules) {
  // A null is taken for an optional field such as `std_head` or `retirement`. It is refused for a
  // plain value, even for `credit_single`, which may be left out altogether.
  const std::pair<std::function<void(Json&)>, const char*> cases[] = {
      {[](Json& r) { r.erase("notes"); }, "missing field `notes`"},
      {[](Json& r) {
         // With two fields gone, the error names `name`, not `kind`: the reader reports the first
         // one missing in its own field order, not by alphabet or by order of removal.
         r.erase("kind");
         r.erase("name");
       },
       "missing field `name`"},
      {[](Json& r) {
         // A key the reader doesn't know is skipped along with everything nested in it, so a
         // misspelt optional key gives no error.
         r["no_such_key"] = {{"any", {1, 2}}};
       },
       "read"},
      {[](Json& r) { r["kind"] = "Flat"; },
       "unknown variant `Flat`, expected one of `none`, `flat`, `progressive`"},
      {[](Json& r) { r["std_single"] = 450000.0; },
       "invalid type: floating point `450000.0`, expected a whole number of cents"},
      {[](Json& r) { r["std_single"] = "450000"; },
       "invalid type: string \"450000\", expected a whole number of cents"},
      {[](Json& r) { r["notes"] = nullptr; }, "invalid type for field `notes`: null"},
      {[](Json& r) { r["credit_single"] = nullptr; },
       "invalid type for field `credit_single`: null"},
      {[](Json& r) { r["std_head"] = nullptr; }, "read"},
      {[](Json& r) { r["retirement"] = nullptr; }, "read"},
      {[](Json& r) {
         // One past the top of the range; an age must fit 0 to 255, and the error quotes the
         // number as written.
         r["age_floor"] = {{"age", 256}, {"amount", 1}};
       },
       "invalid value: integer `256`, expected an age from 0 to 255"},
      {[](Json& r) {
         r["age_floor"] = {{"age", -1}, {"amount", 1}};
       },
       "invalid value: integer `-1`, expected an age from 0 to 255"},
      {[](Json& r) {
         r["age_floor"] = {{"age", 65}};
       },
       "missing field `amount`"},
      {[](Json& r) { r["brackets"] = {{0}}; }, "invalid length 1, expected 2 elements"},
      {[](Json& r) { r["brackets"] = {0}; },
       "invalid type: integer `0`, expected a pair [first, second]"},
      {[](Json& r) {
         r["retirement"] = {{"caps", {{{"age", 60}}}}};
       },
       "missing field `cap`"},
      {[](Json& r) {
         r["military"] = {{"phaseout", {{"start_single", 1}, {"width", 1}}}};
       },
       "missing field `start_joint`"},
      {[](Json& r) { r["birth_year_deductions"] = Json::object(); },
       "invalid type: map, expected a list"},
  };
  for (const auto& [edit, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(message(read_record(edit)), want);
  }
}

// Besides being accepted, values must land in the right field and form.
TEST(StateReader, ValuesAsRead) {
  const auto got = read_record([](Json& r) {
    // A whole number is taken for a fraction field and becomes 2.0. The reverse is refused:
    // 450000.0 is no number of cents.
    r["joint_multiplier"] = 2;
    r["std_head"] = nullptr;
    // An empty object is not the same as null: it makes the rule present, with every member at its
    // default, while null leaves it absent.
    r["federal_tax_deduction"] = Json::object();
    r["social_security"] = {{"exempt_agi_head", nullptr}, {"credit_rate", 1}};
    r["military"] = Json::object();
    // The tiers are given from older to younger and must stay in that order; the reader does not
    // sort them.
    r["retirement"] = {
        {"caps", {{{"age", 65}, {"cap", 6500000}}, {{"age", 62}, {"cap", 3500000}}}}};
  });
  ASSERT_TRUE(got) << got.error();
  const StateRules& r = got->states.at("TL");
  EXPECT_EQ(r.joint_multiplier, 2.0);
  EXPECT_EQ(r.std_head, std::nullopt);
  ASSERT_TRUE(r.federal_tax_deduction);
  EXPECT_EQ(*r.federal_tax_deduction, FederalTaxDeduction{});
  EXPECT_EQ(r.social_security->exempt_agi_head, std::nullopt);
  EXPECT_EQ(r.social_security->credit_rate, 1.0);
  EXPECT_EQ(*r.military, MilitaryRetirement{});
  EXPECT_EQ(r.retirement->caps, (std::vector<AgeCap>{{65, 6500000}, {62, 3500000}}));
}

TEST(StateReader, TheArrayForm) {
  // A record as the array of its values, stopping early only where the rest have defaults.
  Json full = Json::array(
      {"Testland", "flat",  {{0, 0.05}}, 100,     200,     nullptr, nullptr, nullptr,       1.0,
       nullptr,    7,       0,           nullptr, nullptr, nullptr, nullptr, false,         nullptr,
       nullptr,    nullptr, nullptr,     nullptr, nullptr, nullptr, nullptr, Json::array(), nullptr,
       nullptr,    nullptr, 0,           0,       0,       0,       true,    "Array."});
  // Position alone gives each of the 35 values its meaning: the 7 at index 10 must reach
  // `credit_single`, and the true at index 33 `approximate`.
  auto got = read_state_year(table_text("\"TL\": " + full.dump()));
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->states.at("TL").credit_single, 7);
  EXPECT_TRUE(got->states.at("TL").approximate);
  // Index 34 is the last value, `notes`. As it has no default, no record in array form can be
  // shortened at all.
  full.erase(34);
  EXPECT_EQ(message(read_state_year(table_text("\"TL\": " + full.dump()))),
            "invalid length 34, expected 35 elements");

  // The arrays nested in a record follow the same rule. A range such as "7 to 10 elements" runs
  // from the last member without a default to the full count, so `std_phase_down` fails with six
  // values and is read with seven, even if the seventh is null.
  const std::pair<std::function<void(Json&)>, const char*> cases[] = {
      {[](Json& r) {
         r["age_floor"] = {65, 1500000};
       },
       "read"},
      {[](Json& r) { r["age_floor"] = {65}; }, "invalid length 1, expected 2 elements"},
      {[](Json& r) {
         r["age_floor"] = {65, 1, 2};
       },
       "invalid length 3, expected 2 elements"},
      // `dollar` has a default; the three keys before it do not.
      {[](Json& r) {
         r["retirement"] = {{"phaseout", {1, 2, 3}}};
       },
       "read"},
      {[](Json& r) {
         r["retirement"] = {{"phaseout", {1, 2}}};
       },
       "invalid length 2, expected 3 to 4 elements"},
      // Every key of the military rule may be left out.
      {[](Json& r) { r["military"] = {37}; }, "read"},
      {[](Json& r) { r["military"] = Json::array(); }, "read"},
      {[](Json& r) { r["low_income_retirement_credit"] = {62, 1, 2, 3, 4, 5, 6}; },
       "invalid length 7, expected 8 elements"},
      {[](Json& r) { r["std_phase_down"] = {1, 2, 3, 4, 5, 6}; },
       "invalid length 6, expected 7 to 10 elements"},
      {[](Json& r) { r["std_phase_down"] = {1, 2, 3, 4, 5, 6, nullptr}; }, "read"},
  };
  for (const auto& [edit, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(message(read_record(edit)), want);
  }
  // "read" above shows only that the array was accepted; this shows that its single value goes to
  // `min_age`, the first member.
  const auto military = read_record([](Json& r) { r["military"] = {37}; });
  EXPECT_EQ(military->states.at("TL").military->min_age, 37);
}

TEST(StateReader, RepeatedKeysAndCodes) {
  const std::string record = minimal().dump();
  const std::string twice = R"({"name": "Testland", "kind": "flat", "brackets": [], "std_single": 1,
 "std_joint": 2, "joint_multiplier": 1.0, "approximate": false, "notes": "n",
 "credit_single": 5, "credit_single": 6})";
  // The second key fills columns 22 to 36 of the third line, so the error points at its closing
  // quote, before the value is read.
  EXPECT_EQ(read_state_year(table_text("\"TL\": " + twice)).error(),
            "duplicate field `credit_single` at line 3 column 36");
  // A repeated code keeps the later record.
  Json later = minimal();
  // The repeated code has a different name, so the result tells which record was kept. Unlike a
  // repeated field, this is no error.
  later["name"] = "Later";
  const auto got = read_state_year(table_text("\"TL\": " + record + ", \"TL\": " + later.dump()));
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->states.at("TL").name, "Later");
  // Codes are stored as written; one in lower case is never found.
  const auto lower = read_state_year(table_text("\"tl\": " + record));
  ASSERT_TRUE(lower) << lower.error();
  // A code that isn't found gives a null pointer, not an error, so callers have to check for it.
  EXPECT_EQ(lower->rules("tl"), nullptr);
  EXPECT_EQ(lower->rules("TL"), nullptr);
}

TEST(StateReader, ErrorsGiveTheirLineAndColumn) {
  const std::string text =
      "{\"year\": 2026, \"source\": \"t\", \"states\": {\n"
      "  \"TL\": {\"name\": \"T\", \"kind\": \"flat\", \"brackets\": [[0, 0.05]],\n"
      "    \"std_single\": 1, \"std_joint\": 2, \"joint_multiplier\": 1.0,\n"
      "    \"approximate\": false, \"notes\": \"n\", \"age_floor\": [65, 1.5]}}}";
  // On the fourth line the value 1.5 fills columns 59 to 61: a bad value is reported at its last
  // character.
  EXPECT_EQ(
      read_state_year(text).error(),
      "invalid type: floating point `1.5`, expected a whole number of cents at line 4 column 61");
  const std::string missing =
      "{\"year\": 2026, \"source\": \"t\", \"states\": {\n  \"TL\": {\"name\": \"T\"}\n}}";
  // A missing field can be known only once the object ends, so the place is its closing brace:
  // column 21 here, and column 29 in the next check.
  EXPECT_EQ(read_state_year(missing).error(), "missing field `kind` at line 2 column 21");
  EXPECT_EQ(read_state_year("{\"year\": 2026, \"source\": \"t\"}").error(),
            "missing field `states` at line 1 column 29");
}

TEST(StateReader, TablesThatBreakTheComputationsLimits) {
  const Json lists = {
      {"single", {{0, 1}}}, {"joint", {{0, 1}}}, {"separate", {{0, 1}}}, {"head", {{0, 1}}}};
  const Json shares = {{"single", {{0, 0.5}}},
                       {"joint", {{0, 0.5}}},
                       {"separate", {{0, 0.5}}},
                       {"head", {{0, 0.5}}}};
  // Builds a full set of good tables and then applies one edit, so a case breaks a single rule.
  // The first case makes no edit and proves the base itself is readable.
  const auto tables = [&](const std::function<void(Json&)>& edit) {
    Json t = {{"exemption", lists}, {"addback", lists}, {"recapture", lists}, {"credit", shares}};
    edit(t);
    return t;
  };
  // An empty `tops_joint` is allowed: the case that uses this object unchanged is read.
  const Json recapture = {{"agi_over", 1},
                          {"agi_full", 2},
                          {"phase_width", 1},
                          {"tops_single", {5}},
                          {"tops_joint", Json::array()}};
  const std::pair<std::function<void(Json&)>, const char*> cases[] = {
      {[&](Json& r) { r["agi_tables"] = tables([](Json&) {}); }, "read"},
      {[&](Json& r) { r["agi_tables"] = tables([](Json& t) { t["addback"].erase("head"); }); },
       "missing status `head`"},
      {[&](Json& r) {
         r["agi_tables"] = tables([](Json& t) { t["credit"]["joint"] = Json::array(); });
       },
       "an income table needs at least one pair"},
      {[&](Json& r) {
         // Unlike an unknown key of a record, an unknown status inside a table is an error, even
         // when the four known ones are all there.
         r["agi_tables"] = tables([](Json& t) { t["exemption"]["married_joint"] = {{0, 1}}; });
       },
       "unknown variant `married_joint`, expected one of `single`, `joint`, `separate`, `head`"},
      {[&](Json& r) { r["recapture"] = recapture; }, "read"},
      {[&](Json& r) {
         r["recapture"] = recapture;
         r["brackets"] = Json::array();
       },
       "a record with `recapture` needs a bracket"},
      {[&](Json& r) {
         r["recapture"] = recapture;
         // Zero is the largest whole number refused, since the width must be positive; the same
         // object with width 1 is read.
         r["recapture"]["phase_width"] = 0;
       },
       "`recapture` needs a positive `phase_width`"},
  };
  for (const auto& [edit, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(message(read_record(edit)), want);
  }
}

}  // namespace
}  // namespace fin_plan::tax::state
