/*
 * Covers the text helpers and the JSON layer above them. The text half checks Unicode trimming,
 * lower case, decoding and cutting, and that bad bytes turn into U+FFFD or are refused, depending
 * on the call. The JSON half follows a text from parsing, through records and lists with named
 * fields, to written output, and compares error messages word for word, so a change of wording
 * breaks these tests.
 */
#include <gtest/gtest.h>

#include <map>

#include "fin_core/json.hpp"
#include "fin_core/text.hpp"

namespace text = fin_core::text;
namespace json = fin_core::json;

namespace {

// Lower case is not one character for one: U+0130 becomes an i and a combining dot, and a sigma
// ending a word takes its final form, so lengths may change and neighbours matter. The ascii_
// helpers touch A to Z only, which leaves an accented capital as it was and unequal to its small
// form.
TEST(Text, TrimAndLowerAreUnicode) {
  EXPECT_EQ(text::trim("\u00a0\u2003 Caf\u00e9 \t\u3000"), "Caf\u00e9");
  EXPECT_EQ(text::trim(" \n "), "");
  EXPECT_EQ(text::to_lower("CAF\u00c9 \u0130STANBUL"), "caf\u00e9 i\u0307stanbul");  // full mapping
  EXPECT_EQ(text::to_lower("\u039f\u0394\u039f\u03a3"), "\u03bf\u03b4\u03bf\u03c2");  // final sigma
  EXPECT_EQ(text::to_lower("ABC-12"), "abc-12");
  EXPECT_EQ(text::ascii_lower("\u00c9A"), "\u00c9a");
  EXPECT_TRUE(text::iequals_ascii("Checking", "CHECKING"));
  EXPECT_FALSE(text::iequals_ascii("\u00c9", "\u00e9"));
}

TEST(Text, InvalidUtf8ReadsAsReplacement) {
  // The literal is split because \xffb would be read as one hex escape, swallowing the b.
  EXPECT_EQ(text::decode("a\xff"
                         "b"),
            (std::u32string{U'a', U'\uFFFD', U'b'}));
  EXPECT_EQ(text::valid_utf8("x\xc3"), "x\uFFFD");
  EXPECT_EQ(text::to_lower("A\xfe"), "a\uFFFD");
  // Counts characters, not bytes: this text has 5 bytes and 3 characters.
  EXPECT_EQ(text::char_count("\u00e9t\u00e9"), 3u);
  EXPECT_EQ(text::encode(text::decode("\U0001F600 ok")), "\U0001F600 ok");
}

// Besides texts cut short, the strict form refuses bytes that would decode to a number but are not
// allowed to: longer spellings than needed, surrogates, and values past the last code point.
TEST(Text, ValidUtf8IsTheStrictForm) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"\u00e9\u20ac\U0001F600", true},
      {"\xc3", false},              // cut short
      {"\xc0\xaf", false},          // overlong
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"a\xff"
       "b",
       false},
  };
  for (const auto& [bytes, valid] : cases) {
    SCOPED_TRACE(std::string(bytes));
    EXPECT_EQ(text::is_valid_utf8(bytes), valid);
    // The repairing call returns its input unchanged exactly when the checking call accepts it,
    // which keeps the two in step.
    EXPECT_EQ(text::valid_utf8(bytes) == bytes, valid);
  }
}

// Every control becomes one space, so words stay apart, while direction marks vanish without a
// trace. Only the escape character itself goes from a terminal sequence; its "[31m" stays as plain
// letters. The override U+202E would otherwise show "gpj.exe" reversed, making the name look as if
// it ended in ".jpg".
TEST(Text, PlainTextLosesControlsAndDirectionMarks) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Caf\u00e9 Luna", "Caf\u00e9 Luna"},
      {"a\nb\x1b[31m.pdf", "a b [31m.pdf"},
      {"\t\x7f\u0085x", "   x"},
      {"evil\u202egpj.exe", "evilgpj.exe"},
      {"\u200e\u200f\u061c\u2066\u2067\u2068\u2069\u202a\u202b\u202c\u202dok", "ok"},
      {"bad\xff", "bad\uFFFD"},
  };
  for (const auto& [given, plain] : cases) {
    SCOPED_TRACE(std::string(given));
    EXPECT_EQ(text::plain_text(given), plain);
  }
}

