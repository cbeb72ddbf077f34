/*
 * Checks the decisions behind compaction on plain values, with no folder or file on disk. The
 * first suite covers how a count is read, which number the next file gets and how far files may be
 * removed. The second turns a cursor, the listed numbers and a snapshot's number into a read plan,
 * compared as one line of text. The last turns stored records back into operations.
 */
#include "fin_sync/compact.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace {

namespace compact = fin_sync::compact;

// A count may carry one leading plus and leading zeros, up to the largest 64-bit number. One past
// that gives nothing instead of wrapping round to 0.
TEST(CompactNumbers, CountsFileNumbersAndTheRemovalBound) {
  const std::pair<const char*, std::optional<std::uint64_t>> counts[] = {
      {"7", 7},
      {"+7", 7},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {" 7", std::nullopt},
      {"7x", std::nullopt},
      {"++7", std::nullopt},
  };
  for (const auto& [text, want] : counts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(compact::parse_count(text), want);
  }

  struct Next {
    std::optional<const char*> stored;
    std::vector<std::uint64_t> listed;
    std::uint64_t want;
  };
  // The next number is one past the largest of the stored and the listed ones, so a stored count
  // that lags behind cannot reuse a listed number: "7" with 3 and 9 gives 10. An unreadable count
  // adds nothing, so "junk" with 4 gives 5.
  const Next nexts[] = {
      {std::nullopt, {}, 1}, {"7", {}, 8},     {"7", {3, 9}, 10},
      {"7", {3, 5}, 8},      {"junk", {4}, 5}, {"junk", {}, 1},
  };
  for (const auto& c : nexts) {
    SCOPED_TRACE(c.want);
    const auto stored = c.stored ? std::optional<std::string_view>(*c.stored) : std::nullopt;
    EXPECT_EQ(compact::next_file_number(stored, c.listed), c.want);
  }

  struct Bound {
    const char* name;
    std::vector<std::optional<std::string>> read_by;
    std::uint64_t want;
  };
  // The slowest partner sets the bound, capped at 51. A partner with no report or an empty one
  // counts as 0, which holds every file back.
  const Bound bounds[] = {
      {"no partners: everything", {}, 51},      {"one partner at 40", {"40"}, 40},
      {"the slowest of two", {"40", "30"}, 30}, {"never reported", {"40", std::nullopt}, 0},
      {"empty, after a removal", {""}, 0},      {"ahead of the last file", {"90"}, 51},
  };
  for (const auto& c : bounds) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compact::removal_bound(51, c.read_by), c.want);
  }
}

std::string show(const compact::ReadPlan& plan) {
  std::string out = plan.snapshot ? "snap " + std::to_string(*plan.snapshot) + ";" : "";
  for (const auto f : plan.files) out += " " + std::to_string(f);
  if (plan.missing) out += " wait " + std::to_string(*plan.missing);
  return out;
}

// Cloud services deliver files late and out of order: a partner reads only files that follow
// its cursor without a gap, and crosses a gap only through a snapshot.
TEST(CompactReadPlan, NeverSkipsAFileForGood) {
  struct Case {
    const char* name;
    std::uint64_t cursor;
    std::vector<std::uint64_t> listed;
    std::optional<std::uint64_t> snapshot;
    const char* want;
  };
  // With cursor 5, files 7 to 10 and snapshot 8, file 6 is missing, so the plan takes the
  // snapshot, drops 7 and 8 as covered and goes on with 9 and 10.
  const Case cases[] = {
      {"next files in order", 5, {4, 5, 6, 7}, std::nullopt, " 6 7"},
      {"snapshot not needed", 5, {6, 7}, 8, " 6 7"},
      {"gap crossed by a snapshot", 5, {9, 10}, 8, "snap 8; 9 10"},
      {"snapshot covering listed files", 5, {7, 8, 9, 10}, 8, "snap 8; 9 10"},
      {"gap without a snapshot waits", 5, {9, 10}, std::nullopt, " wait 6"},
      {"an old snapshot does not cross", 5, {9, 10}, 5, " wait 6"},
      {"a gap later on waits there", 5, {6, 7, 9}, std::nullopt, " 6 7 wait 8"},
      {"a gap after the snapshot waits", 5, {10}, 8, "snap 8; wait 9"},
      {"only a newer snapshot", 5, {}, 12, "snap 12;"},
      {"nothing new", 5, {3, 5}, 5, ""},
      {"from the start", 0, {1, 2}, std::nullopt, " 1 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(compact::read_plan(c.cursor, c.listed, c.snapshot)), c.want);
  }
}

struct Field {
  std::string table, gid, field, at;
  fin_sync::json::Json value;
};
struct Tomb {
  std::string table, gid, at;
};

TEST(CompactSnapshot, RecordsWithReadableStampsBecomeOperations) {
  const std::string at = fin_sync::clock::hlc_text(fin_sync::testing::stamp(5, 1, "bb"));
  // The damaged stamp and the empty one cost only their own records: four go in, two come out,
  // fields before removals.
  const auto ops =
      compact::snapshot_ops(std::vector<Field>{{"account", "a:1", "name", at, "Checking"},
                                               {"txn", "x:1", "cents", "{damaged", 12}},
                            std::vector<Tomb>{{"txn", "x:2", at}, {"txn", "x:3", ""}});
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0], fin_sync::op::Op::set("account", "a:1", "name", "Checking",
                                          fin_sync::testing::stamp(5, 1, "bb")));
  EXPECT_EQ(ops[1],
            fin_sync::op::Op::delete_row("txn", "x:2", fin_sync::testing::stamp(5, 1, "bb")));
}

}  // namespace
