/*
 * Checks how a scan's file name is made from a time stamp: clean_stamp drops characters such as
 * ":", "/", "." and non-ASCII letters and keeps at most 20, and scan_name sets the result between
 * "Scan" and a number.
 */
#include "fin_scanner/scan_names.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ScanNames, StampCleaning) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2026-03-01 14:05", "2026-03-01 1405"},
      {"!?/:.", ""},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      {"a:b:c:d:e:f:g:h:i:j:k:l:m:n:o:p:q:r:s:t:u:v", "abcdefghijklmnopqrst"},  // 20 kept
      {"Ünïcode ok", "ncode ok"},
      {"tab\there", "tabhere"},
      {"../../etc", "etc"},
  };
  for (const auto& [stamp, want] : cases) {
    SCOPED_TRACE(stamp);
    EXPECT_EQ(fin_scanner::clean_stamp(stamp), want);
  }
}

// Number 1 is not shown. A stamp with nothing left also loses its space, so "/" with 2 gives "Scan
// 2.pdf".
TEST(ScanNames, Numbering) {
  const std::tuple<std::string_view, std::size_t, std::string_view> cases[] = {
      {"2026-03-01 14:05", 1, "Scan 2026-03-01 1405.pdf"},
      {"X", 1, "Scan X.pdf"},
      {"X", 2, "Scan X 2.pdf"},
      {"X", 12, "Scan X 12.pdf"},
      {":::", 1, "Scan.pdf"},
      {"", 3, "Scan 3.pdf"},
      {"  spaced  out  ", 1, "Scan spaced  out.pdf"},
      {"/", 2, "Scan 2.pdf"},
  };
  for (const auto& [stamp, number, want] : cases) {
    SCOPED_TRACE(stamp);
    EXPECT_EQ(fin_scanner::scan_name(stamp, number), want);
  }
}

}  // namespace
