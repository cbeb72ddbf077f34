// The must-use result and its two macros: a failure passes up, converted to the caller's error
// type, and a value comes through.
#include "fin_core/result.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

struct Narrow {
  std::string text;
};
struct Wide {
  Wide(const Narrow& n) : text("wide: " + n.text) {}  // NOLINT(google-explicit-constructor)
  std::string text;
};

fin_core::Result<int, Narrow> half(int n) {
  if (n % 2 != 0) return tl::unexpected(Narrow{"odd " + std::to_string(n)});
  return n / 2;
}

fin_core::Result<int, Wide> quarter(int n) {
  MARLOW_ASSIGN_OR_RETURN(const int h, half(n));
  int q = 0;
  MARLOW_ASSIGN_OR_RETURN(q, half(h));
  return q;
}

fin_core::Result<void, Wide> even(int n) {
  MARLOW_TRY(half(n));
  return {};
}

TEST(Result, FailuresPassUpConvertedAndValuesComeThrough) {
  const std::pair<int, std::string> cases[] = {
      {8, "2"}, {-4, "-1"}, {6, "wide: odd 3"}, {7, "wide: odd 7"}};
  for (const auto& [n, want] : cases) {
    SCOPED_TRACE(n);
    const auto q = quarter(n);
    EXPECT_EQ(q ? std::to_string(*q) : q.error().text, want);
  }
  EXPECT_TRUE(even(4));
  EXPECT_EQ(even(5).error().text, "wide: odd 5");
}

}  // namespace
