#include "fin_sync/clock.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures.hpp"

namespace {

using fin_sync::clock::Clock;
using fin_sync::clock::Hlc;
using fin_sync::testing::stamp;

constexpr std::uint32_t kMaxN = 4294967295u;
constexpr std::uint64_t DAY = 86'400'000;

std::string show(const Hlc& h) {
  return std::to_string(h.ms) + "/" + std::to_string(h.n) + "/" + h.dev;
}

TEST(ClockTick, Sequences) {
  struct Case {
    const char* name;
    Hlc start;
    std::vector<std::uint64_t> nows;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"new clock at 0", {0, 0, "d"}, {0}, {"0/1/d"}},
      {"new clock later", {0, 0, "d"}, {5}, {"5/0/d"}},
      {"same millisecond twice, then back", {0, 0, "d"}, {9, 9, 3}, {"9/0/d", "9/1/d", "9/2/d"}},
      {"counter stops at its limit",
       {9, kMaxN, "d"},
       {9, 4, 10},
       {"9/4294967295/d", "9/4294967295/d", "10/0/d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clock clock(c.start);
    std::vector<std::string> got;
    for (const auto now : c.nows) got.push_back(show(clock.tick(now)));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(show(clock.last), c.want.back());
  }
}

TEST(HlcOrder, MillisecondsThenCounterThenDeviceBytes) {
  const std::pair<Hlc, Hlc> ascending[] = {
      {stamp(5, 0, "b"), stamp(5, 1, "a")},         {stamp(5, 1, "a"), stamp(5, 1, "ab")},
      {stamp(5, 1, "B"), stamp(5, 1, "a")},         {stamp(5, kMaxN, "f"), stamp(6, 0, "0")},
      {stamp(5, 1, "a\x7f"), stamp(5, 1, "a\x80")},  // bytes compare unsigned
  };
  for (const auto& [lo, hi] : ascending) {
    SCOPED_TRACE(show(lo) + " < " + show(hi));
    EXPECT_LT(lo, hi);
    EXPECT_GT(hi, lo);
    EXPECT_NE(lo, hi);
  }
  EXPECT_EQ(stamp(5, 1, "a"), stamp(5, 1, "a"));
}

// A partner whose clock runs two days ahead: its stamps are applied but do not move our clock,
// so a local edit of the field it wrote must still come out later than its stamp.
TEST(ClockTickAfter, LocalEditBeatsAStampBeyondTheHorizon) {
  const std::uint64_t now = 1'800'000'000'000;
  Clock clock(std::string("aa"));
  const Hlc partner = stamp(now + 2 * DAY, 3, "ff");
  clock.observe(partner, now);
  EXPECT_EQ(clock.last.ms, 0u);  // beyond the horizon: the clock stays

  const Hlc local = clock.tick_after(now, partner);
  EXPECT_GT(local, partner);
  EXPECT_EQ(show(local), show(stamp(now + 2 * DAY, 4, "aa")));
  EXPECT_EQ(show(clock.last), show(stamp(now, 0, "aa")));  // the clock itself only ticked

  // With nothing recorded, or a recorded stamp already behind, the tick is the stamp.
  EXPECT_EQ(show(clock.tick_after(now, std::nullopt)), show(stamp(now, 1, "aa")));
  EXPECT_EQ(show(clock.tick_after(now + 5, stamp(now, 9, "zz"))), show(stamp(now + 5, 0, "aa")));
  // A counter at its limit carries into the next millisecond.
  EXPECT_EQ(show(clock.tick_after(now, stamp(now + DAY * 3, kMaxN, "00"))),
            show(stamp(now + DAY * 3 + 1, 0, "aa")));
}

TEST(ClockObserve, MovesUpToPartnersWithinTheHorizonOnly) {
  const std::uint64_t now = 1000;
  struct Case {
    Hlc start;
    Hlc seen;
    std::string want;
  };
  const Case cases[] = {
      {stamp(10, 2, "aa"), stamp(10, 7, "bb"), "10/7/aa"},     // same ms: the larger counter
      {stamp(10, 9, "aa"), stamp(10, 7, "bb"), "10/9/aa"},     // never goes back
      {stamp(10, 9, "aa"), stamp(500, 1, "bb"), "500/1/aa"},   // later ms: taken whole
      {stamp(600, 0, "aa"), stamp(500, 1, "bb"), "600/0/aa"},  // earlier: nothing
      {stamp(10, 0, "aa"), stamp(now + DAY, 4, "bb"), "86401000/4/aa"},  // at the horizon: taken
      {stamp(10, 0, "aa"), stamp(now + DAY + 1, 4, "bb"), "10/0/aa"},    // beyond it: not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.seen));
    Clock clock(c.start);
    clock.observe(c.seen, now);
    EXPECT_EQ(show(clock.last), c.want);
  }
  EXPECT_EQ(fin_sync::clock::horizon(UINT64_MAX - 5), UINT64_MAX);
}

TEST(HlcJson, WritesCompactAndReadsStrictly) {
  EXPECT_EQ(fin_sync::clock::hlc_text(stamp(5, 1, "ab")), R"({"ms":5,"n":1,"dev":"ab"})");
  EXPECT_EQ(fin_sync::clock::clock_text(Clock(stamp(5, 1, "ab"))),
            R"({"last":{"ms":5,"n":1,"dev":"ab"}})");

  const std::pair<const char*, const char*> stamps[] = {
      {R"({"ms":5,"n":1,"dev":"ab"})", "5/1/ab"},
      {R"({"dev":"ab","extra":[1],"n":0,"ms":18446744073709551615})", "18446744073709551615/0/ab"},
      {R"({"ms":5,"n":4294967295,"dev":"ab"})", "5/4294967295/ab"},
      {R"({"ms":5,"dev":"ab"})", "none"},                 // no n
      {R"({"ms":5,"n":4294967296,"dev":"ab"})", "none"},  // n past 32 bits
      {R"({"ms":-1,"n":0,"dev":"ab"})", "none"},
      {R"({"ms":5.0,"n":0,"dev":"ab"})", "none"},
      {R"({"ms":5,"n":0,"dev":7})", "none"},
      {R"({"ms":5,"n":0,"n":1,"dev":"ab"})", "none"},  // a key twice
      {R"([5,0,"ab"])", "none"},
      {"", "none"},
      {"not json", "none"},
  };
  for (const auto& [text, want] : stamps) {
    SCOPED_TRACE(text);
    const auto got = fin_sync::clock::hlc_parse(std::string_view(text));
    EXPECT_EQ(got ? show(*got) : "none", want);
  }
  EXPECT_FALSE(fin_sync::clock::hlc_parse(std::nullopt));

  const auto clock = fin_sync::clock::parse_clock(R"({"last":{"ms":5,"n":1,"dev":"ab"},"x":1})");
  ASSERT_TRUE(clock);
  EXPECT_EQ(show(clock->last), "5/1/ab");
  EXPECT_EQ(fin_sync::clock::parse_clock(R"({"lost":{}})").error(), "missing field `last`");
}

}  // namespace
