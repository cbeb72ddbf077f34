// The log of written lines: what it tells a caller on the writer, inside a transaction that wrote
// or only read, and on a reader beside another connection's commits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fin_db/line_changes.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

class LineChangesTest : public StoreTest {
 protected:
  // "everything", "in transaction" or the ids, and the mark to ask with next.
  static std::string told(const Db& of, std::uint64_t& mark) {
    auto changes = line_changes::since(of, mark);
    if (!changes) return changes.error().text();
    mark = changes->mark;
    if (changes->everything) return "everything";
    if (changes->in_transaction) return "in transaction";
    std::string ids;
    for (const auto id : changes->ids) ids += (ids.empty() ? "" : " ") + std::to_string(id);
    return ids.empty() ? "none" : ids;
  }
};

TEST_F(LineChangesTest, KeepsToCommittedReadsOnTheWriterAndOnAReader) {
  const auto a = account();
  std::uint64_t mark = 0;
  EXPECT_EQ(told(*db, mark), "everything");
  const auto first = line(a, "k1");
  EXPECT_EQ(told(*db, mark), std::to_string(first));
  EXPECT_EQ(told(*db, mark), "none");

  // A transaction that only read so far reads what is committed; one that wrote may roll back.
  std::uint64_t asked = mark;
  ASSERT_TRUE(db->in_transaction([&]() -> tl::expected<void, DbError> {
    EXPECT_TRUE(db->get_setting("absent"));
    EXPECT_EQ(told(*db, mark), "none");
    line(a, "k2");
    asked = mark;
    EXPECT_EQ(told(*db, mark), "in transaction");
    EXPECT_EQ(mark, asked);
    return {};
  }));

  auto reader = db->reader_opener().open();
  ASSERT_TRUE(reader) << reader.error().text();
  std::uint64_t seen = 0;
  const auto read = [&] {
    std::string out;
    EXPECT_TRUE(reader->in_transaction([&]() -> tl::expected<void, DbError> {
      out = told(*reader, seen);
      return {};
    }));
    return out;
  };
  EXPECT_EQ(read(), "everything");
  EXPECT_EQ(read(), "none");
  line(a, "k3");  // the writer's commit
  EXPECT_EQ(read(), "everything");
  EXPECT_EQ(read(), "none");
}

}  // namespace
}  // namespace fin_db::testing
