#include "fin_core/compute.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace fin_core::compute {
namespace {

TEST(Pool, RunsVisitEveryIndexOnce) {
  Pool pool(4);
  // Counts either side of a whole number of runs, and runs longer than the count.
  for (const std::size_t count : {0u, 1u, 255u, 256u, 257u, 1000u}) {
    for (const std::size_t run : {1u, 256u, 4096u}) {
      const auto seen = std::make_unique<std::atomic<int>[]>(count + 1);
      pool.for_each_in_runs(count, run, [&](std::size_t i) { seen[i].fetch_add(1); });
      for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(seen[i].load(), 1) << "index " << i << " of " << count << " in runs of " << run;
      EXPECT_EQ(seen[count].load(), 0);
    }
  }
}

// Freeing on the pool's threads only helps when the buffer goes there too; an empty string
// assigned in its place would leave it.
TEST(Release, FreesTheBufferAndLeavesTheValueEmpty) {
  std::string text(100'000, 'x');
  std::vector<std::string> texts(3, text);
  release(text);
  release(texts);
  EXPECT_TRUE(text.empty());
  EXPECT_LT(text.capacity(), 100u);
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(texts.capacity(), 0u);
}

}  // namespace
}  // namespace fin_core::compute
