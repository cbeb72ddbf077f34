// A statement handed to the store in parts: the same lines, keys, ids, categories and spans as
// the whole statement in one go, whatever the parts' size, and nothing left by a failing part.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fin_db/import.hpp"
#include "fin_db/manual.hpp"
#include "lines_fixture.hpp"

namespace fin_db::testing {
namespace {

using ledger::Imported;
using ledger::NewTxn;

// The rows in parts of `size`, in file order, each time they are asked for.
imports::Rows in_parts(const std::vector<NewTxn>& rows, std::size_t size) {
  return [&rows, size](const imports::Part& take, bool) -> tl::expected<void, DbError> {
    const std::span<const NewTxn> all(rows);
    for (std::size_t at = 0; at < all.size(); at += size)
      MARLOW_TRY(take(all.subspan(at, std::min(size, all.size() - at))));
    return {};
  };
}

class ImportPartsTest : public LinesTest {
 protected:
  // Everything an import writes. Lines go in by day within a part where the line indexes stay,
  // so the history's own order may differ from part to part, not what it says of each line.
  std::string books() {
    return q("SELECT id, account_id, day, cents, payee, memo, category_id, dedupe_key, gid, "
             "week_key FROM txn ORDER BY id") +
           "\n--\n" +
           q("SELECT txn_id, field, before, after FROM txn_history ORDER BY txn_id, id") +
           "\n--\n" + q("SELECT account_id, first_day, last_day FROM import_span ORDER BY rowid") +
           "\n--\n" + q("SELECT id, name FROM category ORDER BY id");
  }
};

TEST_F(ImportPartsTest, PartsStoreWhatTheWholeStatementWould) {
  const auto a = account();
  const std::string sa = std::to_string(a);
  // Stored before: the first two of the four COFFEE lines, a DELI line the statement repeats a
  // day off and on its day, a hand-entered line, and a trashed key.
  ASSERT_EQ(imports::import_batch(
                *db, std::vector<NewTxn>{row(a, "2026-03-05", -1250), row(a, "2026-03-05", -1250)})
                .value(),
            (Imported{2, 0}));
  put(Line(a).day("2026-03-05").cents(-1500).payee("DELI"));
  ASSERT_TRUE(fin_db::manual::add_manual_txn(*db, row(a, "2026-03-08", -4200, "lunch")));
  const std::string trashed =
      "INSERT INTO txn_trash(deleted_at, row_json, dedupe_key) VALUES "
      "('2026-03-01', '{}', '" +
      sa + "|2026-03-09|-7|GONE|#0')";
  ASSERT_EQ(exec(raw(), trashed.c_str()), "");

  std::vector<NewTxn> file = {
      row(a, "2026-03-05", -1250),          row(a, "2026-03-06", -1500, "DELI"),
      row(a, "2026-03-05", -1250),          row(a, "2026-03-09", -7, "GONE"),
      row(a, "2026-03-07", -4200, "LUNCH"), row(a, "2026-03-05", -1250),
      row(a, "2026-03-05", -1500, "DELI"),  row(a, "2026-03-03", -90, "BOOKS"),
      row(a, "2026-03-05", -1250),          row(a, "2026-03-04", -90, "BOOKS"),
  };
  file[3].category = "Trashed";
  file[7].category = "Reading";
  file[8].category = "Coffee";
  file[9].category = "Reading";

  // The whole statement in one go, taken back once its result is known.
  ASSERT_EQ(exec(raw(), "BEGIN"), "");
  const auto whole = imports::import_batch(*db, file);
  ASSERT_TRUE(whole) << whole.error().text();
  const std::string expected = books();
  ASSERT_EQ(exec(raw(), "ROLLBACK"), "");
  // Two COFFEE lines are held; the DELI on its day takes the held one before the DELI a day off
  // can, and the lunch takes the hand-entered line over.
  EXPECT_EQ(*whole, (Imported{5, 5}));

  for (const std::size_t size : {1, 2, 3, 4, 9}) {
    ASSERT_EQ(exec(raw(), "BEGIN"), "");
    const auto parts = imports::import_parts(*db, in_parts(file, size));
    ASSERT_TRUE(parts) << parts.error().text();
    EXPECT_EQ(*parts, *whole) << "parts of " << size;
    EXPECT_EQ(books(), expected) << "parts of " << size;
    ASSERT_EQ(exec(raw(), "ROLLBACK"), "");
  }
}

TEST_F(ImportPartsTest, AFailingLaterPartLeavesNothing) {
  const auto a = account();
  std::vector<NewTxn> file;
  for (int i = 0; i < 9; ++i) file.push_back(row(a, "2026-03-05", -(i + 1), "SHOP"));
  file[7].category = "Fresh";
  const std::string before = books();
  // The rows fail to come, for the pass that writes them, once two parts are written.
  const auto failing = [&](const imports::Part& take,
                           bool categories) -> tl::expected<void, DbError> {
    const std::span<const NewTxn> all(file);
    for (std::size_t at = 0; at < all.size(); at += 3) {
      if (categories && at == 6) return tl::unexpected(DbError::sqlite("the file went away"));
      MARLOW_TRY(take(all.subspan(at, 3)));
    }
    return {};
  };
  const auto r = imports::import_parts(*db, failing);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), DbError::sqlite("the file went away").text());
  EXPECT_EQ(books(), before);
  // And a store failing in a later part does the same.
  file[8].account_id.value = a + 50;  // no such account
  EXPECT_FALSE(imports::import_parts(*db, in_parts(file, 3)));
  EXPECT_EQ(books(), before);
  EXPECT_EQ(imports::import_parts(*db, in_parts({file.begin(), file.begin() + 8}, 3)).value(),
            (Imported{8, 0}));
}

}  // namespace
}  // namespace fin_db::testing
