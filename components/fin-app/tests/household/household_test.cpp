// The household record: its rows' JSON forms, the check, ids, the example and the flat upgrade.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "fin_app/goals/estate.hpp"
#include "fin_app/household/household.hpp"

namespace fin_app::household {
namespace {

namespace rows = fin_core::json::rows;

// Tables of cases drive the household code here: JSON text is read into rows and written back, a
// passing household is broken one way at a time and validated, and missing ids are filled from a
// counter. Row cases pick a reader by name from kReaders and compare a single string, which is
// either the written JSON or the error. The validation and id tests start from sound(), which is
// itself read from the text household_text() builds, so a change to kNine reaches them and also
// shifts the column numbers expected in the refusals. Validation takes a fixed day, so its results
// do not depend on the clock.
Day day(std::string_view text) {
  return *fin_core::day::parse_day(text);
}

// Reads `text` as R and writes it back compact, or gives the reader's message.
template <class R>
std::string round_trip(std::string_view text) {
  auto r = rows::from_text<R>(text);
  return r ? rows::to_text(*r) : "error: " + r.error();
}
// Parses to a JSON value first and reads the row from that. The value no longer knows its place in
// the text, so these errors have no line or column, and an overlong array is refused by its length
// instead of as trailing characters. The text must be valid JSON, because the parse result is
// dereferenced unchecked.
template <class R>
std::string from_value(std::string_view text) {
  auto r = rows::from_value<R>(*fin_core::json::parse(text));
  return r ? rows::to_text(*r) : "error: " + r.error();
}

// Each template instance is a different function, so std::function gives them one type to share in
// the map. The two "-value" names run the same row types through from_value, to pin the messages
// that differ between the two paths.
const std::map<std::string, std::function<std::string(std::string_view)>> kReaders{
    {"person", round_trip<PersonRow>},       {"stream", round_trip<StreamRow>},
    {"change", round_trip<ChangeRow>},       {"child", round_trip<ChildRow>},
    {"event", round_trip<EventRow>},         {"home", round_trip<HomeRow>},
    {"health", round_trip<HealthRow>},       {"purchase", round_trip<ReplacementRow>},
    {"survivor", round_trip<SurvivorRow>},   {"taxlaw", round_trip<TaxLawRow>},
    {"glide", round_trip<GlideRow>},         {"hold", round_trip<HoldRow>},
    {"move", round_trip<MoveRow>},           {"loan", round_trip<StudentLoanRow>},
    {"person-value", from_value<PersonRow>}, {"event-value", from_value<EventRow>},
};

// One string holds either outcome, so accepted and refused input can sit in the same table and be
// compared with one EXPECT_EQ.
struct RowCase {
  std::string row;
  std::string text;
  std::string want;  // the written form, or "error: " and the message
};

// Rows also read from arrays, by position, and an absent member with a default still counts
// towards the reported length. An empty array for a person gives "invalid length 1": the id at
// position 0 defaults, and the name at position 1 is the first one that cannot. A change starts
// with its required year, so there the same input gives length 0. Position also decides meaning:
// in ["roof",2030,100] the event takes "roof" as its id, then refuses 2030 as the label.
TEST(HouseholdRows, ReadAndWriteBack) {
  // Null means absent for an optional member such as relationship, but is refused for a plain
  // member with a default, such as an event's off. Unknown keys are skipped, repeated keys are
  // refused, and key case matters. Number limits are tested at the edge: 3000000000 does not fit
  // an i32, while 9223372036854775807 is the largest i64 and reads, and one more fails. A column
  // points at the last character read: {"name":"A","birthDate":"x","retireAge": takes 40 columns,
  // so the ten-digit number after it fails at column 50.
  const RowCase cases[] = {
      // People: ids default empty, relationship written only when present.
      {"person",
       R"({"name":"Ana","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":3800000})",
       R"({"id":"","name":"Ana","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":3800000})"},
      {"person",
       R"({"name":"A","birthDate":"x","retireAge":1,"ssAnnualCents":0,"relationship":null,"x":[1,{}]})",
       R"({"id":"","name":"A","birthDate":"x","retireAge":1,"ssAnnualCents":0})"},
      {"person",
       R"({"name":"A","birthDate":"x","retireAge":1,"ssAnnualCents":0,"relationship":""})",
       R"({"id":"","name":"A","birthDate":"x","retireAge":1,"ssAnnualCents":0,"relationship":""})"},
      {"person", R"(["p1","A","x",1,0])",
       R"({"id":"p1","name":"A","birthDate":"x","retireAge":1,"ssAnnualCents":0})"},
      {"person", R"(["p1","A","x",1])",
       "error: invalid length 4, expected struct PersonRow with 6 elements at line 1 column 16"},
      {"person", "[]",
       "error: invalid length 1, expected struct PersonRow with 6 elements at line 1 column 2"},
      {"person", R"(["p1","A","x",1,0,null,7])", "error: trailing characters at line 1 column 24"},
      {"person-value", R"(["p1","A","x",1,0,null,7])",
       "error: invalid length 7, expected fewer elements in array"},
      {"person", R"({"name":"A","birthDate":"x","retireAge":62.0,"ssAnnualCents":0})",
       "error: invalid type: floating point `62`, expected i32 at line 1 column 44"},
      {"person", R"({"name":"A","birthDate":"x","retireAge":"62","ssAnnualCents":0})",
       R"(error: invalid type: string "62", expected i32 at line 1 column 44)"},
      {"person", R"({"name":"A","birthDate":"x","retireAge":3000000000,"ssAnnualCents":0})",
       "error: invalid value: integer `3000000000`, expected i32 at line 1 column 50"},
      {"person", R"({"name":"A","birthDate":"x","retireAge":1})",
       "error: missing field `ssAnnualCents` at line 1 column 42"},
      {"person", R"({"name":"A","name":"B"})", "error: duplicate field `name` at line 1 column 18"},
      {"person", "5",
       "error: invalid type: integer `5`, expected struct PersonRow at line 1 column 1"},
      {"person-value", R"({"name":null,"birthDate":"x","retireAge":1,"ssAnnualCents":0})",
       "error: invalid type: null, expected a string"},
      {"person",
       R"({"name":"A","birthDate":"x","retireAge":1,"ssAnnualCents":9223372036854775807})",
       R"({"id":"","name":"A","birthDate":"x","retireAge":1,"ssAnnualCents":9223372036854775807})"},
      {"person",
       R"({"name":"A","birthDate":"x","retireAge":1,"ssAnnualCents":9223372036854775808})",
       "error: invalid value: integer `9223372036854775808`, expected i64 at line 1 column 77"},
      // Streams: nulls for absent years and kind; the rest only when present.
      {"stream", R"({"label":"Pay","person":0,"annualCents":100})",
       R"({"label":"Pay","person":0,"annualCents":100,"selfEmployed":false,"startYear":null,"endYear":null,"contributionCents":0,"kind":null,"employerMatchCents":0,"hsaCents":0})"},
      {"stream", R"({"label":"Pay","person":-1,"annualCents":100})",
       "error: invalid value: integer `-1`, expected u64 at line 1 column 26"},
      {"stream", R"(["s","Pay",0])",
       "error: invalid length 3, expected struct StreamRow with 14 elements at line 1 column 13"},
      {"stream",
       R"(["s","Pay",0,5,false,null,null,0,null,0,0,300,900,[{"year":2030,"setCents":1}]])",
       R"({"id":"s","label":"Pay","person":0,"annualCents":5,"selfEmployed":false,"startYear":null,"endYear":null,"contributionCents":0,"kind":null,"employerMatchCents":0,"hsaCents":0,"growthBp":300,"limitCents":900,"changes":[{"year":2030,"setCents":1}]})"},
      {"stream", R"({"label":"Pay","person":0,"annualCents":1,"changes":[{"setCents":1}]})",
       "error: missing field `year` at line 1 column 67"},
      {"change", "[]",
       "error: invalid length 0, expected struct ChangeRow with 5 elements at line 1 column 2"},
      // Children.
      {"child", R"({"name":"Ana","birthYear":2015})",
       R"({"name":"Ana","birthYear":2015,"childcareCents":0,"collegeCents":0})"},
      {"child", R"(["c1","Ana",2015])",
       R"({"id":"c1","name":"Ana","birthYear":2015,"childcareCents":0,"collegeCents":0})"},
      {"child", R"(["Ana"])",
       "error: invalid length 1, expected struct ChildRow with 9 elements at line 1 column 7"},
      {"child", R"({"Name":"Ana","birthYear":2015})",
       "error: missing field `name` at line 1 column 31"},
      {"child", R"({"name":"Ana","birthYear":2015.0})",
       "error: invalid type: floating point `2015`, expected i32 at line 1 column 32"},
      {"child",
       R"({"name":"A","birthYear":1,"birthDate":"   ","relationship":"son","collegeYears":0})",
       R"({"name":"A","birthYear":1,"birthDate":"   ","relationship":"son","collegeYears":0,"childcareCents":0,"collegeCents":0})"},
      // Events.
      {"event", R"({"label":"roof","year":2030,"cents":100,"off":false})",
       R"({"label":"roof","year":2030,"cents":100})"},
      {"event", R"({"label":"roof","year":2030,"cents":100,"off":true,"payFrom":""})",
       R"({"label":"roof","year":2030,"cents":100,"off":true,"payFrom":""})"},
      {"event", R"({"label":"roof","year":2030,"cents":100,"off":null})",
       "error: invalid type: null, expected a boolean at line 1 column 50"},
      {"event", R"(["e1","roof",2030])",
       "error: invalid length 3, expected struct EventRow with 6 elements at line 1 column 18"},
      {"event", R"(["roof",2030,100])",
       "error: invalid type: integer `2030`, expected a string at line 1 column 12"},
      {"event-value", R"(["e","r",1,2,false,null,1])",
       "error: invalid length 7, expected fewer elements in array"},
      // Home: sellYear always written, selling cost 600 by default.
      {"home", "[100,50,0,0,0]",
       R"({"valueCents":100,"basisCents":50,"mortgageBalanceCents":0,"mortgageRateBp":0,"mortgageYearsLeft":0,"sellYear":null,"sellingCostBp":600,"replacementCostCents":0,"rentAfterCents":0})"},
      {"home", "[100,50,0,0]",
       "error: invalid length 4, expected struct HomeRow with 9 elements at line 1 column 12"},
      {"home", "{}", "error: missing field `valueCents` at line 1 column 2"},
      // Health: every member required.
      {"health", "[1,2,3,4,5,6]",
       "error: invalid length 6, expected struct HealthRow with 7 elements at line 1 column 13"},
      {"health", "[1,2,3,4,5,6,7,8]", "error: trailing characters at line 1 column 16"},
      // Recurring purchases.
      {"purchase", R"({"label":"Car","cents":3500000,"everyYears":10,"growthBp":null,"off":false})",
       R"({"label":"Car","cents":3500000,"everyYears":10})"},
      {"purchase", R"({"label":"Car"})", "error: missing field `cents` at line 1 column 15"},
      {"purchase", "[]",
       "error: invalid length 1, expected struct ReplacementRow with 8 elements at line 1 column "
       "2"},
      // Survivor: nothing required.
      {"survivor", "{}", R"({"person":0})"},
      {"survivor", "[true,1]", R"({"on":true,"person":1})"},
      {"survivor", R"({"person":null})",
       "error: invalid type: null, expected u64 at line 1 column 14"},
      {"survivor", R"({"insuranceCents":0,"deathAge":null})", R"({"person":0})"},
      // Tax law, glide, hold, move.
      {"taxlaw", R"({"on":true,"preset":"higher","fromYear":2030})",
       R"({"on":true,"preset":"higher","fromYear":2030,"rateChangeBp":0,"pre2018Rates":false,"deductionChangeBp":0})"},
      {"taxlaw", R"(["lower",2030])",
       R"(error: invalid type: string "lower", expected a boolean at line 1 column 8)"},
      {"taxlaw", R"([false,"lower"])",
       "error: invalid length 2, expected struct TaxLawRow with 6 elements at line 1 column 15"},
      {"glide", R"({"on":true,"startStockBp":1,"endStockBp":2,"startAge":3,"x":0})",
       "error: missing field `endAge` at line 1 column 62"},
      {"hold", R"({"traditional":null,"roth":59})", R"({"roth":59})"},
      {"hold", "{}", "{}"},
      {"move", "[2030]",
       "error: invalid length 1, expected struct MoveRow with 2 elements at line 1 column 6"},
      // Student loans.
      {"loan", R"({"name":"Fed","balanceCents":100})",
       R"({"name":"Fed","person":0,"balanceCents":100,"plan":"standard","pslfDone":0,"idrDone":0,"extraCents":0})"},
  };
  for (const RowCase& c : cases) {
    // Every case shares the one assertion below, so the trace is what tells a reader which row and
    // text failed.
    SCOPED_TRACE(c.row + " " + c.text);
    // The lookup uses at(), so a misspelt row name throws instead of calling an empty function.
    EXPECT_EQ(kReaders.at(c.row)(c.text), c.want);
  }
}

// The nine required members of a household.
constexpr std::string_view kNine =
    R"("people":[{"id":"ab1","name":"Ana","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0}],"streams":[],"filing":"single","state":"TX","spendingCents":1,"cashCents":2,"taxableCents":3,"traditionalCents":4,"rothCents":5)";

