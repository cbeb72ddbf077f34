// Translating between local ids and household ids.
#include <gtest/gtest.h>

#include "fin_db/gids.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

// Checks the translation between local row ids and household ids in both directions, and the
// lookup of rows that came from a partner. shown flattens a result's two layers, an error outside
// and an optional inside, into one text, so the translation tests can tell a refused table from a
// row that is not there. Table names are checked against a fixed set before they are used for
// translation.
template <class T>
std::string shown(const tl::expected<std::optional<T>, DbError>& r) {
  if (!r) return r.error().text();
  if (!*r) return "(absent)";
  // The branch is chosen at compile time because std::to_string does not accept a string, which is
  // what gid_of yields.
  if constexpr (std::is_same_v<T, std::string>) {
    return **r;
  } else {
    return std::to_string(**r);
  }
}

TEST(GidTables, OnlyTheFourTables) {
  // Names must match whole and in case, so "Account" and a name with SQL after it are refused.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"account", "account"},
      {"txn", "txn"},
      {"split", "split"},
      {"document", "document"},
      {"person", "invalid: person has no household ids"},
      {"Account", "invalid: Account has no household ids"},
      {"txn WHERE 1", "invalid: txn WHERE 1 has no household ids"},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    const auto r = gids::table(name);
    EXPECT_EQ(r ? std::string(*r) : r.error().text(), want);
  }
}

class GidsTest : public StoreTest {};

TEST_F(GidsTest, TranslatesBothWays) {
  const auto a = account();
  const auto l = line(a, {}, "abc");
  const auto gone = line(a, "k");
  sql(("DELETE FROM txn WHERE id = " + std::to_string(gone)).c_str());
  // The store makes up the account's gid itself, so the test reads it instead of spelling it out.
  const std::string account_gid = q("SELECT gid FROM account");

  EXPECT_EQ(shown(fin_db::gids::gid_of(*db, "txn", l)), "x:abc");
  EXPECT_EQ(shown(fin_db::gids::gid_of(*db, "account", a)), account_gid);
  EXPECT_EQ(shown(fin_db::gids::gid_of(*db, "txn", gone)), "(absent)");
  EXPECT_EQ(shown(fin_db::gids::gid_of(*db, "person", 1)), "invalid: person has no household ids");
  EXPECT_EQ(shown(fin_db::gids::id_of_gid(*db, "txn", "x:abc")), std::to_string(l));
  EXPECT_EQ(shown(fin_db::gids::id_of_gid(*db, "account", account_gid)), std::to_string(a));
  EXPECT_EQ(shown(fin_db::gids::id_of_gid(*db, "txn", "x:nobody")), "(absent)");
  EXPECT_EQ(shown(fin_db::gids::id_of_gid(*db, "setting", "x")),
            "invalid: setting has no household ids");

  // A line that exists but has no gid gives the same answer as a deleted one.
  sql("UPDATE txn SET gid = NULL");
  EXPECT_EQ(shown(fin_db::gids::gid_of(*db, "txn", l)), "(absent)");
}

TEST_F(GidsTest, PartnerOrigin) {
  sql("INSERT INTO sync_origin(tbl, gid) VALUES ('txn', 't:p'), ('setting', 'k')");
  const struct {
    const char* table;
    const char* gid;
    bool want;
  } cases[] = {{"txn", "t:p", true},
               {"account", "t:p", false},
               {"txn", "t:q", false},
               {"setting", "k", true}};
  // Table and gid must both match, so "t:p" under account is false. Unlike the translations, this
  // lookup accepts setting.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.gid);
    EXPECT_EQ(fin_db::gids::sync_from_partner(*db, c.table, c.gid).value(), c.want);
  }
}

}  // namespace
}  // namespace fin_db::testing
