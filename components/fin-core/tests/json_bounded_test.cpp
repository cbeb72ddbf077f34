// The bounded reader reads what the JSON reader reads, refuses what it refuses, wherever the
// text's pieces break, and keeps of each value only what its bounds allow.
#include "fin_core/json_bounded.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fin_core/zlib.hpp"

namespace {

using fin_core::json::BoundedReader;
using fin_core::json::Bounds;
using fin_core::json::Json;
using fin_core::json::Kept;
// Stands as the first bound, on the length of a text, in cases that test only the second bound, on
// the size of all that is kept.
constexpr std::size_t kAll = fin_core::json::kWhole;

// A text handed over a byte at a time: every token, escape and character broken across pieces.
class Bytewise final : public fin_core::TextSource {
 public:
  // Only the view is held, so the caller's string must outlive this source.
  explicit Bytewise(std::string_view text) : text_(text) {}
  std::string_view next() override {
    // An empty piece means the text has ended. The position no longer moves, so further calls give
    // empty again.
    if (at_ == text_.size()) return {};
    return text_.substr(at_++, 1);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Flattens a whole reading to one string, the written value or "refused", so it compares directly
// with what the JSON reader gives. The source is used up by the call, so every reading needs a new
// one.
std::string outcome(fin_core::TextSource& source, const Bounds& bounds = {},
                    BoundedReader::Repeats repeats = BoundedReader::Repeats::Refused) {
  BoundedReader in(source, repeats);
  // Comes before the value because the mark is no part of JSON; the text of a mark followed by [1]
  // depends on it.
  in.skip_byte_order_mark();
  auto v = in.value(bounds);
  if (!v) return "refused";
  // value() stops after one value, so in "[1] 2" only this check finds the stray 2.
  if (!in.at_end()) return "refused";
  return fin_core::json::write(*v);
}

TEST(BoundedReader, ReadsAndRefusesAsTheJsonReaderDoesInAnyPieces) {
  const std::string texts[] = {
      "0", "-0", "7", "-7", "123456789012345678", "18446744073709551615", "18446744073709551616",
      "-9223372036854775809", "1.5", "1e3", "-2E-2", "true", "false", "null", R"("")",
      R"("Caf\u00e9 \ud83d\ude00 a\"b\\c\/\b\f\n\r\t")", "\"Caf\xC3\xA9 \xF0\x9F\x98\x80\"",
      R"([1,{"a":[]},"]"])", R"({"b":1,"a":"}{"})", "[]", "{}", " \r\n\t[ 1 , 2 ] \n",
      "\xEF\xBB\xBF[1]",
      // refused
      "", "[", "[1,]", "[1 2]", "{\"a\"}", "{\"a\":1,}", "{\"a\":1,\"a\":2}", "01", "+1", "1.",
      ".5", "1e", "-", "nul", "nullx", "tru", "[1]]", "[1] 2", "\"a\x01\"", "\"\xC3\"",
      "\"\xC3\x28\"", "\"\xED\xA0\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xC0\xAF\"",
      "\"\xE0\x80\xAF\"", R"("\q")", R"("\u12")", R"("\udc00")", R"("\ud800x")",
      R"("\ud800\u0041")", "\"open", "1e999"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    // The expected outcome is computed by the JSON reader and not written by hand, so the two
    // readers are held to each other. A text added to the list needs no answer beside it.
    const auto want = fin_core::json::parse(text);
    const std::string expected = want ? fin_core::json::write(*want) : "refused";
    fin_core::WholeText whole(text);
    EXPECT_EQ(outcome(whole), expected);
    Bytewise bytes(text);
    EXPECT_EQ(outcome(bytes), expected);
  }
}

// A refusal says what it was about, wherever the text's pieces break: its syntax, a string that
// is no UTF-8, a name given twice, or a number no JSON value holds.
TEST(BoundedReader, SaysWhatARefusalWasAbout) {
  using Fault = BoundedReader::Fault;
  const std::pair<std::string, Fault> cases[] = {
      {"[1,]", Fault::Syntax},
      {"\"open", Fault::Syntax},
      {"\"a\x01\"", Fault::Syntax},
      {R"("\q")", Fault::Syntax},
      {R"("\u12")", Fault::Syntax},
      {"[nul]", Fault::Syntax},
      {"01", Fault::Syntax},
      {"[1.]", Fault::Syntax},
      {"\"\xC3\"", Fault::Utf8},
      {"\"\xC3\x28\"", Fault::Utf8},
      {"\"\xED\xA0\x80\"", Fault::Utf8},
      {"\"\xC0\xAF\"", Fault::Utf8},
      {"{\"\xFF\":1}", Fault::Utf8},
      {R"("\udc00")", Fault::Utf8},
      {R"("\ud800x")", Fault::Utf8},
      {R"("\ud800\u0041")", Fault::Utf8},
      {R"({"a":1,"a":2})", Fault::Repeat},
      {R"([{"b":[{"a":1,"a":2}]}])", Fault::Repeat},
      {"1e400", Fault::Number},
      {"[0,-1e999]", Fault::Number},
      {std::string(2000, '1'), Fault::Number},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    fin_core::WholeText whole(text);
    Bytewise bytes(text);
    for (fin_core::TextSource* source :
         {static_cast<fin_core::TextSource*>(&whole), static_cast<fin_core::TextSource*>(&bytes)}) {
      BoundedReader in(*source);
      const auto v = in.value();
      // The refusal may come from the value or from what follows it. at_end() runs only when a
      // value was read, and the fault is asked for after both.
      ASSERT_FALSE(v && in.at_end());
      EXPECT_EQ(static_cast<int>(in.fault()), static_cast<int>(want));
    }
  }
}

// The first bound counts bytes of a text: in "abc\xC3\xA9xyz" the accented letter takes bytes 4
// and 5, so a bound of 4 keeps "abc" and 5 keeps the letter as well. The second counts bytes of
// the written value, brackets, quotes and commas included: ["a","b"] takes 9 of 10, and "c" would
// make it 13. Reaching the bound exactly is allowed, as {"x":"1","y":"2"} does with 17. Once one
// entry is left out, later ones are too, even if short.
TEST(BoundedReader, KeepsWhatItsBoundsAllowAndChecksTheRest) {
  const struct {
    const char* text;
    Bounds bounds;
    const char* kept;
    std::size_t cut;
    bool dropped;
  } cases[] = {
      {R"("abcdefghij")", {4}, R"("abcd")", 1, false},
      {"\"abc\xC3\xA9xyz\"", {4}, R"("abc")", 1, false},  // never inside a character
      {R"("abc\u00e9xyz")", {5}, "\"abc\xC3\xA9\"", 1, false},
      {R"({"abcdef":1,"ab":2})", {2}, R"({"ab":2})", 1, false},  // of two kept alike, the later
      {R"({"ab":1,"ab":2})", {2}, "refused", 0, false},          // given twice whole
      {R"(["a","b","c","d"])", {kAll, 10}, R"(["a","b"])", 0, true},
      // An entry the bound runs out inside is left out whole.
      {R"(["a",["b","c"],"d"])", {kAll, 12}, R"(["a"])", 0, true},
      {R"([{"a":"xxxx","b":"yyyy"},{"a":"zzzz","b":"wwww"}])",
       {kAll, 40},
       R"([{"a":"xxxx","b":"yyyy"}])",
       0,
       true},
      {R"({"x":{"a":"xxxx"},"y":{"b":"yyyy","c":"zzzz"}})",
       {kAll, 30},
       R"({"x":{"a":"xxxx"}})",
       0,
       true},
      {R"({"x":"1","y":"2","z":"3"})", {kAll, 17}, R"({"x":"1","y":"2"})", 0, true},
      {R"(["abcdefgh"])", {kAll, 6}, "[]", 0, true},
      {R"("a long text")", {kAll, 2}, R"("a long text")", 0, false},  // the value itself
      // What is dropped is still checked.
      {R"(["a","b",{"c":1,}])", {kAll, 9}, "refused", 0, false},
      {R"(["a","b",[1,)", {kAll, 9}, "refused", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case runs on whole text and on single bytes, with new sources each time, since what is
    // kept must not depend on where pieces break.
    for (const bool bytewise : {false, true}) {
      fin_core::WholeText whole(c.text);
      Bytewise bytes(c.text);
      fin_core::TextSource& source = bytewise ? static_cast<fin_core::TextSource&>(bytes)
                                              : static_cast<fin_core::TextSource&>(whole);
      BoundedReader in(source);
      Kept kept;
      auto v = in.value(c.bounds, &kept);
      EXPECT_EQ(v ? fin_core::json::write(*v) : "refused", c.kept);
      // The counts are compared only for a value that was read; in refused cases the last two
      // columns are placeholders.
      if (!v) continue;
      EXPECT_EQ(kept.texts_cut, c.cut);
      EXPECT_EQ(kept.dropped, c.dropped);
    }
  }
  // The later of a repeated name stays where that is asked for.
  fin_core::WholeText repeated(R"({"a":1,"a":2})");
  // The same text is refused under the default of outcome(), so this shows that the choice made at
  // construction changes the result.
  EXPECT_EQ(outcome(repeated, {}, BoundedReader::Repeats::LastStays), R"({"a":2})");
}

TEST(BoundedReader, DepthIsKeptToItsBoundAndSkippedWithoutLimit) {
  // Kept: as deep as any program writes; past it, the entry is left out.
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += '[';
  for (int i = 0; i < 100; ++i) deep += ']';
  fin_core::WholeText text(deep);
  BoundedReader in(text);
  Kept kept;
  auto v = in.value({}, &kept);
  ASSERT_TRUE(v);
  EXPECT_TRUE(kept.dropped);
  std::size_t depth = 0;
  for (const Json* at = &*v; at->is_array(); at = &at->front()) {
    ++depth;
    // The innermost list kept is empty, and front() on an empty list is undefined, so the walk has
    // to stop before the loop steps on.
    if (at->empty()) break;
  }
  // Of the 100 levels written, exactly the bound remains: the list at that depth is still kept,
  // and its own entry is what was dropped.
  EXPECT_EQ(depth, fin_core::json::kMostDepth);
  // Skipped: a million levels, without recursion.
  std::string deeper = "[1,";
  deeper.append(1'000'000, '[');
  deeper.append(1'000'000, ']');
  deeper += "]";
  fin_core::WholeText far(deeper);
  BoundedReader skip(far);
  EXPECT_TRUE(skip.skip());
  // Being at the end shows that skip() matched every closing bracket and did not stop early inside
  // the value.
  EXPECT_TRUE(skip.at_end());
}

// The reader is driven by hand in the order of the text: open, ask for the next member, read its
// value, ask again. Each value has to be taken before the next name is asked for.
TEST(BoundedReader, ReadsObjectsAndListsAMemberAtATime) {
  fin_core::WholeText text(R"({"name":"Café","long":"abcdefghij","list":[1,"two",[3]]})");
  BoundedReader in(text);
  ASSERT_TRUE(in.open_object());
  std::string name;
  bool cut = false;
  // Dereferenced, the answer is true while a member follows and false at the closing brace. The
  // name is written into the caller's string, which is reused for every member.
  ASSERT_TRUE(*in.next_member(name));
  EXPECT_EQ(name, "name");
  EXPECT_EQ(*in.string(), "Café");
  // A bound on the name cuts "long" to "lo" and reports it through the flag; the member's value is
  // still there to be read.
  ASSERT_TRUE(*in.next_member(name, 2, &cut));
  EXPECT_EQ(name, "lo");
  EXPECT_TRUE(cut);
  EXPECT_EQ(*in.string(3, &cut), "abc");
  EXPECT_TRUE(cut);
  ASSERT_TRUE(*in.next_member(name));
  // The list is the value of the member just named. When next_entry() answers false the list is
  // closed, and the object goes on from there with next_member().
  ASSERT_TRUE(in.open_list());
  std::vector<std::string> entries;
  while (*in.next_entry()) entries.push_back(fin_core::json::write(*in.value()));
  EXPECT_EQ(entries, (std::vector<std::string>{"1", R"("two")", "[3]"}));
  EXPECT_FALSE(*in.next_member(name));
  EXPECT_TRUE(in.at_end());
}

// The text is about 1.6 million bytes, far more than the 64 that may be kept, so nearly all of it
// is unpacked, checked and dropped.
TEST(BoundedReader, ReadsAStreamAsItIsUnpacked) {
  std::string text = R"({"list":[)";
  for (int i = 0; i < 200'000; ++i) text += i == 0 ? R"("entry")" : R"(,"entry")";
  text += "]}";
  const std::string packed = fin_core::zlib::deflate(text, 1);
  // The room equals the length of the text, which is just enough for the state to end as Whole.
  fin_core::zlib::Inflater unpacked(packed, text.size());
  BoundedReader in(unpacked);
  Kept kept;
  auto v = in.value({kAll, 64}, &kept);
  ASSERT_TRUE(v);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(unpacked.state(), fin_core::zlib::Inflater::State::Whole);
  EXPECT_TRUE(kept.dropped);
  EXPECT_LE(fin_core::json::write(*v).size(), 64u);
  // Past its room, the stream ends the text short: the reader refuses it.
  fin_core::zlib::Inflater short_room(packed, text.size() - 1);
  BoundedReader refused(short_room);
  // With one byte less room at least the closing brace never arrives. The entries were being
  // dropped anyway, but the object is left unclosed, and that is enough to refuse the text.
  EXPECT_FALSE(refused.value({kAll, 64}));
  EXPECT_EQ(short_room.state(), fin_core::zlib::Inflater::State::TooLong);
}

}  // namespace
