// Semantic versions: reading and the order of precedence.
#include "fin_service/semver.hpp"

#include <gtest/gtest.h>

namespace {

using fin_service::semver::parse;

// Checks neighbours only, so the list must stay in rising order and a new version goes in at its
// rank. beta.2 before beta.11 holds only if numeric parts compare by value; as text, "11" would
// come first.
TEST(Semver, PrecedenceFollowsTheSemanticVersioningExamples) {
  // Each is lower than the next.
  const char* ordered[] = {
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
      "1.0.0-rc.1",  "1.0.0",         "2.0.0",
      "2.1.0",       "2.1.1",         "10.0.0",
  };
  // Stopping at i + 1 keeps ordered[i + 1] inside the array on the last round.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    SCOPED_TRACE(std::string(ordered[i]) + " < " + ordered[i + 1]);
    const auto a = parse(ordered[i]);
    const auto b = parse(ordered[i + 1]);
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b);
    EXPECT_GT(*b, *a);
  }
}

// Build parts count only once the numbers and the pre-release part are equal, so 1.0.0+zzz stays
// below 1.0.1. Numeric parts compare by value (2 before 10) and rank below text (9 before a).
TEST(Semver, BuildMetadataOnlyBreaksATie) {
  const std::pair<const char*, const char*> lower_first[] = {
      {"1.0.0", "1.0.0+1"},   {"1.0.0+2", "1.0.0+10"},         {"1.0.0+9", "1.0.0+a"},
      {"1.0.0+zzz", "1.0.1"}, {"1.0.0-rc.1+build.9", "1.0.0"},
  };
  for (const auto& [a, b] : lower_first) {
    SCOPED_TRACE(std::string(a) + " < " + b);
    EXPECT_LT(*parse(a), *parse(b));
  }
  EXPECT_EQ(*parse("1.0.0+exp.sha.5114f85"), *parse("1.0.0+exp.sha.5114f85"));
}

TEST(Semver, ReadsOnlyWellFormedVersions) {
  // 18446744073709551615 is the largest unsigned 64-bit number. One more has to be refused, not
  // wrapped round to 0.
  const std::pair<const char*, bool> cases[] = {
      {"0.5.1", true},
      {"0.6.0-nightly.2", true},
      {"1.0.0-x-y-z.--", true},
      {"1.0.0+20130313144700", true},
      {"1.0.0-0.3.7", true},
      {"18446744073709551615.0.0", true},
      {"18446744073709551616.0.0", false},
      {"1.0", false},
      {"1.0.0.0", false},
      {"01.0.0", false},
      {"1.0.0-01", false},
      {"1.0.0-", false},
      {"1.0.0-a..b", false},
      {"1.0.0+", false},
      {"v1.0.0", false},
      {" 1.0.0", false},
      {"1.0.0-beta/../../x", false},
      {"", false},
  };
  for (const auto& [text, ok] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse(text).has_value(), ok);
  }
  // The pre-release and build parts are split at their dots and kept as text, even a numeric one
  // such as "1".
  const auto v = parse("1.2.3-rc.1+b.7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"b", "7"}));
}

}  // namespace
