// Applying partner changes: value conversions, creating rows (with the keys derived from their
// gids), writing fields, deleting, synced settings and leaving the household.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulk_indexes.hpp"
#include "fin_db/bulk_indexes.hpp"
#include "fin_db/gids.hpp"
#include "fin_db/outbox.hpp"
#include "fin_db/sync_apply.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

using sync_apply::FieldValues;
using sync_apply::Json;
using sync_apply::SqlValue;

// Applies a partner's changes to a store and checks what the tables hold afterwards. A change
// names its row by table and gid; creating the row answers a local id, and later field writes and
// deletions use that id. Lines name their account by gid too, so the account has to exist before a
// line can be created in it or moved to it. A change that cannot be used yet is passed over
// without an error, while a table, field or setting that is not synced is refused with one. The
// conversions of JSON values need no store and are checked on their own.
TEST(SyncApplyConversions, EachJsonKind) {
  struct Case {
    Json value;
    std::optional<std::int64_t> integer;
    std::optional<std::string> text;
    SqlValue stored;
  };
  // This is 2^64 - 1, more than a signed 64-bit integer holds: it has no integer form, its text
  // keeps every digit, and it is stored as a double, which rounds it to 2^64.
  const Json big = Json::parse("18446744073709551615");
  // Text counts as an integer only when all of it is one, with an optional sign: "+7" gives 7,
  // while a leading space, a bare sign, "1.0" and a value one past INT64_MAX give none. The stored
  // value keeps the JSON kind, so "-1250" stays text even though it reads as an integer.
  const Case cases[] = {
      {Json(), std::nullopt, std::nullopt, std::monostate{}},
      {true, 1, "true", std::int64_t{1}},
      {false, 0, "false", std::int64_t{0}},
      {-1250, -1250, "-1250", std::int64_t{-1250}},
      {Json::parse("9223372036854775807"), INT64_MAX, "9223372036854775807",
       std::int64_t{INT64_MAX}},
      {big, std::nullopt, "18446744073709551615", 18446744073709551615.0},
      {12.5, std::nullopt, "12.5", 12.5},
      {"-1250", -1250, "-1250", std::string("-1250")},
      {"+7", 7, "+7", std::string("+7")},
      {"-", std::nullopt, "-", std::string("-")},
      {"", std::nullopt, "", std::string()},
      {" 7", std::nullopt, " 7", std::string(" 7")},
      {"1.0", std::nullopt, "1.0", std::string("1.0")},
      {"9223372036854775808", std::nullopt, "9223372036854775808",
       std::string("9223372036854775808")},
      {Json::parse(R"({"b":1,"a":[true,null]})"), std::nullopt, R"({"a":[true,null],"b":1})",
       std::string(R"({"a":[true,null],"b":1})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(sync_apply::integer(c.value), c.integer);
    EXPECT_EQ(sync_apply::text(c.value), c.text);
    EXPECT_EQ(sync_apply::sql_value(c.value), c.stored);
  }
}

class SyncApplyTest : public StoreTest {
 protected:
  // Answers no id in two cases: an error, which also fails the test here, and a row passed over
  // without an error. A test that expects an error therefore calls sync_create itself.
  std::optional<std::int64_t> create(std::string_view table, std::string_view gid,
                                     const Json& fields) {
    FieldValues values;
    for (const auto& [name, value] : fields.items()) values.emplace(name, value);
    auto id = fin_db::sync_apply::sync_create(*db, table, gid, values);
    EXPECT_TRUE(id) << id.error().text();
    return id ? *id : std::nullopt;
  }
  // The assertion is fatal only to this helper: after a failure the test is marked failed but goes
  // on with its next line.
  void set(std::string_view table, std::int64_t id, std::string_view field, const Json& value) {
    auto r = fin_db::sync_apply::sync_set(*db, table, id, field, value);
    ASSERT_TRUE(r) << r.error().text();
  }
  // In a fresh store this account gets id 1, and the tests below write that id into their keys and
  // expected rows.
  std::string shared_account_gid() {
    const auto a = account();
    return **fin_db::gids::gid_of(*db, "account", a);
  }
  // What writing lines leaves behind, row for row, history included (its times and the parts'
  // random ids aside).
  std::string lines_stored() {
    // Rows that differ in id, order or any listed column make two dumps differ. The schema is
    // sorted by type and name, so a trigger dropped and created again compares equal wherever its
    // entry lands, and the integrity check would show an index that no longer matches its table.
    return q("SELECT * FROM txn ORDER BY id") + "\n" +
           q("SELECT id, txn_id, field, before, after, who FROM txn_history") + "\n" +
           q("SELECT id, txn_id, category_id, cents, side, owner FROM split") +
           q("SELECT * FROM category") + "\n" + q("SELECT * FROM sync_outbox") +
           q("SELECT rowid, * FROM sync_origin") + "\n" + q("SELECT * FROM account_block_kept") +
           "\n" + q("SELECT type, name, sql FROM sqlite_master ORDER BY type, name") +
           q("PRAGMA integrity_check");
  }
};

TEST_F(SyncApplyTest, LineIsCreatedOnlyFromUsableFields) {
  const std::string ag = shared_account_gid();
  const std::pair<Json, std::string> refused[] = {
      {{{"account", "a:nobody"}, {"day", "2026-01-05"}, {"cents", -1}}, "unknown account"},
      {{{"day", "2026-01-05"}, {"cents", -1}}, "no account"},
      {{{"account", ag}, {"cents", -1}}, "no day"},
      {{{"account", ag}, {"day", "2026-02-30"}, {"cents", -1}}, "no such day"},
      {{{"account", ag}, {"day", "2026-01-05"}, {"cents", 12.5}}, "fractional cents"},
  };
  // Every refusal uses the same gid, and the successful creation below uses it again, so a refused
  // attempt must not leave the gid taken.
  for (const auto& [fields, why] : refused) {
    SCOPED_TRACE(why);
    EXPECT_EQ(create("txn", "t:0123", fields), std::nullopt);
  }
  EXPECT_EQ(q("SELECT count(*) FROM txn"), "0");
  EXPECT_EQ(q("SELECT count(*) FROM sync_origin"), "0");

  const auto id =
      create("txn", "t:0123", {{"account", ag}, {"day", "2027-01-01"}, {"cents", "-1250"}});
  ASSERT_TRUE(id);
  // The first of January 2027 is a Friday in ISO week 53 of 2026, so the week key carries another
  // year than the year key. Cents sent as the text "-1250" arrive as a number, and the missing
  // payee and memo become empty text, not NULL.
  EXPECT_EQ(q("SELECT account_id, day, week_key, month_key, quarter_key, year_key, cents, payee, "
              "memo, category_id, pending, hidden, dedupe_key, gid FROM txn"),
            "1|2027-01-01|2026-W53|2027-01|2027-Q1|2027|-1250|||NULL|0|0|NULL|t:0123");
  auto partner = fin_db::gids::sync_from_partner(*db, "txn", "t:0123");
  ASSERT_TRUE(partner);
  EXPECT_TRUE(*partner);
}

// A line's key on the partner's computer, derived from the gid it was sent under, must be this
// computer's form of the key the line has at home, so that importing the same statement, or
// entering the same payment, finds it rather than doubling it.
TEST_F(SyncApplyTest, KeysRoundTripThroughTheGid) {
  // A second store plays the partner's computer, in a folder of its own; the store of the fixture
  // is the one that receives.
  TempDir home_dir;
  auto home = Db::open_encrypted(home_dir / "marlow.db", kKey);
  ASSERT_TRUE(home) << home.error().text();
  sqlite3* h = detail::DbAccess::conn(*home);
  ASSERT_EQ(exec(h,
                 "INSERT INTO account(name, kind) VALUES ('A', 'checking'), ('B', 'checking'), "
                 "('Joint', 'checking')"),
            "");
  // The third account inserted above. Its id opens the statement keys at home, which is why those
  // cases start with "3|".
  const std::int64_t home_account = 3;
  const std::string ag = **fin_db::gids::gid_of(*home, "account", home_account);
  // Here the shared account gets another local id than at home.
  account("Mine");
  ASSERT_TRUE(create("account", ag, {{"name", "Joint"}}));
  // The account made just before took id 1, so the shared one gets 2 and a key copied over
  // unchanged would point at the wrong account.
  const std::int64_t here_account = 2;

  struct Case {
    std::string kind;
    std::string home_key;
    std::optional<std::string> external_id;
    std::string want_here;
  };
  // Only statement keys contain an account id, so only their first part changes, from 3 to 2; bars
  // inside the payee must not shift the other parts. Hand-entered keys come through whole.
  const Case cases[] = {
      {"statement", "3|2026-01-05|-450|CAFE|latte|#1", std::nullopt,
       "2|2026-01-05|-450|CAFE|latte|#1"},
      {"statement, payee with bars", "3|2026-01-06|-1|A|B|C||#0", std::nullopt,
       "2|2026-01-06|-1|A|B|C||#0"},
      {"hand-entered", "manual|1767225600123456789|7", std::nullopt,
       "manual|1767225600123456789|7"},
      {"bank-fed, older key", "bank|tx-1", "tx-1", "bank|tx-1"},
      // The gid carries the bank's id but not the item it came through.
      {"bank-fed", "bank|item-9|tx-2", "tx-2", "bank|tx-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(detail::run(h,
                            "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, "
                            "year_key, cents, dedupe_key, external_id) VALUES (?1, '2026-01-05', "
                            "'2026-W02', '2026-01', '2026-Q1', '2026', -450, ?2, ?3)",
                            home_account, c.home_key, c.external_id));
    const std::string gid = **fin_db::gids::gid_of(*home, "txn", sqlite3_last_insert_rowid(h));
    // No key is among the fields, and the day and cents are the same for each case, so the key
    // found on the new row can only come from the gid and the local account.
    const auto id = create("txn", gid, {{"account", ag}, {"day", "2026-01-05"}, {"cents", -450}});
    ASSERT_TRUE(id);
    auto st =
        detail::Statement::prepare(raw(), "SELECT account_id, dedupe_key FROM txn WHERE id = ?1");
    ASSERT_TRUE(st);
    auto row = st->bind(*id).one(
        [](const detail::Statement& s) { return std::pair(s.i64(0), s.text(1)); });
    ASSERT_TRUE(row);
    EXPECT_EQ(row->first, here_account);
    EXPECT_EQ(row->second, c.want_here);
  }
}

TEST_F(SyncApplyTest, TrashedKeyCreatesNothing) {
  const std::string ag = shared_account_gid();
  line(1, "1|2026-01-04|-1|OLD||#0");  // the last inserted row before the refused one
  sql("INSERT INTO txn_trash(id, deleted_at, row_json, dedupe_key) VALUES "
      "(50, '2026-01-06', '{}', '1|2026-01-05|-450|CAFE||#0')");
  // With the account's gid turned into its local id 1, this gid yields 1|2026-01-05|-450|CAFE||#0,
  // the very key the trash holds.
  const std::string gid = "d:" + ag + "|2026-01-05|-450|CAFE||#0";
  EXPECT_EQ(create("txn", gid, {{"account", ag}, {"day", "2026-01-05"}, {"cents", -450}}),
            std::nullopt);
  // The one line left is the older one inserted directly; the refused line leaves neither a row
  // nor a partner mark.
  EXPECT_EQ(q("SELECT count(*) FROM txn"), "1");
  EXPECT_EQ(q("SELECT count(*) FROM sync_origin"), "0");
}

// A partner's lines written with the line triggers aside store what the triggers in place store:
// the same lines and history (a line's "added" entry before its category's), nothing queued, the
// kept sums of the new lines' block (and of no other) marked stale only when a line was added,
// and the schema as it was.
TEST_F(SyncApplyTest, PartnerLinesStoreTheSameWithTheirTriggersAside) {
  const std::string ag = shared_account_gid();
  // Set before any transaction begins, so the rollback at the end of each run leaves it on for the
  // next.
  ASSERT_TRUE(outbox::set_sync_applying(*db, true));
  sql("INSERT INTO account_block_kept(block) VALUES (0), (5)");
  struct Case {
    const char* trashed;  // a key the trash holds, or none
    const char* account;  // the lines' account gid; empty: this computer's
    const char* lines;    // lines added
    const char* aside;    // whether the triggers step aside
  };
  // In the second case the line with sequence 2 gets the key manual|1|2, which the trash holds, so
  // two of three lines are added and the triggers stay in place. In the third no line can be
  // created, since the account is unknown, but the triggers step aside all the same.
  for (const Case c : {Case{nullptr, "", "3", "1"}, Case{"manual|1|2", "", "2", "0"},
                       Case{nullptr, "a:nobody", "0", "1"}}) {
    SCOPED_TRACE(c.trashed != nullptr ? c.trashed : c.account);
    // Writes the lines inside a transaction, dumps the result and rolls back, so both ways start
    // from the same rows and hand out the same ids. The dump has to be taken before the rollback.
    const auto stored = [&](bool quiet) {
      sql("BEGIN");
      if (c.trashed != nullptr) {
        EXPECT_TRUE(detail::run(raw(),
                                "INSERT INTO txn_trash(id, deleted_at, row_json, dedupe_key) "
                                "VALUES (90, '2026-01-06', '{}', ?1)",
                                c.trashed));
      }
      std::string aside;
      const auto write = [&]() -> tl::expected<void, DbError> {
        // Asked while the writing is under way, because the trigger is back in the schema by the
        // time the dump is made. It answers 1 when the trigger is absent.
        aside = q("SELECT count(*) = 0 FROM sqlite_master WHERE name = 'txn_block_unkept_ins'");
        // The first and last several to a statement, the second alone for its category.
        sync_apply::NewLines fresh(*db);
        for (int seq = 1; seq <= 3; ++seq) {
          FieldValues f{{"account", *c.account != '\0' ? Json(c.account) : Json(ag)},
                        {"day", "2026-01-05"},
                        {"cents", -100 * seq},
                        {"payee", "SHOP"}};
          // A category keeps the line out of the gathered ones, which forces a write of its own
          // between the first line and the third.
          if (seq == 2) f["category"] = "Food";
          const std::string gid = "d:" + ag + "|1|" + std::to_string(seq);
          MARLOW_ASSIGN_OR_RETURN(const auto taken, fresh.take(gid, f));
          // A line that is not taken is left to the caller. The lines gathered so far must be
          // written before it is created, or the second line would get a lower id than the first
          // and the dumps would differ.
          if (taken != sync_apply::NewLines::Taken::no) continue;
          MARLOW_TRY(fresh.write());
          MARLOW_TRY(sync_apply::sync_create(*db, "txn", gid, f, true));
        }
        // Writes what is still gathered, here the third line, which would otherwise never reach
        // the table.
        return fresh.write();
      };
      auto r = quiet ? with_partner_lines(*db, 3, write)
                     : detail::with_bulk_indexes(raw(), 3, [&](bool) { return write(); });
      EXPECT_TRUE(r) << r.error().text();
      EXPECT_EQ(aside, quiet ? c.aside : "0");
      EXPECT_EQ(q("SELECT count(*) FROM txn"), c.lines);
      std::string out = lines_stored();
      sql("ROLLBACK");
      return out;
    };
    // The run with the triggers in place is the yardstick; the quiet run must give the same dump
    // to the last character.
    const std::string slow = stored(false);
    EXPECT_EQ(stored(true), slow);
  }
}

// Lines gathered and written several to a statement are stored as one by one: ids, keys, history
// and partner marks in the same order. A line with a category or parts stays with sync_create,
// as do all while the trash holds a line; one that cannot be created yet is refused either way.
TEST_F(SyncApplyTest, NewLinesStoreWhatOneByOneStores) {
  const std::string ag = shared_account_gid();
  ASSERT_TRUE(outbox::set_sync_applying(*db, true));
  using Taken = sync_apply::NewLines::Taken;
  const auto line = [&](int seq, Json more) {
    FieldValues f{{"account", ag}, {"day", "2026-01-05"}, {"cents", -100 * seq}};
    for (auto& [name, value] : more.items()) f[name] = value;
    return std::pair{"d:" + ag + "|1|" + std::to_string(seq), f};
  };
  std::vector<std::pair<std::string, FieldValues>> lines = {
      line(1, {{"payee", "SHOP"}}),
      line(2, {{"payee", "CAFE"}}),
      line(3, {{"payee", "CAFE"}, {"memo", "lunch"}}),
      line(4, {{"category", "Food"}}),
      line(5, {{"category", " "}, {"splits", Json::array()}}),
      line(6, {{"account", "a:nobody"}}),
      line(7, {{"splits", {{{"category", "Rent"}, {"cents", -600}}}}}),
      line(8, {{"payee", "SHOP"}}),
      line(9, {{"payee", "SHOP"}}),
  };
  // Enough more to be made on threads while the first are written, a few of other columns.
  constexpr int kMore = 700;
  // Eight of the 700 carry a memo: k = 0, 97, 194 and so on up to 679. Sequence numbers start at
  // 100, clear of the nine lines above.
  for (int k = 0; k < kMore; ++k)
    lines.push_back(k % 97 == 0 ? line(100 + k, {{"payee", "BULK"}, {"memo", "m"}})
                                : line(100 + k, {{"payee", "BULK"}}));
  // The second round puts the key manual|1|99 in the trash. No line here has sequence 99, so none
  // is refused for it, yet its presence alone must send every line to sync_create.
  for (const bool trashed : {false, true}) {
    SCOPED_TRACE(trashed);
    const auto stored = [&](bool batched) {
      sql("BEGIN");
      if (trashed)
        sql("INSERT INTO txn_trash(id, deleted_at, row_json, dedupe_key) VALUES (90, "
            "'2026-01-06', '{}', 'manual|1|99')");
      sync_apply::NewLines fresh(*db);
      std::string taken;
      for (auto [gid, fields] : lines) {  // a copy: a line taken keeps its fields
        // In the one-by-one run each line is treated as not taken, so it goes through sync_create
        // below.
        auto t = batched ? fresh.take(gid, fields) : tl::expected<Taken, DbError>(Taken::no);
        EXPECT_TRUE(t) << t.error().text();
        if (*t == Taken::no) {
          EXPECT_TRUE(fresh.write());
          auto id = sync_apply::sync_create(*db, "txn", gid, fields, true);
          EXPECT_TRUE(id) << id.error().text();
          taken += id && *id ? "created " : "refused ";
        } else {
          taken += *t == Taken::later ? "later " : "refused ";
        }
      }
      // Must come before the dump, since the last lines gathered are not in the table until then.
      EXPECT_TRUE(fresh.write());
      std::string out = taken + "\n" + lines_stored();
      sql("ROLLBACK");
      return out;
    };
    const std::string one_by_one = stored(false);
    const std::string batched = stored(true);
    // The first line of each result tells which way every line went, and that is meant to differ
    // between the runs. Only the stored rows after the first line break are compared.
    EXPECT_EQ(batched.substr(batched.find('\n')), one_by_one.substr(one_by_one.find('\n')));
    std::string more;
    for (int k = 0; k < kMore; ++k) more += trashed ? "created " : "later ";
    EXPECT_EQ(batched.substr(0, batched.find('\n')),
              (trashed ? "created created created created created refused created created created "
                       : "later later later created later refused created later later ") +
                  more);
  }
}

TEST_F(SyncApplyTest, AccountsAndDocumentsTakeDefaults) {
  ASSERT_TRUE(create("account", "a:1", Json::object()));
  ASSERT_TRUE(create("account", "a:2", {{"name", "Joint"}, {"kind", "savings"}}));
  ASSERT_TRUE(create("document", "f:1", {{"year", 2026}}));
  EXPECT_EQ(q("SELECT name, kind, gid FROM account ORDER BY id"),
            "Shared account|other|a:1\nJoint|savings|a:2");
  // Creating the document does not store the year sent with it: the column stays NULL, and the
  // remaining columns hold their defaults, with empty content of length 0.
  EXPECT_EQ(q("SELECT name, kind, year, added, size, length(content), gid FROM document"),
            "Document|Other|NULL||0|0|f:1");

  // Called directly, because the helper would fail the test on any error. The unknown kind is
  // turned down by the database engine itself, unlike the table name below, which is refused as
  // not synced.
  auto bad_kind =
      fin_db::sync_apply::sync_create(*db, "account", "a:3", FieldValues{{"kind", "piggy bank"}});
  ASSERT_FALSE(bad_kind);
  EXPECT_EQ(bad_kind.error().kind(), DbError::Kind::Sqlite);
  auto split = fin_db::sync_apply::sync_create(*db, "split", "s:1", {});
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().text(), "invalid: split is not synced");
}