TEST(Text, CharacterByCharacter) {
  const std::string_view s = "a\u00e9\xff\U0001F600";
  // next_char() moves this past the character it returns. A bad byte moves it by one and gives
  // U+FFFD, so the loop always gets to the end of the text.
  std::size_t pos = 0;
  std::u32string got;
  while (pos < s.size()) got.push_back(text::next_char(s, pos));
  EXPECT_EQ(got, (std::u32string{U'a', U'\u00e9', U'\uFFFD', U'\U0001F600'}));
  std::string out;
  for (char32_t c :
       {U'a', U'\u20ac', static_cast<char32_t>(0xD800), static_cast<char32_t>(0x110000)})
    text::append_utf8(out, c);
  EXPECT_EQ(out, "a\u20ac\uFFFD\uFFFD");  // a surrogate or a value past U+10FFFF is no character

  // Cut after whole characters only, never inside a multi-byte one.
  EXPECT_EQ(text::first_chars(s, 2), "a\u00e9");
  // A bad byte counts as one character and is kept as it is, not replaced: cutting does not
  // repair.
  EXPECT_EQ(text::first_chars(s, 3), "a\u00e9\xff");
  // Asking for more characters than there are gives the whole text.
  EXPECT_EQ(text::first_chars(s, 9), s);
  EXPECT_EQ(text::first_chars("\U0001F600", 0), "");
}

// The properties follow Unicode and not ASCII: an Arabic-Indic digit and the fraction one half are
// both numeric, so a numeric character need not be one of 0 to 9.
TEST(Text, Properties) {
  EXPECT_TRUE(text::is_white_space(U'\u2028'));
  EXPECT_FALSE(text::is_white_space(U'\u200b'));  // zero-width space is not white space
  EXPECT_TRUE(text::is_alphabetic(U'\u00df'));
  EXPECT_TRUE(text::is_numeric(U'\u0663'));
  EXPECT_TRUE(text::is_numeric(U'\u00bd'));
  EXPECT_FALSE(text::is_alphanumeric(U'$'));
}

// A record can be given as an object or as an array in the order of the listed fields. Unknown
// keys pass, but a surplus array element is refused, as it has no name to be ignored by. A key
// given twice is refused even inside an ignored value, as the repeated y within x shows. Numbers
// are not converted: "5" and 1.5 are no integers.
TEST(Json, StrictRecords) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"name":"A","cents":5})", "A 5"},
      {R"({"name":"A","cents":5,"extra":[1]})", "A 5"},  // unknown keys are ignored
      {R"(["A",5])", "A 5"},                             // field order
      {R"({"cents":5})", "missing field `name`"},
      {R"(["A"])", "missing field `cents`"},
      {R"({"name":"A","cents":5,"name":"B"})", "duplicate field `name`"},
      {R"({"x":{"y":1,"y":2},"name":"A","cents":1})", "duplicate field `y`"},
      {R"({"name":"A","cents":"5"})", "invalid type for field `cents`: expected an integer"},
      {R"({"name":"A","cents":1.5})", "invalid type for field `cents`: expected an integer"},
      {R"(["A",5,6])", "invalid length 3, expected 2 elements"},
      {R"("A 5")", "invalid type: expected struct Line"},  // neither object nor array
      {"5", "invalid type: expected struct Line"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    std::string got;
    auto v = json::parse(text);
    if (!v) {
      got = v.error();
    } else {
      auto r = json::Record::from(*v, {"name", "cents"}, "struct Line");
      if (!r) {
        got = r.error();
      } else {
        auto name = r->str("name");
        auto cents = r->i64("cents");
        // With both fields at fault, the name's error is the one reported.
        got = !name ? name.error() : !cents ? cents.error() : *name + " " + std::to_string(*cents);
      }
    }
    EXPECT_EQ(got, want);
  }
}