// The extra text goes in just before the closing brace, so it must start with its own comma, as in
// ,"medicare":null.
std::string household_text(std::string_view extra = "") {
  return "{" + std::string(kNine) + std::string(extra) + "}";
}

// The 21 members expected here are written even when empty or null, while the other twelve appear
// only when they hold something. That is why the null needsCents and the empty replacements vanish
// from the output; the unknown notes key is dropped on reading.
TEST(HouseholdRecord, ReadsTheNineAndWritesMembersZeroToTwenty) {
  auto h =
      Household::deserialize(household_text(R"(,"notes":"x","needsCents":null,"replacements":[])"));
  ASSERT_TRUE(h) << h.error();
  EXPECT_EQ(h->spendingRule, "fixed");
  EXPECT_EQ(h->withdrawalOrder, "standard");
  EXPECT_TRUE(h->medicare);
  EXPECT_EQ(
      h->serialize(),
      R"({"people":[{"id":"ab1","name":"Ana","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0}],"streams":[],"filing":"single","state":"TX","spendingCents":1,"events":[],"cashCents":2,"taxableCents":3,"traditionalCents":4,"rothCents":5,"picks":{},"spendingRule":"fixed","withdrawalOrder":"standard","medicare":true,"health":false,"givingCents":0,"home":null,"children":[],"locality":null,"healthDetail":null,"traditionalFirstBp":null})");
  // The value form lists its keys in byte order.
  const std::string value = fin_core::json::write(h->to_value());
  // This order holds in the written text too, so it is the next check that tells the two forms
  // apart: serialize() puts people first, while byte order puts medicare before it.
  EXPECT_LT(value.find("\"cashCents\""), value.find("\"children\""));
  EXPECT_LT(value.find("\"medicare\""), value.find("\"people\""));
  // Pretty text: one member per line.
  EXPECT_NE(h->serialize_pretty().find("\n  \"people\": [\n"), std::string::npos);
}

