/*
 * Checks how smart rules are read from JSON text and written back. Most cases go through one
 * helper that reads a text and yields either the rewritten rules or a marked error message, so
 * both tables compare plain strings. The reader is lenient about keys that are absent, null or
 * unknown and strict about types, variants and duplicates; the writer has a single fixed form. A
 * last test starts from rules built in memory and compares values instead of text.
 */
#include <gtest/gtest.h>

#include "fin_ledger/smart_rules.hpp"

namespace {

using namespace fin_ledger::smart_rules;

// The rules read back and written again, or the reader's message.
std::string round_trip(std::string_view text) {
  const auto rules = read_rules(text);
  // The prefix keeps a failure from passing for written rules, and the failure table relies on
  // finding it at the very start.
  return rules ? write_rules(*rules) : "error: " + rules.error().text();
}

// Only id is required. The keys name, enabled, when and then are written even when they hold
// defaults, while the optional ones inside appear only when set: empty lists, a null direction and
// a false hide vanish, but minCents 0 and an empty category are values and stay. A merchant
// without "how" is written with "contains". Rules and their parts may also arrive as arrays, read
// by position: ["B",5000,"business"] is category, basisPoints, side.
TEST(SmartRuleJson, WritesPresentKeysInFieldOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"id":7}])", R"([{"id":7,"name":"","enabled":true,"when":{},"then":{}}])"},
      {R"([{"id":7,"enabled":null,"name":null,"when":null,"then":null}])",
       R"([{"id":7,"name":"","enabled":true,"when":{},"then":{}}])"},
      {R"([{"then":{"hide":false,"category":"","addTags":[],"split":[]},"id":2,"enabled":false,)"
       R"("when":{"minCents":0,"accounts":[],"owners":[],"categories":[],"direction":null}}])",
       R"([{"id":2,"name":"","enabled":false,"when":{"minCents":0},"then":{"category":""}}])"},
      {R"([{"id":1,"name":" Café \"x\" ","extra":{"a":1},)"
       R"("when":{"categories":["Gas",""],"owners":["Sam"],"accounts":[9223372036854775807,-3],)"
       R"("maxCents":10,"minCents":5,"direction":"out","merchant":{"text":"Blue","zz":1}},)"
       R"("then":{"split":[{"side":null,"basisPoints":5000,"category":"A"},)"
       R"(["B",5000,"business"]],"side":"personal","hide":true,"addTags":["t"],)"
       R"("rename":"R","category":"C","more":[]}}])",
       R"([{"id":1,"name":" Café \"x\" ","enabled":true,)"
       R"("when":{"merchant":{"how":"contains","text":"Blue"},"direction":"out","minCents":5,)"
       R"("maxCents":10,"accounts":[9223372036854775807,-3],"owners":["Sam"],)"
       R"("categories":["Gas",""]},"then":{"category":"C","rename":"R","addTags":["t"],)"
       R"("hide":true,"side":"personal","split":[{"category":"A","basisPoints":5000},)"
       R"({"category":"B","basisPoints":5000,"side":"business"}]}}])"},
      {R"([[3,"n",false,{"merchant":{"how":"startsWith","text":"sq"}},{"hide":true}]])",
       R"([{"id":3,"name":"n","enabled":false,"when":{"merchant":{"how":"startsWith","text":"sq"}},)"
       R"("then":{"hide":true}}])"},
      {"[]", "[]"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(round_trip(text), want);
  }
}

