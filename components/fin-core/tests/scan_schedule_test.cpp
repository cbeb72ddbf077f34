#include "fin_core/scan_schedule.hpp"

#include <gtest/gtest.h>

namespace {

using fin_core::scan_schedule::Work;
using fin_core::scan_schedule::work_for;
using namespace std::chrono_literals;

TEST(ScanSchedule, WhichStepsRunOnAPass) {
  const Work inbox{true, false, false, false};
  const Work watched{true, true, false, false};
  const Work tenth{true, true, true, false};
  const Work tenth_with_banks{true, true, true, true};
  const std::chrono::steady_clock::duration day = 86'400s;
  struct Case {
    std::uint64_t finished;
    std::chrono::steady_clock::duration since_bank_sync;
    Work want;
  };
  const Case cases[] = {
      {0, 30s, inbox},    // the first pass, 30 s in
      {1, 60s, watched},  // the second scans the watched folders
      {2, 90s, inbox},
      {8, 270s, inbox},
      {9, 300s, tenth},            // the tenth adds the receipts
      {9, day, tenth_with_banks},  // a day after the start
      {19, day - 1ns, tenth},      // not quite a day
      {18, 2 * day, inbox},        // only tenth passes sync
      {2879, day + 30s, tenth_with_banks},
      {10, day, inbox},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finished);
    EXPECT_EQ(work_for(c.finished, c.since_bank_sync), c.want);
  }
}

}  // namespace