// The opening brace and the nine members fill 223 columns, which gives the columns expected here:
// the second "state" key adds 8 characters and fails at 231, and ,"medicare":null adds 16 and
// fails at 239. Any edit to kNine moves them. The five-element array reports length 6 because
// events, the sixth member, defaults, and cashCents after it is required.
TEST(HouseholdRecord, Refusals) {
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `people` at line 1 column 2"},
      {R"({"People":[],"streams":[]})", "missing field `people` at line 1 column 26"},
      {R"({"people":[],"streams":[]})", "missing field `filing` at line 1 column 26"},
      {household_text(R"(,"medicare":null)"),
       "invalid type: null, expected a boolean at line 1 column 239"},
      {household_text(R"(,"state":"TX")"), "duplicate field `state` at line 1 column 231"},
      {household_text(R"(,"traditionalFirstBp":3000000000)"),
       "invalid value: integer `3000000000`, expected i32 at line 1 column 255"},
      {"[[],[],\"single\",\"TX\",1]",
       "invalid length 6, expected struct Household with 33 elements at line 1 column 23"},
      {"[]", "invalid length 0, expected struct Household with 33 elements at line 1 column 2"},
      {"\"x\"", "invalid type: string \"x\", expected struct Household at line 1 column 3"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    auto h = Household::deserialize(text);
    // This has to be an ASSERT, since the next line reads the error, which exists only when the
    // read failed.
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error(), want);
  }
  // A ten-element array reads; 34 elements do not.
  EXPECT_TRUE(Household::deserialize(R"([[],[],"single","TX",1,[],2,3,4,5])"));
  // Gives a value to each of the twelve members that are left out when absent or empty, so that
  // all 33 get written. A member added to the record that is written only when present needs a
  // line here too, or the array below falls short.
  Household full = *Household::deserialize(household_text());
  full.needsCents = 1;
  full.moveTo = MoveRow{2030, "FL"};
  full.hold = HoldRow{};
  full.estate = fin_app::estate::EstateRow{};
  // A list is written only when it has an element, so one default row is enough. Reading does not
  // validate, so the row need not make sense.
  full.replacements.resize(1);
  full.survivor = SurvivorRow{};
  full.spendingGrowthBp = 1;
  full.spendingLimitCents = 1;
  full.spendingChanges.resize(1);
  full.studentLoans.resize(1);
  full.glide = GlideRow{};
  full.taxLaw = TaxLawRow{};
  // Turns the written object into the array form by dropping its keys. Array elements are read by
  // position, so they must stay in the order they were written.
  Json members = Json::array();
  // The ordered type matters here: the plain one sorts its keys, and the values would then land in
  // the wrong positions.
  const OrderedJson written = OrderedJson::parse(full.serialize());
  // The values belong to the ordered JSON type, so each goes through text to become a plain Json
  // value.
  for (const auto& [key, value] : written.items()) members.push_back(Json::parse(value.dump()));
  // Guards the checks below: with fewer than 33 values, the one pushed next would not be the
  // element too many.
  ASSERT_EQ(members.size(), 33u);
  EXPECT_TRUE(Household::deserialize_value(members));
  members.push_back(0);
  // The first 19 characters are exactly "trailing characters"; the position after them depends on
  // the length of the whole text and is left out of the comparison.
  EXPECT_EQ(Household::deserialize(members.dump()).error().substr(0, 19), "trailing characters");
  EXPECT_EQ(Household::deserialize_value(members).error(),
            "invalid length 34, expected fewer elements in array");
}