// Numbers outside the signed 64-bit range must be refused, not wrapped: 9223372036854775808 is one
// more than the largest id, and 18446744073709551615 would turn into account -1. A duplicate key
// is an error even where the key is otherwise valid.
TEST(SmartRuleJson, ReadingFails) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"name":"x"}])", "missing field `id`"},
      {R"([{"id":1,"when":{"merchant":{"how":"exact"}}}])", "missing field `text`"},
      {R"([{"id":1,"then":{"split":[{"category":"A"}]}}])", "missing field `basisPoints`"},
      {R"([{"id":1,"then":{"split":[{"basisPoints":1}]}}])", "missing field `category`"},
      {R"([{"id":1,"when":{"merchant":{"how":"Contains","text":"a"}}}])",
       "unknown variant `Contains`, expected one of `contains`, `exact`, `startsWith`"},
      {R"([{"id":1,"when":{"merchant":{"how":"starts_with","text":"a"}}}])",
       "unknown variant `starts_with`"},
      {R"([{"id":1,"when":{"direction":"OUT"}}])", "unknown variant `OUT`, expected one of `in`"},
      {R"([{"id":1,"id":2}])", "duplicate field `id`"},
      {R"([{"id":1,"then":{"split":[{"category":"A","basisPoints":1,"category":"B"}]}}])",
       "duplicate field `category`"},
      {R"([{"id":9223372036854775808}])", "invalid type for field `id`: expected an integer"},
      {R"([{"id":1.5}])", "invalid type for field `id`: expected an integer"},
      {R"([{"id":1,"when":{"accounts":[1,"2"]}}])",
       "invalid type for field `accounts`: expected a sequence of integers"},
      {R"([{"id":1,"when":{"accounts":[18446744073709551615]}}])",
       "invalid type for field `accounts`: expected a sequence of integers"},
      {R"([{"id":1,"then":{"addTags":"work"}}])",
       "invalid type for field `addTags`: expected a sequence of strings"},
      {R"([{"id":1,"then":{"hide":"yes"}}])", "invalid type for field `hide`: expected a boolean"},
      {R"([{"id":1,"when":5}])", "invalid type: expected struct Conditions"},
      {R"([{"id":1,"then":"x"}])", "invalid type: expected struct Actions"},
      {R"([{"id":1,"when":{"merchant":"a"}}])", "invalid type: expected struct MerchantCondition"},
      {R"([{"id":1,"then":{"split":[5]}}])", "invalid type: expected struct Share"},
      {R"([{"id":1,"then":{"split":{}}}])",
       "invalid type for field `split`: expected a sequence of struct Share"},
      {R"([{"id":1}, "rule"])",
       "invalid type: expected struct SmartRule"},  // one bad rule fails all
      {R"({"id":1})", "invalid type: expected a sequence of rules"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const std::string got = round_trip(text);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(got.rfind("error: ", 0), 0u) << got;
    // A search, not equality, since some expected texts are just the beginning of the message,
    // such as the one for `OUT`, which stops after the first allowed variant.
    EXPECT_NE(got.find(want), std::string::npos) << got;
  }
}

SmartRule with_id(std::int64_t id) {
  SmartRule r;
  r.id = id;
  return r;
}

// The values sit at the edges where a round trip could lose something: a negative id, characters
// that need escaping, the smallest 64-bit account, and a zero amount and an empty category that
// must not come back as absent.
TEST(SmartRuleJson, WriteThenReadGivesAnEqualRule) {
  SmartRule r;
  r.id = -4;
  r.name = "\u00e9\n\t\"";
  r.enabled = false;
  r.when.merchant = MerchantCondition{TextMatch::Exact, " x "};
  r.when.direction = Direction::In;
  r.when.min_cents = 0;
  r.when.accounts = {INT64_MIN};
  r.then.category = "";
  // The side of a share is plain text to the reader, so "b" must survive although it names no
  // side.
  r.then.split = {{"A", 1, std::nullopt}, {"B", 2, "b"}};
  const std::vector<SmartRule> rules = {r, with_id(2)};
  const auto back = read_rules(write_rules(rules));
  // Stops here on failure, because the comparison below dereferences the result; the streamed
  // error is evaluated only when the check fails.
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, rules);
  EXPECT_EQ(fin_core::json::write(to_json(with_id(2))),
            R"({"id":2,"name":"","enabled":true,"when":{},"then":{}})");
}

}  // namespace