TEST_F(SyncApplyTest, WritingLineFields) {
  const std::string ag = shared_account_gid();
  const auto t = *create("txn", "t:1", {{"account", ag}, {"day", "2026-01-05"}, {"cents", -450}});
  // A category of this name already exists as income, so setting "Food" below has a row to find,
  // while "Travel" has to be made.
  sql("INSERT INTO category(name, kind) VALUES ('Food', 'income')");

  set("txn", t, "category", "  Travel ");
  // The name is trimmed before it is looked up, and a category made this way is an expense.
  EXPECT_EQ(q("SELECT c.name, c.kind FROM txn t JOIN category c ON c.id = t.category_id"),
            "Travel|expense");
  set("txn", t, "category", " ");
  EXPECT_EQ(q("SELECT category_id FROM txn"), "NULL");
  set("txn", t, "category", "Food");
  set("txn", t, "category", nullptr);
  EXPECT_EQ(q("SELECT category_id FROM txn"), "NULL");

  set("txn", t, "day", "2026-10-05");
  set("txn", t, "day", "2026-10-32");  // not a day: nothing changes
  set("txn", t, "day", 20261005);
  // The one valid day also rewrites the four keys derived from it: 5 October 2026 lies in ISO week
  // 41 and in the fourth quarter. The impossible day and the bare number raise no error and leave
  // all five columns alone.
  EXPECT_EQ(q("SELECT day, week_key, month_key, quarter_key, year_key FROM txn"),
            "2026-10-05|2026-W41|2026-10|2026-Q4|2026");

  set("txn", t, "account", "a:elsewhere");
  // An account gid not known here leaves the line where it is, without an error. The same kind of
  // write moves the line once the account exists, as the next steps show.
  EXPECT_EQ(q("SELECT account_id FROM txn"), "1");
  ASSERT_TRUE(create("account", "a:joint", Json::object()));
  set("txn", t, "account", "a:joint");
  EXPECT_EQ(q("SELECT account_id FROM txn"), "2");

  set("txn", t, "hidden", true);
  set("txn", t, "note", Json{{"b", 1}, {"a", "x"}});
  set("txn", t, "merchant", "Cafe");
  set("txn", t, "merchant", nullptr);
  // True is stored as 1, an object as its JSON text with the keys sorted, and null clears the
  // column.
  EXPECT_EQ(q("SELECT hidden, note, merchant FROM txn"), "1|{\"a\":\"x\",\"b\":1}|NULL");

  set("txn", 99, "category", "Nowhere");  // no such line: nothing, not even the category
  EXPECT_EQ(q("SELECT count(*) FROM category WHERE name = 'Nowhere'"), "0");

  const std::pair<std::pair<std::string, std::string>, std::string> refused[] = {
      {{"txn", "dedupe_key"}, "invalid: txn.dedupe_key is not synced"},
      {{"txn", "gid"}, "invalid: txn.gid is not synced"},
      {{"split", "cents"}, "invalid: split.cents is not synced"},
  };
  // These refusals depend on the table and field names alone. The id passed for the split is a
  // line's id, which makes no difference.
  for (const auto& [where, want] : refused) {
    auto r = fin_db::sync_apply::sync_set(*db, where.first, t, where.second, "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), want);
  }
}

TEST_F(SyncApplyTest, ReplacingSplits) {
  const std::string ag = shared_account_gid();
  const auto t = *create("txn", "t:1", {{"account", ag}, {"day", "2026-01-05"}, {"cents", -450}});
  const auto splits = [&] {
    return q(
        "SELECT c.name, s.cents, s.side, s.owner FROM split s JOIN category c ON "
        "c.id = s.category_id ORDER BY s.id");
  };
  set("txn", t, "splits",
      Json::parse(R"([{"category":" Food ","cents":-300,"side":"business","owner":"p1"},
                      {"cents":-50},
                      {"category":"Fun","cents":"-100"},
                      {"category":"  ","cents":-1},
                      7,
                      {"category":"Gas","cents":1.5}])"));
  // Three of the six entries become parts, in the order of the list. Those with no category, a
  // blank one, or no object at all are dropped. Cents given as text are read as a number, while
  // 1.5 has no integer form and becomes 0. The parts add up to -400 against the line's -450, so no
  // matching total is demanded.
  EXPECT_EQ(splits(), "Food|-300|business|p1\nFun|-100|NULL|NULL\nGas|0|NULL|NULL");

  auto r = fin_db::sync_apply::sync_set(*db, "txn", t, "splits",
                                        Json::parse(R"([{"category":"Food","side":"sideways"}])"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), DbError::Kind::Sqlite);
  // Replacing is all or nothing: when a new part is refused, the earlier parts are all still
  // there.
  EXPECT_EQ(splits(), "Food|-300|business|p1\nFun|-100|NULL|NULL\nGas|0|NULL|NULL");

  set("txn", t, "splits", nullptr);
  EXPECT_EQ(splits(), "");
  set("txn", 99, "splits", Json::parse(R"([{"category":"Food"}])"));  // no such line
  EXPECT_EQ(splits(), "");
}

TEST_F(SyncApplyTest, ReceiptLinks) {
  const std::string ag = shared_account_gid();
  const auto t = *create("txn", "t:1", {{"account", ag}, {"day", "2026-01-05"}, {"cents", -450}});
  ASSERT_TRUE(create("txn", "t:2", {{"account", ag}, {"day", "2026-01-05"}, {"cents", -1}}));
  const auto d = *create("document", "f:1", Json::object());
  set("document", d, "txn", "t:1");
  EXPECT_EQ(q("SELECT document_id, txn_id FROM receipt_link"), "1|" + std::to_string(t));
  set("document", d, "txn", "t:2");
  // A document has one linked line at most through this field, so the second link replaces the
  // first instead of adding to it.
  EXPECT_EQ(q("SELECT document_id, txn_id FROM receipt_link"), "1|2");
  set("document", d, "txn", "t:elsewhere");
  // A line gid unknown here removes the existing link rather than keeping the old one.
  EXPECT_EQ(q("SELECT count(*) FROM receipt_link"), "0");
  set("document", 99, "txn", "t:1");  // no such document
  EXPECT_EQ(q("SELECT count(*) FROM receipt_link"), "0");
}

TEST_F(SyncApplyTest, DeletingAnAccountTakesItsLinesOutright) {
  const std::string ag = shared_account_gid();
  ASSERT_TRUE(create("txn", "t:1", {{"account", ag}, {"day", "2026-01-05"}, {"cents", -450}}));
  ASSERT_TRUE(fin_db::sync_apply::sync_delete(*db, "account", 1));
  // The lines vanish with their account and are not moved to the trash, so their keys do not block
  // a later creation.
  EXPECT_EQ(q("SELECT (SELECT count(*) FROM txn), (SELECT count(*) FROM txn_trash)"), "0|0");
  auto r = fin_db::sync_apply::sync_delete(*db, "person", 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid: person is not synced");
}

TEST_F(SyncApplyTest, PutSettingOnlyReachesRegisteredKeys) {
  // Even a registered "sync." key is refused: those settings are this computer's own.
  ASSERT_TRUE(fin_db::outbox::set_sync_setting_keys(
      *db, std::vector<std::string>{"budgets", "sync.relay"}));
  // The store's own setter accepts the key, and the value stored here shows further down that the
  // refused writes and removals changed nothing.
  ASSERT_TRUE(db->set_setting("sync.relay", "https://relay.example"));
  // The keys cover one that was never registered, the registered one in two spellings, another
  // with the same prefix, and an empty one.
  for (const std::string key : {"theme", "sync.relay", "SYNC.Relay", "sync.device", ""}) {
    SCOPED_TRACE(key);
    auto r = fin_db::sync_apply::sync_put_setting(*db, key, "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid: " + key + " is not synced");
    // Passing no value asks for removal, which has to be refused for the same keys as writing.
    r = fin_db::sync_apply::sync_put_setting(*db, key, std::nullopt);
    ASSERT_FALSE(r);
  }
  EXPECT_EQ(q("SELECT key, value FROM setting ORDER BY key"), "sync.relay|https://relay.example");

  ASSERT_TRUE(fin_db::sync_apply::sync_put_setting(*db, "budgets", "{}"));
  ASSERT_TRUE(fin_db::sync_apply::sync_put_setting(*db, "budgets", "{\"a\":1}"));
  EXPECT_EQ(q("SELECT value FROM setting WHERE key = 'budgets'"), "{\"a\":1}");
  ASSERT_TRUE(fin_db::sync_apply::sync_put_setting(*db, "budgets", std::nullopt));
  EXPECT_EQ(q("SELECT count(*) FROM setting WHERE key = 'budgets'"), "0");
}

TEST_F(SyncApplyTest, FindingALine) {
  const std::string ag = shared_account_gid();
  const auto t = *create("txn", "t:1", {{"account", ag}, {"day", "2026-01-05"}, {"cents", -450}});
  set("txn", t, "private", 1);
  auto place = fin_db::sync_apply::sync_txn_place(*db, "t:1");
  ASSERT_TRUE(place && *place);
  // The place holds the line's local id, its account's id and whether it is private; the 1 written
  // above reads back as true.
  EXPECT_EQ(**place, (sync_apply::TxnPlace{t, ledger::AccountId{1}, true}));
  place = fin_db::sync_apply::sync_txn_place(*db, "t:2");
  ASSERT_TRUE(place);
  // An unknown gid is not an error: the call succeeds and the place inside is empty.
  EXPECT_FALSE(*place);
}

TEST_F(SyncApplyTest, ResetForgetsTheHouseholdButKeepsTheBooks) {
  const std::string ag = shared_account_gid();
  ASSERT_TRUE(create("txn", "t:1", {{"account", ag}, {"day", "2026-01-05"}, {"cents", -450}}));
  ASSERT_TRUE(fin_db::outbox::set_sync_setting_keys(*db, std::vector<std::string>{"user_rules"}));
  ASSERT_TRUE(fin_db::outbox::set_sync_enabled(*db, true));
  ASSERT_TRUE(fin_db::outbox::set_sync_applying(*db, true));
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:1", "note", "1", "n"));
  ASSERT_TRUE(fin_db::sync_apply::set_sync_tomb(*db, "txn", "t:9", "1"));
  ASSERT_TRUE(fin_db::sync_apply::add_sync_conflict(*db, "txn", "t:1", "note", "a", "b", "1", "2"));
  ASSERT_TRUE(fin_db::sync_apply::set_sync_cursor(*db, "dev", 3));
  // Puts a row in the outbox directly, so the count after the reset has something to lose there,
  // as the calls above do for the other tables.
  sql("INSERT INTO sync_outbox(tbl, rid, field, ms) VALUES ('txn', 1, '*', 0)");
  // The first two start with "sync." in different letter case and must go. The last only resembles
  // them, lacking the dot, and must stay, as must the registered shared setting.
  for (const char* key : {"sync.device", "SYNC.Other", "user_rules", "syncing"}) {
    ASSERT_TRUE(db->set_setting(key, "1"));
  }

  ASSERT_TRUE(fin_db::sync_apply::sync_reset(*db));
  EXPECT_EQ(q("SELECT on_, applying FROM sync_state"), "0|0");
  // Counts cannot be negative, so a total of 0 means each of the six tables is empty.
  EXPECT_EQ(q("SELECT (SELECT count(*) FROM sync_outbox) + (SELECT count(*) FROM sync_field) + "
              "(SELECT count(*) FROM sync_tomb) + (SELECT count(*) FROM sync_conflict) + "
              "(SELECT count(*) FROM sync_cursor) + (SELECT count(*) FROM sync_origin)"),
            "0");
  EXPECT_EQ(q("SELECT key FROM setting ORDER BY key"), "syncing\nuser_rules");
  EXPECT_EQ(q("SELECT key FROM sync_setting_key"), "user_rules");
  // The line keeps the gid it was shared under. What the reset removes is the mark that it came
  // from a partner, checked next.
  EXPECT_EQ(q("SELECT gid FROM txn"), "t:1");
  auto partner = fin_db::gids::sync_from_partner(*db, "txn", "t:1");
  ASSERT_TRUE(partner);
  EXPECT_FALSE(*partner);
}

}  // namespace
}  // namespace fin_db::testing