// The closing brace is left off so that tests can append members or cut the last one. Twelve of
// the flat form's 13 members are here; the missing one is picks, which is optional.
constexpr std::string_view kFlat =
    R"({"birthDate":"1981-06-15","retireAge":62,"filing":"married_joint","state":"TX","salaryCents":18000000,"contributionCents":2350000,"spendingCents":9000000,"cashCents":3000000,"taxableCents":15000000,"traditionalCents":60000000,"rothCents":12000000,"ssAnnualCents":3800000)";

TEST(HouseholdRecord, StoredTextFallsBackToTheFlatForm) {
  // The flat text has no people, so reading it as a household fails and the flat reader takes
  // over. It also skips the unknown notes key.
  auto upgraded = Household::from_json(std::string(kFlat) + R"(,"picks":{"a":"b"},"notes":1})");
  ASSERT_TRUE(upgraded) << upgraded.error();
  // The example household holds the same figures as kFlat, so after adding the picks the two must
  // serialize alike. Changing a number in one means changing it in the other.
  Household want = Household::sample();
  want.picks = {{"a", "b"}};
  EXPECT_EQ(upgraded->serialize(), want.serialize());
  // When both forms fail, the flat reader's message is the one returned: it names birthDate, where
  // the household reader would name people.
  EXPECT_EQ(Household::from_json("{}").error(), "missing field `birthDate` at line 1 column 2");
  // ssAnnualCents comes last in kFlat, so cutting from its comma removes that member alone. The
  // first 29 characters are the message without its position.
  EXPECT_EQ(
      Household::from_json(std::string(kFlat.substr(0, kFlat.rfind(",\"ssAnnualCents\""))) + "}")
          .error()
          .substr(0, 29),
      "missing field `ssAnnualCents`");
  // No salary: no stream, the contribution goes with it.
  auto no_salary = Household::from_json(R"(["1981-06-15",62,"single","TX",0,5,1,2,3,4,5,6])");
  ASSERT_TRUE(no_salary);
  EXPECT_TRUE(no_salary->streams.empty());
  EXPECT_EQ(
      read_legacy(R"(["1981-06-15",62,"single","TX",0,5,1,2,3,4,5])").error(),
      "invalid length 11, expected struct LegacyHousehold with 13 elements at line 1 column 45");
  EXPECT_FALSE(read_legacy(std::string(kFlat.substr(0, 40)) + "62.5}"));

  const Household sample = Household::sample();
  // The sizes are asserted first because the lines below index into both lists.
  ASSERT_EQ(sample.people.size(), 1u);
  ASSERT_EQ(sample.streams.size(), 1u);
  // The example comes without an id for its person; an empty id is one that give_ids() replaces.
  EXPECT_EQ(sample.people[0].id, "");
  EXPECT_EQ(sample.people[0].name, "You");
  EXPECT_EQ(sample.streams[0].label, "Salary");
  EXPECT_EQ(sample.streams[0].contributionCents, 2350000);
}