TEST(Json, ListsReadWholeOrNotAtAll) {
  // Reads one item, and its error becomes the error of the whole list. Items may differ in form:
  // {"cents":1} and [2] stand side by side in the first case.
  const auto read_cents = [](const json::Json& item) -> tl::expected<std::int64_t, std::string> {
    auto r = json::Record::from(item, {"cents"}, "struct Cents");
    if (!r) return tl::unexpected(r.error());
    return r->i64("cents");
  };
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"([{"cents":1},[2]])", "1 2 "},
      {"[]", ""},
      {R"({"cents":1})", "invalid type: expected a sequence of amounts"},
      {R"([{"cents":1},"x"])", "invalid type: expected struct Cents"},
      {R"([{"cents":1},{"cents":2,"cents":3}])", "duplicate field `cents`"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto list = json::read_list<std::int64_t>(text, read_cents, "a sequence of amounts");
    std::string got;
    if (list) {
      for (const auto c : *list) got += std::to_string(c) + " ";
      // The expected text is fixed at 1,2 for any list that is not empty, so another readable case
      // with other amounts needs this line changed too.
      EXPECT_EQ(json::write_list(*list, [](std::int64_t c) { return json::OrderedJson(c); }),
                "[" + std::string(text == "[]" ? "" : "1,2") + "]");
    } else {
      got = list.error();
    }
    EXPECT_EQ(got, want);
  }
  EXPECT_FALSE(json::read_list<std::int64_t>("[1,", read_cents, "a sequence").has_value());
}

// Repeats are noted under the top-level key they lie in, the first one each, and never refused.
TEST(Json, RepeatsNotedByTheirTopLevelKey) {
  // Each entry reads as top-level key, colon, repeated name. In the third case x is noted for a
  // and y is not, since a key keeps its first repeat only; for the same reason the last case notes
  // a itself and not the b inside its second value.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"a":1,"b":2})", ""},
      {R"({"a":1,"a":2,"b":3})", "a:a"},
      {R"({"a":{"x":1,"x":2,"y":1,"y":2},"b":[{"z":1,"z":2}]})", "a:x b:z"},
      {R"({"a":{"b":{"c":1,"c":2}}})", "a:c"},
      {R"([{"k":1,"k":2}])", ""},  // no top-level object: no key to note it under
      {R"({"a":1,"a":{"b":1,"b":2}})", "a:a"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    // The map is sorted, so the notes come out in the order of the keys, not of the text.
    std::map<std::string, std::string, std::less<>> repeats;
    ASSERT_TRUE(json::parse_noting_repeats(text, repeats));
    std::string got;
    for (const auto& [key, name] : repeats) got += (got.empty() ? "" : " ") + key + ":" + name;
    EXPECT_EQ(got, want);
  }
  std::map<std::string, std::string, std::less<>> repeats;
  // Repeats are let through here, but broken syntax is still refused.
  EXPECT_FALSE(json::parse_noting_repeats("{\"a\":", repeats));
}

// The message names the kind of value found and, for booleans, numbers and strings, the value
// itself. An integer past the signed range is still printed in full, and quotes inside a string
// are escaped again.
TEST(Json, WhatWasFoundInstead) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"null", "invalid type: null, expected a string"},
      {"true", "invalid type: boolean `true`, expected a string"},
      {"-5", "invalid type: integer `-5`, expected a string"},
      {"18446744073709551615", "invalid type: integer `18446744073709551615`, expected a string"},
      {"1.5", "invalid type: floating point `1.5`, expected a string"},
      {R"("a\"b")", R"(invalid type: string "a\"b", expected a string)"},
      {"[1]", "invalid type: sequence, expected a string"},
      {"{}", "invalid type: map, expected a string"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    // The parse is dereferenced unchecked, so every text in the table has to be valid JSON.
    EXPECT_EQ(json::invalid_type(*json::parse(text), "a string"), want);
  }
}

