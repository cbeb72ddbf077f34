// The schema checker: each row is a schema, a value and the expected first violation ("ok").
#include <gtest/gtest.h>

#include "fin_ai/validate.hpp"

namespace {

using nlohmann::json;

// Both arguments are JSON text, and json::parse throws on bad syntax, so a typo in a row ends the
// test with an exception instead of looking like a violation. "$" is the root from which the
// reported paths grow, as in "$.a[1]".
std::string outcome(const char* schema, const char* value) {
  const auto bad = fin_ai::validate::check(json::parse(schema), json::parse(value), "$");
  return bad ? *bad : "ok";
}

TEST(Validate, Cases) {
  struct Case {
    // May be any JSON value: a schema that is not an object, such as 17 or "x", accepts
    // everything.
    const char* schema;
    const char* value;
    // Compared in full, so the path, the wording and the way a bound is printed are all fixed by
    // the table.
    const char* want;
  };
  // Keywords with an unusable value are skipped, not reported: "minLength":-1, "maxLength":2.0,
  // "minimum":"3" and an unknown type all pass, as do allOf and $ref. Numbers differ by use: 3.0
  // counts as an integer, yet 5.0 is not in the enum [5]. Lengths count characters, not bytes, so
  // "é" has length 1. Where several rules fail, order decides: maxItems comes before items, and
  // properties go by sorted name, so "$.a" is reported although "b" is written first. For oneOf, 2
  // is both number and integer and fails with 2 matches, while 2.5 is only a number and passes.
  const Case cases[] = {
      {"true", R"({"a":1})", "ok"},
      {"17", "[1]", "ok"},
      {R"("x")", "null", "ok"},
      {R"({"type":"integer"})", "3", "ok"},
      {R"({"type":"integer"})", "-3", "ok"},
      {R"({"type":"integer"})", "3.0", "ok"},
      {R"({"type":"integer"})", "3.5", "$: expected integer"},
      {R"({"type":["string","null"],"maxLength":4})", "null", "ok"},
      {R"({"type":["string","null"],"maxLength":4})", R"("1234")", "ok"},
      {R"({"type":["string","null"],"maxLength":4})", R"("12345")", "$: longer than 4 characters"},
      {R"({"type":["string","null"]})", "5", "$: expected string or null"},
      {R"({"type":[1,2]})", "5", "ok"},
      {R"({"type":"text"})", "5", "ok"},
      {R"({"enum":[5]})", "5.0", "$: not one of the allowed values"},
      {R"({"enum":[5]})", "5", "ok"},
      {R"({"enum":[-5]})", "-5", "ok"},
      {R"({"enum":[{"a":[1,2]}]})", R"({"a":[1,2]})", "ok"},
      {R"({"enum":[{"a":[1,2]}]})", R"({"a":[1,2.0]})", "$: not one of the allowed values"},
      {R"({"enum":[]})", "null", "$: not one of the allowed values"},
      {R"({"enum":"x"})", "null", "ok"},
      {R"({"const":"raise"})", R"("spend")", R"($: must equal "raise")"},
      {R"({"const":{"b":1,"a":2}})", R"({"a":3})", R"($: must equal {"a":2,"b":1})"},
      {R"({"maxLength":2.0})", R"("abcdef")", "ok"},
      {R"({"minLength":2})", R"("é")", "$: shorter than 2 characters"},
      {R"({"minLength":-1})", R"("")", "ok"},
      {R"({"minimum":0})", "-1", "$: below 0"},
      {R"({"maximum":100000000000})", "100000000001", "$: above 100000000000"},
      {R"({"minimum":0.5})", "0.25", "$: below 0.5"},
      {R"({"maximum":-100000000000})", "0", "$: above -100000000000"},
      {R"({"minimum":"3"})", "1", "ok"},
      {R"({"minItems":1})", "[]", "$: fewer than 1 items"},
      {R"({"maxItems":1,"items":{"type":"string"}})", "[1,2]", "$: more than 1 items"},
      {R"({"items":{"type":"string"}})", R"(["a",2,3])", "$[1]: expected string"},
      {R"({"items":5})", "[1]", "ok"},
      {R"({"required":["a","b"]})", "{}", R"($: missing required field "a")"},
      {R"({"required":[1,"b"]})", "{}", R"($: missing required field "b")"},
      {R"({"properties":{"b":{"type":"string"},"a":{"type":"string"}}})", R"({"a":1,"b":2})",
       "$.a: expected string"},
      {R"({"properties":{"a":{"type":"string"}}})", R"({"z":1})", "ok"},
      {R"({"properties":{"a":{"items":{"minimum":1}}}})", R"({"a":[1,0]})", "$.a[1]: below 1"},
      {R"({"anyOf":[{"type":"string"},{"type":"integer"}]})", "2", "ok"},
      {R"({"anyOf":[{"type":"string"},{"type":"integer"}]})", "2.5",
       "$: matches none of the allowed shapes"},
      {R"({"anyOf":[]})", "2", "$: matches none of the allowed shapes"},
      {R"({"oneOf":[{"type":"number"},{"type":"integer"}]})", "2",
       "$: must match exactly one shape, matches 2"},
      {R"({"oneOf":[{"type":"number"},{"type":"integer"}]})", "2.5", "ok"},
      {R"({"allOf":[{"type":"string"}],"$ref":"#/x"})", "2", "ok"},
      {R"({"type":"object","required":["a"]})", "[]", "$: expected object"},
  };
  for (const auto& c : cases) {
    // Many rows share a schema or a value, so a failure shows both to identify its row.
    SCOPED_TRACE(std::string(c.schema) + " / " + c.value);
    EXPECT_EQ(outcome(c.schema, c.value), c.want);
  }
}

// The text holds just enough digits to read back as the same double, and no exponent: 1e-7 becomes
// "0.0000001" and 1e20 is written out with all its zeros. 2.675 is stored slightly below that
// value but still prints as "2.675", and a whole number such as 30 gets no decimal point.
TEST(Validate, ShortestDecimalReadsBack) {
  const std::pair<double, const char*> cases[] = {
      {30, "30"},          {-100000000000.0, "-100000000000"}, {0.5, "0.5"},     {0.1, "0.1"},
      {1e-7, "0.0000001"}, {1e20, "100000000000000000000"},    {2.675, "2.675"},
  };
  for (const auto& [x, want] : cases) EXPECT_EQ(fin_ai::validate::shortest_decimal(x), want);
}

}  // namespace
