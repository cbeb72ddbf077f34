// Bounded inflate: a text takes room of just its size, and a stream past its limit is refused.
#include "fin_core/zlib.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using fin_core::zlib::deflate;
using fin_core::zlib::inflate_at_most;

TEST(Inflate, UnpacksIntoRoomOfItsSizeAndRefusesWhatItCannotOrMayNot) {
  // Packs a thousandfold: grown as it came, the text would take room to the next doubling.
  std::string text(3'000'000, 'x');
  text += "end";
  const std::string packed = deflate(text, 1);
  const struct {
    const char* what;
    std::string stream;
    std::size_t limit;
    bool whole, too_long;
  } cases[] = {
      {"at its limit", packed, text.size(), true, false},
      {"one past its limit", packed, text.size() - 1, false, true},
      {"cut short", packed.substr(0, packed.size() - 4), text.size(), false, false},
      {"not a stream", "garbage", text.size(), false, false},
      {"empty", deflate("", 1), 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool too_long = !c.too_long;
    const auto out = inflate_at_most(c.stream, c.limit, &too_long);
    EXPECT_EQ(out.has_value(), c.whole);
    EXPECT_EQ(too_long, c.too_long);
    if (out && !out->empty()) {
      EXPECT_EQ(*out, text);
      EXPECT_EQ(out->capacity(), out->size());
    }
  }
}

}  // namespace