// Lines and columns count from 1. In the first case the second line starts with two spaces, so
// "year" fills columns 3 to 8 and its closing quote gives column 8.
TEST(Json, PlacesOfRepeatsAndValues) {
  // A repeated key is placed where its second appearance ends; syntax errors keep the reader's.
  const std::pair<std::string_view, std::string_view> repeats[] = {
      {"{\"year\": 2026,\n  \"year\": 2027}", "duplicate field `year` at line 2 column 8"},
      {R"([{"a":1},{"b":{"c":1,"c":2}}])", "duplicate field `c` at line 1 column 24"},
      {R"({"a":[1,{"a":2}],"b":1})", "ok"},  // the same key in two objects is no repeat
      {"{\"a\":",
       "parse error at line 1, column 6: syntax error while parsing value - unexpected "
       "end of input; expected '[', '{', or a literal"},
  };
  for (const auto& [text, want] : repeats) {
    SCOPED_TRACE(text);
    const auto got = json::parse_located(text);
    EXPECT_EQ(got ? std::string("ok") : got.error(), want);
  }

  const std::string_view text = "{\"a\": [10, {\"b\": true},\n \"x\"],\n\"n\": 12}";
  const std::pair<json::Path, std::string_view> values[] = {
      {{}, "m at line 3 column 8"},  // the whole text
      {{std::string("a")}, "m at line 2 column 5"},
      {{std::string("a"), std::size_t{0}}, "m at line 1 column 9"},  // a number ends before ","
      {{std::string("a"), std::size_t{1}, std::string("b")}, "m at line 1 column 21"},
      {{std::string("a"), std::size_t{2}}, "m at line 2 column 4"},
      {{std::string("n")}, "m at line 3 column 7"},
      {{std::string("missing")}, "m at line 3 column 8"},  // nothing there: the text's end
  };
  for (const auto& [path, want] : values) {
    SCOPED_TRACE(want);
    EXPECT_EQ(json::located(text, path, "m"), want);
  }
  EXPECT_EQ(json::located("5", {}, "m"), "m at line 1 column 1");  // a number ending the text
}

// A null field and an absent one both read as empty, but a value of the wrong type is an error, so
// asking for a number where true stands fails and does not give an empty answer.
TEST(Json, OptionalFieldsAndWriter) {
  auto r = json::Record::from(*json::parse(R"({"a":null,"b":true})"), {"a", "b", "c"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->opt_str("a").value(), std::nullopt);
  EXPECT_EQ(r->opt_str("c").value(), std::nullopt);
  EXPECT_EQ(r->opt_bool("b").value(), true);
  EXPECT_FALSE(r->opt_i64("b"));
  EXPECT_FALSE(json::parse("{\"a\":").has_value());

  json::OrderedJson out;
  out["zeta"] = 1;
  out["alpha"] = "bad\xff";
  // Keys are written in the order they were added, zeta before alpha, and a bad byte is replaced
  // while writing instead of making the write fail.
  EXPECT_EQ(json::write(out), "{\"zeta\":1,\"alpha\":\"bad\uFFFD\"}");
}

// Appending writes what the writer writes, for every kind of value.
TEST(Json, AppendWritesAsTheWriter) {
  // The lowest signed value is spelled as a subtraction because 9223372036854775808 does not fit
  // the signed type before the minus is applied. The strings cover what needs escaping, what is
  // copied through, and a byte that has to be replaced.
  const json::Json values[] = {nullptr,
                               true,
                               false,
                               0,
                               -9223372036854775807 - 1,
                               18446744073709551615u,
                               1.0,
                               -2.5e-7,
                               "",
                               "plain",
                               "quote\" back\\ tab\t \x01",
                               "Caf\xc3\xa9 bad\xff",
                               json::Json::array({1, "a", nullptr}),
                               json::Json::object({{"b", 1}, {"a", {{"c", false}}}})};
  for (const auto& v : values) {
    // Starting with a character already there shows that append() adds to the string and leaves
    // its contents in place.
    std::string out = "x";
    json::append(out, v);
    EXPECT_EQ(out, "x" + json::write(v));
  }
}

}  // namespace