// A household that passes, to be broken one member at a time.
Household sound() {
  // On 2026-06-15, the day the checks use, Ana is 46 and Ben 44, and both retire later than that.
  // With two people the valid positions are 0 and 1, which is why the cases use 2 as the first
  // position that is nobody.
  Household h = *Household::deserialize(household_text());
  h.people.push_back(PersonRow{"cd2", "Ben", "1982-03-04", 60, 0, "spouse"});
  StreamRow pay;
  pay.id = "s1";
  pay.label = "Pay";
  pay.annualCents = 100;
  h.streams.push_back(pay);
  return h;
}

// An empty want means the household must still pass after the change, which is how accepted edge
// values are tested beside refused ones.
struct CheckCase {
  std::string what;
  std::function<void(Household&)> breaks;
  std::string want;
};

// Only the first problem is reported, so the order of the checks is part of the behaviour. Cases
// with two faults pin that order, and moving a check in validate() can break them.
TEST(HouseholdCheck, FirstProblemInOrder) {
  // Ages and year limits count from this day. Someone born 2008-06-16 is still 17 and refused, one
  // born a day earlier turns 18 and passes, and one born 1925-06-15 turns 101 and is refused.
  const Day today = day("2026-06-15");
  const CheckCase cases[] = {
      {"no people", [](Household& h) { h.people.clear(); },
       "A household needs between one and four people."},
      {"five people and a bad state",
       [](Household& h) {
         // Two faults at once: the number of people must be reported, so it is checked before the
         // state.
         h.people.resize(5, h.people[0]);
         h.state = "T";
       },
       "A household needs between one and four people."},
      {"slashes", [](Household& h) { h.people[1].birthDate = "1981/06/15"; },
       "Enter birth dates as YYYY-MM-DD."},
      {"18 tomorrow", [](Household& h) { h.people[0].birthDate = "2008-06-16"; },
       "Ana: birth date should make them between 18 and 100."},
      {"18 today", [](Household& h) { h.people[0].birthDate = "2008-06-15"; }, ""},
      {"101", [](Household& h) { h.people[0].birthDate = "1925-06-15"; },
       "Ana: birth date should make them between 18 and 100."},
      {"retire before now", [](Household& h) { h.people[0].retireAge = 45; },
       "Ana: retirement age must be at or after their current age."},
      {"retire at 101", [](Household& h) { h.people[0].retireAge = 101; },
       "Ana: retirement age is too high."},
      {"negative benefit", [](Household& h) { h.people[0].ssAnnualCents = -1; },
       "Amounts cannot be negative."},
      {"Spouse, blank name",
       [](Household& h) {
         // A blank name is replaced by "A person" in the message. The relationship is matched by
         // exact case, since sound() passes with "spouse" and "Spouse" is refused, while one made
         // only of spaces passes.
         h.people[1].name = "  ";
         h.people[1].relationship = "Spouse";
       },
       "A person: choose self, spouse or partner."},
      {"blank relationship", [](Household& h) { h.people[1].relationship = "  "; }, ""},
      {"share", [](Household& h) { h.traditionalFirstBp = 10001; },
       "The pre-tax account share should be from 0% to 100%."},
      {"share -1", [](Household& h) { h.traditionalFirstBp = -1; },
       "The pre-tax account share should be from 0% to 100%."},
      {"21 streams",
       [](Household& h) {
         h.streams.resize(21, h.streams[0]);
         // Set after the copies are made, so the list is both too long and has a stream that
         // belongs to nobody. The length must be reported first.
         h.streams[0].person = 9;
       },
       "That is more income sources than Marlow can plan with (20)."},
      {"whose", [](Household& h) { h.streams[0].person = 2; },
       "Pay: choose which person earns it."},
      {"blank label keeps the colon",
       [](Household& h) {
         h.streams[0].label = "";
         h.streams[0].person = 2;
       },
       ": choose which person earns it."},
      {"negative pay", [](Household& h) { h.streams[0].contributionCents = -1; },
       "Amounts cannot be negative."},
      {"years backwards",
       [](Household& h) {
         // Both years are acceptable by themselves, so only their order can be at fault.
         h.streams[0].startYear = 2030;
         h.streams[0].endYear = 2029;
       },
       "Pay: the last year is before the first year."},
      {"growth 5001", [](Household& h) { h.streams[0].growthBp = 5001; },
       "Pay: yearly growth should be from -50% to +50%."},
      {"negative limit", [](Household& h) { h.streams[0].limitCents = -1; },
       "Pay: the limit cannot be negative."},
      {"31 changes",
       [](Household& h) {
         // Each change is valid by itself, with a year and a new amount, so the count of 31 is the
         // sole problem.
         h.streams[0].changes.resize(31, ChangeRow{2030, 1, {}, {}, ""});
       },
       "Pay: that is too many changes (30 at most)."},
      {"empty change",
       [](Household& h) {
         // A change with a year but no new amount, one-off change or growth would do nothing, so
         // it is refused.
         h.streams[0].changes.push_back(ChangeRow{2030, {}, {}, {}, ""});
       },
       "Pay: say what changes in 2030."},
      {"end Y+81", [](Household& h) { h.streams[0].endYear = 2107; },
       "Pay: pick years between now and 2106."},
      {"start Y-1, end Y+80",
       [](Household& h) {
         // The edges that pass: a start one year back and an end 80 years on, 2026 + 80 = 2106.
         // The case before shows 2107 refused.
         h.streams[0].startYear = 2025;
         h.streams[0].endYear = 2106;
       },
       ""},
      {"spending growth", [](Household& h) { h.spendingGrowthBp = -5001; },
       "Spending: yearly growth should be from -50% to +50%."},
      {"31 spending changes",
       [](Household& h) {
         // Spending follows the same limits as a stream's changes, with "Spending" in place of the
         // label.
         h.spendingChanges.resize(31, ChangeRow{2030, 1, {}, {}, ""});
       },
       "Spending: that is too many changes (30 at most)."},
      {"spending change",
       [](Household& h) {
         h.spendingChanges.push_back(ChangeRow{2030, {}, {}, {}, ""});
       },
       "Spending: say what changes in 2030."},
      {"21 loans", [](Household& h) { h.studentLoans.resize(21); },
       "That is more student loans than Marlow can plan with (20)."},
      {"loan person",
       [](Household& h) {
         // The new loan has no name, so the message calls it "A student loan".
         h.studentLoans.resize(1);
         h.studentLoans[0].person = 2;
       },
       "A student loan: choose whose loan it is."},
      {"state", [](Household& h) { h.state = "T1"; }, "State should be a two-letter code like TX."},
      {"lower-case state passes the check itself", [](Household& h) { h.state = "tx"; }, ""},
      {"move state",
       [](Household& h) {
         h.moveTo = MoveRow{2030, "F"};
       },
       "The state you move to should be a two-letter code like FL."},
      {"move year",
       [](Household& h) {
         h.moveTo = MoveRow{2201, "fl"};
       },
       "Enter the year of the move, like 2030."},
      {"41 purchases", [](Household& h) { h.replacements.resize(41); },
       "That is more recurring purchases than Marlow can plan with (40)."},
      {"off purchase still checked",
       [](Household& h) {
         // The last member is off. Switching a purchase off does not excuse it from the check, so
         // 0 years between purchases is still refused; the survivor case after it is switched off
         // and refused as well.
         h.replacements.push_back(ReplacementRow{"", "Car", 1, 0, {}, {}, {}, true});
       },
       "Car: choose how often, from every year to every 50 years."},
      {"survivor", [](Household& h) { h.survivor = SurvivorRow{false, 2, {}, {}, {}, {}, 0}; },
       "Choose which partner dies."},
      {"hold",
       [](Household& h) {
         // An age of 0 is a value, not an absent one, so it is checked and refused, while an empty
         // HoldRow member is left alone.
         h.hold = HoldRow{{}, {}, 0};
       },
       "Enter the age to start using an account, like 60."},
      {"cash", [](Household& h) { h.cashCents = -1; }, "Amounts cannot be negative."},
      {"unknown pick", [](Household& h) { h.picks["nope"] = "x"; }, "unknown parameter 'nope'"},
      {"no such option", [](Household& h) { h.picks["real_return"] = "Nope"; },
       "'real_return' has no option 'Nope'."},
  };
  // The unbroken household has to pass first; otherwise a case below could fail for a reason that
  // is not its own.
  EXPECT_EQ(sound().validate(today), std::nullopt);
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh household for each case keeps one case's damage out of the next.
    Household h = sound();
    c.breaks(h);
    // No problem becomes an empty string, which lets passing and failing cases share one
    // comparison.
    EXPECT_EQ(h.validate(today).value_or(""), c.want);
  }
}

