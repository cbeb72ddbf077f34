// A read-modify-write that holds the file's write lock from its start, against a second
// connection as the other process would hold one.
#include "fin_db/write_lock.hpp"

#include <sqlite3.h>

#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

using Body = tl::expected<void, DbError>;

class WriteLock : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    auto opened = Db::open_encrypted(dir / "marlow.db", kKey);
    ASSERT_TRUE(opened) << opened.error().text();
    other.emplace(std::move(*opened));
    // The other process gives up at once instead of waiting out the lock.
    sqlite3_busy_timeout(detail::DbAccess::conn(*other), 0);
  }
  // NOLINTNEXTLINE(readability-identifier-naming)
  std::optional<Db> other;
};

TEST_F(WriteLock, NoOtherWriterBetweenTheReadAndTheWrite) {
  ASSERT_TRUE(db->set_setting("n", "1"));
  bool other_wrote = true;
  auto done = write_lock::run(*db, [&]() -> Body {
    MARLOW_ASSIGN_OR_RETURN(auto n, db->get_setting("n"));
    other_wrote = static_cast<bool>(other->set_setting("n", "5"));
    return db->set_setting("n", std::to_string(std::stoi(*n) + 1));
  });
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_FALSE(other_wrote);
  EXPECT_EQ(other->get_setting("n").value(), "2");
  // Released at the end: the other connection writes again.
  EXPECT_TRUE(other->set_setting("n", "7"));

  // A transaction begun as usual holds nothing while it only reads, so the write slips in.
  auto deferred = db->in_transaction([&]() -> Body {
    MARLOW_ASSIGN_OR_RETURN(auto n, db->get_setting("n"));
    other_wrote = static_cast<bool>(other->set_setting("n", "9"));
    return {};
  });
  ASSERT_TRUE(deferred);
  EXPECT_TRUE(other_wrote);
}

TEST_F(WriteLock, AFailedBodyTakesEveryWriteBackAndNests) {
  auto failed = write_lock::run(*db, [&]() -> Body {
    if (auto r = db->set_setting("a", "1"); !r) return r;
    return tl::unexpected(DbError::invalid("stop"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "invalid: stop");
  EXPECT_EQ(db->get_setting("a").value(), std::nullopt);
  EXPECT_TRUE(other->set_setting("b", "1"));  // nothing held after the rollback

  auto nested = db->in_transaction(
      [&]() -> Body { return write_lock::run(*db, [&] { return db->set_setting("c", "3"); }); });
  ASSERT_TRUE(nested) << nested.error().text();
  EXPECT_EQ(db->get_setting("c").value(), "3");
}

}  // namespace
}  // namespace fin_db::testing
