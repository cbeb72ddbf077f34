/*
 * Pins down the JSON layer that the other formats rest on: comparison that respects number kinds,
 * parsing that refuses repeated keys, and writing with one fixed byte form. The parsed helper
 * feeds the comparison and writing tests, while the parse tests call the parser directly to see
 * its errors.
 */
#include "fin_sync/json.hpp"

#include <gtest/gtest.h>

namespace {

using fin_sync::json::Json;

// For valid text only: the result is dereferenced without a check.
Json parsed(const char* text) {
  return *fin_sync::json::parse(text);
}

TEST(JsonSame, ComparesByKind) {
  struct Case {
    Json a;
    Json b;
    bool same;
  };
  // Kind counts before value: 1 and 1.0 differ at any depth, while 1.5 and 1.50 are the same
  // floating number. The pair of -1 and 18446744073709551615 catches a comparison by plain cast,
  // since -1 converted to unsigned 64 bits is exactly that number.
  const Case cases[] = {
      {parsed("1"), parsed("1.0"), false},
      {parsed("1"), Json(1), true},  // unsigned and signed integers of one value
      {parsed("-1"), Json(-1), true},
      {parsed("-1"), Json(18446744073709551615u), false},
      {parsed("1.5"), parsed("1.50"), true},
      {parsed(R"({"a":[1,{"b":2}]})"), parsed(R"({"a":[1,{"b":2.0}]})"), false},
      {parsed(R"({"a":1,"b":2})"), parsed(R"({"b":2,"a":1})"), true},
      {parsed(R"({"a":1})"), parsed(R"({"a":1,"b":null})"), false},
      {parsed("[1,2]"), parsed("[2,1]"), false},
      {parsed("null"), parsed("false"), false},
      {parsed(R"("1")"), parsed("1"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.dump() + " vs " + c.b.dump());
    EXPECT_EQ(fin_sync::json::same(c.a, c.b), c.same);
    // Repeated with the sides swapped, because the answer must not depend on the order.
    EXPECT_EQ(fin_sync::json::same(c.b, c.a), c.same);
  }
}

TEST(JsonParse, RefusesRepeatedKeysAtAnyDepthAndTrailingText) {
  // Column 9 is the stray x: the object takes seven characters and the space is the eighth.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"a":1,"a":1})", "duplicate field `a`"},
      {R"([{"x":{"b":1,"c":2,"b":3}}])", "duplicate field `b`"},
      {R"({"a":1} x)",
       "parse error at line 1, column 9: syntax error while parsing value - invalid literal; last "
       "read: '1} x'; "
       "expected end of input"},
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; expected "
       "'[', '{', or a literal"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    const auto got = fin_sync::json::parse(text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), error);
  }
  // Siblings may share keys; numbers keep their kind.
  const auto ok = fin_sync::json::parse(R"([{"a":1},{"a":1.0,"b":{"a":-2}}])");
  ASSERT_TRUE(ok);
  EXPECT_EQ(fin_sync::json::write(*ok), R"([{"a":1},{"a":1.0,"b":{"a":-2}}])");
}

TEST(JsonWrite, CompactKeysInByteOrderAndValidText) {
  // Bytes decide the order, so "B" (0x42) comes before "a" (0x61), and the accented letter comes
  // last because its UTF-8 form starts with 0xC3. Nested objects are sorted too.
  const Json value = parsed(R"({"b":1,"B":2,"\u00e9":3,"a":{"z":[],"y":{}}})");
  EXPECT_EQ(fin_sync::json::write(value),
            "{\"B\":2,\"a\":{\"y\":{},\"z\":[]},\"b\":1,\"\xc3\xa9\":3}");
  std::string out;
  fin_sync::json::append_string(out, "plain");
  // Text is appended, so the first string stays in out. The lone 0xFF is not valid UTF-8 and
  // becomes the replacement character, three bytes in the output.
  fin_sync::json::append_string(out, "q\"\\\n\x01\xff");
  EXPECT_EQ(out, "\"plain\"\"q\\\"\\\\\\n\\u0001\xef\xbf\xbd\"");
}

}  // namespace