TEST(HouseholdCheck, LeapDayBirthdayCountsFromTheFirstOfMarch) {
  Household h = sound();
  // The 18th birthday falls in 2026, which has no 29 February. On the 28th Ana is still 17 and
  // refused; on 1 March she is 18 and passes.
  h.people[0].birthDate = "2008-02-29";
  EXPECT_NE(h.validate(day("2026-02-28")), std::nullopt);
  EXPECT_EQ(h.validate(day("2026-03-01")), std::nullopt);
}

TEST(HouseholdCheck, RowChecks) {
  const Day today = day("2026-06-15");
  // The years reach 80 either side of 2026: 1946 passes, 1945 and 2107 do not. Rates are in
  // hundredths of a percent, so -10000 is -100% and passes, while 100001 is just over +1000%. The
  // row with both a negative amount and too much growth shows that the amount is reported first,
  // and an amount of 0 is allowed.
  const std::pair<ChangeRow, std::string> changes[] = {
      {{1946, 1, {}, {}, ""}, ""},
      {{1945, 1, {}, {}, ""}, "L: pick a change year near now, like 2031."},
      {{2107, 1, {}, {}, ""}, "L: pick a change year near now, like 2031."},
      {{2030, {}, -10000, {}, ""}, ""},
      {{2030, {}, 100001, {}, ""}, "L: a one-off change should be from -100% to +1000%."},
      {{2030, {}, {}, 5001, ""}, "L: yearly growth should be from -50% to +50%."},
      {{2030, -1, {}, 5001, ""}, "L: a new amount cannot be negative."},
      {{2030, 0, {}, {}, ""}, ""},
  };
  for (const auto& [change, want] : changes) EXPECT_EQ(change.check("L", today).value_or(""), want);

  // A label of spaces is replaced by "A recurring purchase". The third row passes with several low
  // values together: a cost of 0, every year, a last age of 18, and next year 1966, 60 years back;
  // its growth of 1000 is the 10% ceiling. Fifty years between purchases is accepted too, since
  // that row is refused for 2107 instead.
  const std::pair<ReplacementRow, std::string> purchases[] = {
      {{"", "   ", -1, 10, {}, {}, {}, false},
       "A recurring purchase: the cost cannot be negative."},
      {{"", "Car", 0, 51, {}, {}, {}, false},
       "Car: choose how often, from every year to every 50 years."},
      {{"", "Car", 0, 1, 1966, 18, 1000, false}, ""},
      {{"", "Car", 0, 50, 2107, {}, {}, false},
       "Car: enter the year of the next purchase, like 2028."},
      {{"", "Car", 0, 5, {}, 121, {}, false}, "Car: the last age should be between 18 and 120."},
      {{"", "Car", 0, 5, {}, {}, -1001, false},
       "Car: price growth above inflation should be between -10% and 10%."},
  };
  // This check takes the current year as a plain number, where the change check takes a whole day.
  for (const auto& [row, want] : purchases) EXPECT_EQ(row.check(2026).value_or(""), want);

  // The number is how many people the household has. Position 1 passes with one person, although
  // nobody stands there. The later rows step through the checks: age 10 is refused, then 120
  // passes and the share of 15001 is refused, then 18 and 15000 pass and the negative last amount
  // is refused.
  const std::tuple<SurvivorRow, std::size_t, std::string> survivors[] = {
      {{true, 1, {}, {}, {}, {}, 0}, 1, ""},
      {{true, 2, {}, {}, {}, {}, 0}, 3, ""},
      {{false, 0, 10, {}, {}, {}, 0}, 2, "Enter an age at death between 18 and 120."},
      {{false, 0, 120, 15001, {}, {}, 0}, 2, "Shares should be between 0% and 150%."},
      {{false, 0, 18, 15000, {}, {}, -1},
       2,
       "Final expenses and life insurance cannot be negative."},
  };
  for (const auto& [row, people, want] : survivors) EXPECT_EQ(row.check(people).value_or(""), want);
}

