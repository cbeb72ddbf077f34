// Deleting lines into Recently deleted, the release of netted partners, and the 30-day purge.
#include <gmock/gmock.h>

#include "books_fixture.hpp"
#include "fin_app/books/trash.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/trash.hpp"

namespace {

using namespace books_test;

// Deletes lines through the application, then checks the outcome in its Recently deleted list and
// in the database's own trash, history and netted flags. The base set-up runs first and fixes
// today at 2026-06-15, the day a deletion carries unless a test moves the clock. Ids rise in the
// order the lines are given, which decides the tie between two equally near partners.
class Trash : public Books {
 protected:
  void SetUp() override {
    Books::SetUp();
    main_ = account("Main");
  }
  void net(std::vector<std::int64_t> ids) {
    ASSERT_TRUE(fin_db::flags::set_netted(db(), ids, true));
  }
  std::set<std::int64_t> netted() {
    const auto ids = *fin_db::flags::netted_ids(db());
    return {ids.begin(), ids.end()};
  }
  std::int64_t main_ = 0;
};

TEST_F(Trash, DeletingAnEmptyListStillPurges) {
  const auto id = add({main_, "2026-05-01", -1000, "Cafe", std::nullopt});
  // The 30 days run from the deletion, not from the line's own day: 2026-05-01 is later than every
  // day this test visits, and the line is purged all the same.
  set_today("2026-03-01");
  const std::int64_t ids[] = {id};
  ASSERT_EQ(*fin_app::trash::delete_transactions(*app, ids), 1u);
  set_today("2026-03-31");
  EXPECT_EQ(fin_app::trash::recently_deleted(*app)->size(), 1u);
  // 2026-03-31 is day 30 after the deletion and the line is still listed; 2026-04-01 is day 31.
  set_today("2026-04-01");
  EXPECT_EQ(*fin_app::trash::delete_transactions(*app, {}), 0u);
  EXPECT_TRUE(fin_db::trash::trashed_txns(db())->empty());
  EXPECT_TRUE(fin_db::history::txn_history(db(), id)->empty());  // its history went with it
}

TEST_F(Trash, TheWholeListIsCheckedFirst) {
  const auto open = add({main_, "2026-05-01", -1000, "Cafe", std::nullopt});
  const auto locked = add({main_, "2026-04-01", -1000, "Deli", std::nullopt});
  close("2026-04");
  // The deletable line comes first, so checking and deleting one id at a time would already have
  // removed it when the closed month is met.
  const std::int64_t ids[] = {open, locked};
  EXPECT_EQ(error_of(fin_app::trash::delete_transactions(*app, ids)),
            "April 2026 is closed. Reopen it on the Close page to change it.");
  const std::int64_t missing[] = {open, 999};
  EXPECT_EQ(error_of(fin_app::trash::delete_transactions(*app, missing)),
            "not found: transaction 999");
  EXPECT_EQ(all_lines().size(), 2u);

  const std::int64_t one[] = {open};
  ASSERT_EQ(*fin_app::trash::delete_transactions(*app, one), 1u);
  auto listed = fin_app::trash::recently_deleted(*app);
  ASSERT_TRUE(listed) << listed.error().text();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().id, open);
  EXPECT_EQ(listed->front().deleted_at, "2026-06-15");
  EXPECT_EQ(listed->front().account, "Main");
}

TEST_F(Trash, DeletingOneLegReleasesTheNearestOther) {
  // Payees match whatever their letter case. The Zed Shop line shares the charge's day and still
  // stays netted, because its payee differs.
  const auto ids = add({{main_, "2026-05-10", -2500, "Acme Store", std::nullopt},
                        {main_, "2026-05-07", 2500, "ACME STORE", std::nullopt},
                        {main_, "2026-05-13", 2500, "Acme Store", std::nullopt},
                        {main_, "2026-05-30", 2500, "Acme Store", std::nullopt},
                        {main_, "2026-05-10", 2500, "Zed Shop", std::nullopt}});
  net(ids);
  const std::int64_t charge[] = {ids[0]};
  ASSERT_EQ(*fin_app::trash::delete_transactions(*app, charge), 1u);
  // Three days either side: the lower id is released.
  EXPECT_EQ(netted(), (std::set<std::int64_t>{ids[2], ids[3], ids[4]}));
}

TEST_F(Trash, TwoDeletedLegsNeverReleaseTheSamePartner) {
  // The credit of 2026-05-12 is the nearest to both charges, two days from the first and one from
  // the second. Only one charge can claim it, so the other takes the credit of 2026-05-20 and both
  // credits are released.
  const auto ids = add({{main_, "2026-05-10", -2500, "Acme Store", std::nullopt},
                        {main_, "2026-05-11", -2500, "Acme Store", std::nullopt},
                        {main_, "2026-05-12", 2500, "Acme Store", std::nullopt},
                        {main_, "2026-05-20", 2500, "Acme Store", std::nullopt},
                        {main_, "2026-05-14", -700, "Cafe", std::nullopt},
                        {main_, "2026-05-15", 700, "Cafe", std::nullopt},
                        {main_, "2026-05-16", 300, "Other", std::nullopt}});
  net(ids);
  const std::int64_t both[] = {ids[0], ids[1]};
  ASSERT_EQ(*fin_app::trash::delete_transactions(*app, both), 2u);
  EXPECT_EQ(netted(), (std::set<std::int64_t>{ids[4], ids[5], ids[6]}));

  // Both legs of a pair deleted together: nothing to release.
  const std::int64_t pair[] = {ids[4], ids[5]};
  ASSERT_EQ(*fin_app::trash::delete_transactions(*app, pair), 2u);
  EXPECT_EQ(netted(), (std::set<std::int64_t>{ids[6]}));
}

}  // namespace