// Ids from a counter, so that tests are exact.
IdMaker counter() {
  // The lambda is mutable so that its count survives between calls. Each call of counter() starts
  // again, so the first id handed out is "new1".
  return [n = 0]() mutable { return "new" + std::to_string(++n); };
}

TEST(HouseholdIds, KeepUsableIdsAndFillTheRest) {
  Household h = sound();
  h.streams[0].id = "s1";
  // An id of spaces counts as missing, but " x " is usable and keeps its spaces, unlike a person's
  // id, which is trimmed.
  h.events = {EventRow{"   ", "a", 2030, 1, false, {}}, EventRow{" x ", "b", 2030, 1, false, {}}};
  h.children.resize(2);
  // Two children share an id: the first keeps it and the second gets a new one. Events are filled
  // before children, so the event takes "new1" and the child "new2".
  h.children[0].id = h.children[1].id = "c";
  EXPECT_TRUE(give_ids(h, nullptr, counter()));
  EXPECT_EQ(h.streams[0].id, "s1");
  EXPECT_EQ(h.events[0].id, "new1");
  EXPECT_EQ(h.events[1].id, " x ");
  EXPECT_EQ(h.children[0].id, "c");
  EXPECT_EQ(h.children[1].id, "new2");
  // The result says whether anything changed. A second run finds every id usable, so it must
  // report false.
  EXPECT_FALSE(give_ids(h, nullptr, counter()));

  // People: unusable keys are replaced, usable ones kept trimmed.
  const std::pair<std::string, std::string> people[] = {
      {"JOINT", "new1"},
      {std::string(65, 'a'), "new1"},
      {"a.b", "new1"},
      {" ab1 ", "ab1"},
      {std::string(64, 'a'), std::string(64, 'a')},
  };
  for (const auto& [id, want] : people) {
    Household one = sound();
    // With Ana alone, and a stream id that is already usable, the result depends only on the id
    // under test.
    one.people.resize(1);
    one.people[0].id = id;
    // Trimming counts as a change, so " ab1 " must report true although no new id was made.
    EXPECT_EQ(give_ids(one, nullptr, counter()), id != want);
    EXPECT_EQ(one.people[0].id, want) << id;
  }
}

TEST(HouseholdIds, PeopleTakeThePreviousIdsAtTheirPositions) {
  Household stored = sound();  // ab1, cd2
  Household sent = sound();
  // Both ids are blank and the stored household has the same number of people, so each takes the
  // stored id at its own position and the counter is not used.
  sent.people[0].id = "";
  sent.people[1].id = "";
  EXPECT_TRUE(give_ids(sent, &stored, counter()));
  EXPECT_EQ(sent.people[0].id, "ab1");
  EXPECT_EQ(sent.people[1].id, "cd2");

  // Another number of people: no previous household.
  Household three = sound();
  // Three stored people against two: positions no longer match up reliably, so nothing is carried
  // over and both blank ids come from the counter.
  three.people.push_back(three.people[0]);
  Household blank = sound();
  blank.people[0].id = blank.people[1].id = "";
  give_ids(blank, &three, counter());
  EXPECT_EQ(blank.people[0].id, "new1");
  EXPECT_EQ(blank.people[1].id, "new2");

  // The previous id is held by a later person: a fresh one.
  Household later = sound();
  // The stored id for position 0 is "ab1", which the second person already holds. Taking it would
  // give two people one id, so the first gets a new one.
  later.people[0].id = "";
  later.people[1].id = "ab1";
  give_ids(later, &stored, counter());
  EXPECT_EQ(later.people[0].id, "new1");
  EXPECT_EQ(later.people[1].id, "ab1");

  // Two people with one id: the second is renumbered.
  Household twice = sound();
  twice.people[1].id = "ab1";
  give_ids(twice, nullptr, counter());
  EXPECT_EQ(twice.people[1].id, "new1");
}

TEST(HouseholdIds, NewIdsAreTwelveHexDigits) {
  const std::string id = new_item_id();
  // The length is asserted because the next check looks only at which characters occur, and an
  // empty id would pass it.
  ASSERT_EQ(id.size(), 12u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Two calls in a row must not repeat. Twelve hex digits allow 16^12 ids, about 281 trillion.
  EXPECT_NE(id, new_item_id());
}

}  // namespace
}  // namespace fin_app::household
