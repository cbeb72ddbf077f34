// The portable backup: the file's bytes, the round trip into empty books, into the books that
// wrote it and again, each refusal, all-or-nothing writing, and the matching of people.
#include "fin_app/backups/backup.hpp"

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <tuple>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/setting_shapes.hpp"
#include "fin_app/text_limits.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/documents.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"

namespace fin_app {
namespace {

namespace fs = std::filesystem;
using fin_core::json::Json;
using fin_db::owners::Owner;
using fin_db::sides::Side;
using fin_db::sides::SideBy;

// Every row of every table of the store but those named, as text: what a failed restore must
// leave unchanged.
std::string dump_tables(fin_db::Db& db, const std::set<std::string>& leave_out = {}) {
  // The raw connection is used so that the dump depends on none of the store's own readers.
  sqlite3* conn = fin_db::detail::DbAccess::conn(db);
  std::vector<std::string> tables;
  // The names are collected before any table is read, in a fixed order so that two dumps can be
  // compared. sqlite_master lists the main database only, so temporary tables, such as the
  // countdown of the failing writes, never appear in a dump.
  sqlite3_exec(
      conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
      [](void* into, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(into)->push_back(values[0]);
        return 0;
      },
      &tables, nullptr);
  std::string out;
  for (const auto& table : tables) {
    // Names are left out by exact match; the round trip uses this for import_span, which a restore
    // changes even when it adds nothing.
    if (leave_out.contains(table)) continue;
    out += "== " + table + "\n";
    sqlite3_exec(
        conn, ("SELECT * FROM \"" + table + "\"").c_str(),
        [](void* into, int n, char** values, char**) {
          auto& text = *static_cast<std::string*>(into);
          // A missing value is written as NULL, which keeps it apart from an empty text, and the
          // bar after each value keeps neighbouring columns from running together.
          for (int i = 0; i < n; ++i) text += (values[i] ? values[i] : "NULL") + std::string("|");
          text += "\n";
          return 0;
        },
        &out, nullptr);
  }
  return out;
}

// The fixture's own App is the source of the files. Tests restore into it again or into separate
// books, and compare the outcome mostly by taking another backup, so that the export checks the
// restore.
class BackupTest : public testing::AppTest {
 protected:
  // A failed export is reported and gives an empty text, so the caller's comparison fails as well
  // instead of the helper stopping the run.
  std::string file() {
    auto bytes = backup::backup_json(*app);
    EXPECT_TRUE(bytes) << bytes.error().text();
    return bytes ? *bytes : std::string();
  }

  // A household of these people (key, name); the rest is the example's.
  static std::string household_of(const std::vector<std::pair<std::string, std::string>>& people) {
    // Just the list of people is replaced, so two households made here differ only in keys, names
    // and order.
    auto h = household::Household::sample();
    h.people.clear();
    for (const auto& [key, name] : people)
      h.people.push_back({key, name, "1981-06-15", 62, 0, std::nullopt});
    return h.serialize();
  }

  // Books with one of each thing the file carries, each field somewhere unlike its default, so
  // a field the restore misses shows in the round trip.
  void fill() {
    set("household", household_of({{"p1", "Ann"}, {"p2", "Ben"}}));
    set("closed_months", R"(["2025-01"])");
    set("budgets", R"({"monthly":{"Ads":500},"rollover":[]})");
    set("business_enabled", "1");
    set("categories.aliases", R"([["Food","Groceries"]])");
    set("device.only", "stays out");
    const auto checking = account("Checking");
    // The opening of 10000 cents is part of the balance that the file gives for this account.
    ASSERT_TRUE(fin_db::accounts::set_opening(db(), {checking}, 10000));
    ASSERT_TRUE(fin_db::owners::set_account_owner(db(), {checking}, Owner(Owner::Person{"p1"})));
    // The card takes the values the checking account does not: the business side and reversed
    // amounts.
    const auto card = account("Card", "credit");
    ASSERT_TRUE(fin_db::sides::set_account_side(db(), {card}, Side::Business));
    ASSERT_TRUE(fin_db::accounts::set_amounts_reversed(db(), {card}, true));
    sql("UPDATE account SET institution = 'First Bank' WHERE name = 'Checking'");

    // This line carries the note, the tags and the merchant, and later the receipt, so extras put
    // on a wrong line would be seen.
    const auto cafe = line(checking, "2026-01-05", -1250, "Cafe", "Dining");
    ASSERT_TRUE(fin_db::flags::set_txn_note_tags(db(), cafe, "with Ben", "coffee, treat"));
    ASSERT_TRUE(fin_db::flags::set_txn_merchant(db(), cafe, "Blue Cafe"));
    const auto shop = line(checking, "2026-01-06", -9000, "Shop");
    // The memo is written by SQL because the helper that makes a line has no place for it.
    ASSERT_EQ(sql("UPDATE txn SET memo = 'POS 0417' WHERE payee = 'Shop'"), "");
    // The parts add up to the line, -6000 and -3000 to -9000, and only the second has a side of
    // its own.
    ASSERT_TRUE(fin_db::splits::set_sided_splits(
        db(), shop,
        std::vector<fin_db::ledger::SidedSplit>{
            {"Groceries", fin_core::money::Money(-6000), std::nullopt},
            {"Office", fin_core::money::Money(-3000), Side::Business}}));
    // Owners are given by place, one entry for each part: p2 for Groceries and none for Office.
    ASSERT_TRUE(fin_db::splits::set_split_owners(
        db(), shop, std::vector<std::optional<Owner>>{Owner(Owner::Person{"p2"}), std::nullopt}));
    const auto paper = line(card, "2026-01-07", -500, "Paper");
    ASSERT_TRUE(fin_db::sides::set_txn_side(db(), paper, Side::Business));
    const auto ink = line(card, "2026-01-07", -700, "Ink");
    // Same side as the line before, but set by a rule; the file has to keep the two apart, through
    // "sideBy".
    ASSERT_TRUE(fin_db::sides::set_txn_side_by(db(), ink, std::pair{Side::Business, SideBy::Rule}));
    ASSERT_TRUE(fin_db::owners::set_txn_owner(db(), ink, Owner(Owner::Joint{})));
    // A hidden line is still exported and still counts in the balance of its account.
    const auto hidden = line(checking, "2026-01-08", 5000, "Refund");
    ASSERT_TRUE(fin_db::flags::set_txn_hidden(db(), hidden, true));
    // Two identical lines are two lines.
    line(checking, "2026-01-09", -100, "Parking");
    line(checking, "2026-01-09", -100, "Parking");

    // The content is five bytes with a zero at the end, so its length is given explicitly; read as
    // a C string it would lose that byte. It shows whether documents travel as bytes rather than
    // as text.
    auto receipt = fin_db::documents::add_document(db(), "cafe.pdf", "Receipt", 2026, "2026-01-05",
                                                   5, R"({"total":12.5})", "CAFE 12.50",
                                                   std::string("%PDF\0", 5));
    ASSERT_TRUE(receipt);
    ASSERT_TRUE(fin_db::documents::link_receipt(db(), receipt->id, cafe));
    // The second document has no year, no content, and fields that are not JSON, so each of these
    // must pass through the file as well.
    ASSERT_TRUE(fin_db::documents::add_document(db(), "notes.txt", "Document", std::nullopt,
                                                "2026-01-02", 0, "not json", "", ""));
  }

  // A closed account with one line.
  std::int64_t closed_account_line() {
    // The line is dated before those of fill, so it comes first in the file and moves the
    // positions of the others up by one.
    const auto old = account("Old savings", "savings");
    line(old, "2026-01-03", 2500, "Interest");
    // The account is closed after its line has been entered.
    EXPECT_EQ(sql("UPDATE account SET closed = 1 WHERE name = 'Old savings'"), "");
    return old;
  }

  // Empty books of their own, beside the fixture's.
  struct Other {
    // The directory is declared before the App so that it is destroyed after it; the database is
    // closed before its folder goes.
    testing::TempDir dir;
    // Optional because an App needs an open database, which exists only after the directory does.
    std::optional<App> app;
  };
  std::unique_ptr<Other> other_books() {
    auto other = std::make_unique<Other>();
    auto db = fin_db::Db::open_encrypted(other->dir / "marlow.db", testing::kKey);
    // An ASSERT cannot be used in a function that returns a value, so a failure to open is thrown.
    if (!db) throw std::runtime_error(db.error().text());
    // The fixture's clock is shared, so backups taken from both books carry the same date and can
    // be compared byte for byte.
    other->app.emplace(std::move(*db), clock);
    return other;
  }

  // Gives one text for both outcomes, the report as JSON or the error after "! ", so a test can
  // compare the whole answer at once and a field that was not expected shows too.
  std::string report(const Result<backup::RestoreReport>& r) {
    return r ? fin_core::json::write(backup::to_json(*r)) : "! " + r.error().text();
  }
};

TEST_F(BackupTest, AnEmptyStore) {
  // Lists with nothing in them are written as empty lists rather than left out, and the date is
  // that of the App's clock.
  EXPECT_EQ(file(),
            "{\n  \"accounts\": [],\n  \"app\": \"Marlow\",\n  \"backupVersion\": 1,\n"
            "  \"documents\": [],\n  \"exportedOn\": \"2026-03-15\",\n  \"settings\": {},\n"
            "  \"transactions\": []\n}");
}

TEST_F(BackupTest, TheFileIsOneSortedPrettyDump) {
  fill();
  set("watch_lists", "not json");  // written as the text it is
  closed_account_line();
  // The last byte alone is not valid UTF-8, and the file has to be valid JSON all the same.
  line(account("Cash", "other"), "2026-02-01", -1, "Caf\xe9");
  const std::string text = file();
  const Json parsed = Json::parse(text);
  // Parsing and dumping again gives sorted keys and an indent of two, so equality proves that the
  // pieces were written in that order and form.
  EXPECT_EQ(parsed.dump(2), text);  // written piece by piece, the same bytes as one dump

  // Checking, Card and Cash: the closed account is not in the list, though its line is in the
  // file.
  ASSERT_EQ(parsed["accounts"].size(), 3u);
  // The balance is the opening and the lines: 10000 - 1250 - 9000 + 5000 - 100 - 100 = 4550, with
  // the hidden refund counted.
  EXPECT_EQ(parsed["accounts"][0].dump(),
            R"({"amountsReversed":null,"balanceCents":4550,"institution":"First Bank",)"
            R"("kind":"checking","name":"Checking","openingCents":10000,"owner":"p1",)"
            R"("side":"personal"})");
  EXPECT_EQ(parsed["accounts"][1]["amountsReversed"], true);
  EXPECT_EQ(parsed["accounts"][1]["side"], "business");

  const Json& lines = parsed["transactions"];
  // Seven lines from fill, the closed account's and the one in Cash. They come by day, which the
  // positions used below rely on.
  ASSERT_EQ(lines.size(), 9u);
  // The byte that does not read is replaced by U+FFFD, so the export goes through instead of
  // failing on one bad payee.
  EXPECT_EQ(lines[8]["payee"], "Caf\xEF\xBF\xBD");  // not UTF-8 in the store
  EXPECT_EQ(lines[0].dump(),                        // a closed account's line carries its own name
            R"({"account":"Old savings","amountCents":2500,"category":null,"day":"2026-01-03",)"
            R"("memo":"","payee":"Interest"})");
  EXPECT_EQ(
      lines[1].dump(),
      R"({"account":"Checking","amountCents":-1250,"category":"Dining","day":"2026-01-05",)"
      R"("memo":"","merchant":"Blue Cafe","note":"with Ben","payee":"Cafe","tags":"coffee, treat"})");
  EXPECT_EQ(lines[2]["memo"], "POS 0417");
  // Each part carries its owner or side only when it has one; the keys are left out otherwise.
  EXPECT_EQ(lines[2]["splits"].dump(), R"([{"category":"Groceries","cents":-6000,"owner":"p2"},)"
                                       R"({"category":"Office","cents":-3000,"side":"business"}])");
  EXPECT_EQ(lines[3]["payee"], "Paper");
  EXPECT_EQ(lines[3]["side"], "business");
  // A side set without a rule is written without "sideBy", so the key's absence has a meaning the
  // restore must keep.
  EXPECT_FALSE(lines[3].contains("sideBy"));
  EXPECT_EQ(lines[4]["sideBy"], "rule");
  EXPECT_EQ(lines[4]["owner"], "joint");
  EXPECT_EQ(lines[5]["hidden"], true);
  // False is not written; a line without the key is a visible one.
  EXPECT_FALSE(lines[6].contains("hidden"));

  // A copy, because the household is compared on its own and then taken out to keep the rest
  // readable.
  Json settings = parsed["settings"];
  EXPECT_EQ(settings["household"], Json::parse(household_of({{"p1", "Ann"}, {"p2", "Ben"}})));
  settings.erase("household");
  // A setting whose text reads as JSON is put in as that value, so "1" becomes the number 1, and
  // any other text stays a string. The key "device.only" is missing because it is not among those
  // that a backup carries.
  EXPECT_EQ(settings.dump(),
            R"({"budgets":{"monthly":{"Ads":500},"rollover":[]},"business_enabled":1,)"
            R"("categories.aliases":[["Food","Groceries"]],"closed_months":["2025-01"],)"
            R"("watch_lists":"not json"})");
  ASSERT_EQ(parsed["documents"].size(), 2u);
  EXPECT_EQ(parsed["documents"][0].dump(),
            R"({"added":"2026-01-05","body":"CAFE 12.50","content":"JVBERgA=",)"
            R"("fields":{"total":12.5},"kind":"Receipt","name":"cafe.pdf","receiptFor":1,)"
            R"("year":2026})");
  EXPECT_EQ(parsed["documents"][1]["fields"], "not json");
  EXPECT_EQ(parsed["documents"][1]["content"], "");
  // A document that is no receipt has the key with null, unlike the optional keys of a line.
  EXPECT_EQ(parsed["documents"][1]["receiptFor"], nullptr);
}

TEST_F(BackupTest, ExportNeverReplacesAndLeavesNoPart) {
  fill();
  // The folder does not have to exist; the export makes it.
  const fs::path exports = dir / "data" / "Exports";
  const auto first = backup::export_backup(*app, exports);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first->filename(), "marlow-backup-2026-03-15.json");
  // The written file holds the same bytes that backup_json gives.
  EXPECT_EQ(testing::read_file(*first), file());
  fs::create_directory(exports / "marlow-backup-2026-03-15 (2).json");  // a folder takes a name too
  const auto third = backup::export_backup(*app, exports);
  ASSERT_TRUE(third);
  // The number goes up until a name is free: the plain name is a file and (2) is a folder, so this
  // one becomes (3).
  EXPECT_EQ(third->filename(), "marlow-backup-2026-03-15 (3).json");
  // Only the owner can open the folder or read and write the file, since a backup holds the whole
  // books unencrypted.
  EXPECT_EQ(fs::status(exports).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(*third).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Makes the next write step fail. It is set back to 0 straight after the call, before any check,
  // so that the fault does not reach later writes.
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 1);
  const auto failed = backup::export_backup(*app, exports);
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 0);
  EXPECT_FALSE(failed);
  // The first file, the folder and the third file: the failed export left no partial file among
  // them.
  EXPECT_EQ(std::distance(fs::directory_iterator(exports), fs::directory_iterator()), 3);
}

// Two files are used: one taken before the closed account exists and one after. They go into empty
// books, into those books again, into the books that wrote them, and into books where the month is
// closed.
TEST_F(BackupTest, RoundTrips) {
  fill();
  const std::string written = file();
  closed_account_line();
  const std::string with_closed = file();

  // Into empty books: everything comes back equal.
  testing::TempDir other_dir;
  auto other_db = fin_db::Db::open_encrypted(other_dir / "marlow.db", testing::kKey);
  ASSERT_TRUE(other_db);
  App other(std::move(*other_db), clock);
  // All seven lines are added, the two equal ones for parking included. The settings are named in
  // the restore's own order, household first, not in the file's alphabetical one.
  EXPECT_EQ(report(backup::restore_backup(other, written)),
            R"({"accounts":2,"added":7,"skippedDuplicates":0,"skippedClosed":0,)"
            R"("settingsRestored":["household","business_enabled","budgets","closed_months",)"
            R"("categories.aliases"],"documentsRestored":2,"unmatchedPeople":[],"shortened":[]})");
  const auto again_bytes = backup::backup_json(other);
  ASSERT_TRUE(again_bytes);
  // Byte equality means that nothing was lost, reordered or given another default on the way.
  EXPECT_EQ(*again_bytes, written);

  // Again: nothing is added (the import notes the days it looked at, as every import does).
  const std::string before = dump_tables(other.db(), {"import_span"});
  // Lines are recognised by count, so both parking lines find their match and seven are skipped.
  // Settings and documents already here are not restored again, which leaves both of their entries
  // empty.
  EXPECT_EQ(report(backup::restore_backup(other, written)),
            R"({"accounts":2,"added":0,"skippedDuplicates":7,"skippedClosed":0,)"
            R"("settingsRestored":[],"documentsRestored":0,"unmatchedPeople":[],"shortened":[]})");
  EXPECT_EQ(backup::backup_json(other).value(), written);
  EXPECT_EQ(dump_tables(other.db(), {"import_span"}), before);

  // Into the books that wrote it, a closed account's line included: nothing doubles.
  EXPECT_EQ(report(backup::restore_backup(*app, with_closed)),
            R"({"accounts":3,"added":0,"skippedDuplicates":8,"skippedClosed":0,)"
            R"("settingsRestored":[],"documentsRestored":0,"unmatchedPeople":[],"shortened":[]})");
  EXPECT_EQ(file(), with_closed);

  // Lines of a month closed here are left out, and a file written with "" still restores.
  testing::TempDir third_dir;
  auto third_db = fin_db::Db::open_encrypted(third_dir / "marlow.db", testing::kKey);
  ASSERT_TRUE(third_db);
  App third(std::move(*third_db), clock);
  // The lines of both the file and its closed account fall in January 2026, so closing that month
  // leaves out all eight.
  ASSERT_TRUE(third.db().set_setting("closed_months", R"(["2026-01"])"));
  Json old = Json::parse(with_closed);
  // Position 0 is the closed account's line. Blanking its account gives a line that names none.
  old["transactions"][0]["account"] = "";
  // Two accounts, because the line without a name was left out before an account was needed for
  // it. closed_months is not among the restored settings: the books had a value of their own, and
  // that one stays.
  EXPECT_EQ(report(backup::restore_backup(third, old.dump(2))),
            R"({"accounts":2,"added":0,"skippedDuplicates":0,"skippedClosed":8,)"
            R"("settingsRestored":["household","business_enabled","budgets",)"
            R"("categories.aliases"],"documentsRestored":2,"unmatchedPeople":[],"shortened":[]})");
  // With the month open again, the same file brings in the lines that were left out before.
  ASSERT_TRUE(third.db().set_setting("closed_months", "[]"));
  const auto restored = backup::restore_backup(third, old.dump(2));
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->added, 8u);
  EXPECT_EQ(restored->accounts, 3u);  // "" became an account of its own
}

// A line left out (its month is closed here) moves no other line's extras or receipt onto
// another line.
TEST_F(BackupTest, ALineLeftOutShiftsNothing) {
  fill();
  const Json written = Json::parse(file());
  Json sent = written;
  auto& lines = sent["transactions"];
  // The new line is put first, so the position of every line of the original file goes up by one.
  lines.insert(lines.begin(), Json::parse(R"({"day":"2025-06-01","amountCents":-1,)"
                                          R"("account":"Checking","payee":"Gone","note":"n"})"));
  // The receipt must follow its line: the cafe line was at 0 and is now at 1. A restore that
  // counted only the lines it added would link the receipt to the wrong one.
  sent["documents"][0]["receiptFor"] = written["documents"][0]["receiptFor"].get<int>() + 1;
  const auto books = other_books();
  // Only the month of the inserted line is closed in the receiving books.
  ASSERT_TRUE(books->app->db().set_setting("closed_months", R"(["2025-06"])"));
  const auto restored = backup::restore_backup(*books->app, sent.dump(2));
  ASSERT_TRUE(restored) << restored.error().text();
  EXPECT_EQ(restored->skipped_closed, 1u);

  Json want = written;
  // The receiving books keep their own list of closed months, so this is the one setting that
  // differs from the file.
  want["settings"]["closed_months"] = Json::array({"2025-06"});
  // Comparing whole backups covers each line's note, tags, merchant, splits and receipt at once.
  EXPECT_EQ(Json::parse(backup::backup_json(*books->app).value()).dump(2), want.dump(2));
}

// Owners in the file are keys of the writer's household, and they have to be translated to the
// keys of the household that receives them.
TEST_F(BackupTest, OwnersFollowTheHouseholdsOwnPeople) {
  fill();
  const std::string written = file();
  const auto books = other_books();
  App& other = *books->app;
  // Ann is known here by another key; Ben is not known at all.
  ASSERT_TRUE(other.db().set_setting("household",
                                     household_of({{"h8", "Cy"}, {"h7", " ann "}, {"h9", "Dee"}})));
  const auto restored = backup::restore_backup(other, written);
  ASSERT_TRUE(restored) << restored.error().text();
  // Ann is found by name in spite of the blanks and the small letter. Three people here against
  // two in the file rule out pairing by place, so Ben stays unmatched and is named in the answer.
  EXPECT_EQ(restored->unmatched_people, std::vector<std::string>{"Ben"});

  const Json again = Json::parse(backup::backup_json(other).value());
  EXPECT_EQ(again["accounts"][0]["name"], "Checking");
  EXPECT_EQ(again["accounts"][0]["owner"], "h7");
  // The part that was Ben's is restored without an owner, not given to somebody else.
  EXPECT_EQ(again["transactions"][1]["splits"][0].dump(),
            R"({"category":"Groceries","cents":-6000})");

  // A household that does not read ends the restore before anything is written.
  ASSERT_TRUE(other.db().set_setting("household", "{\"people\":"));
  const std::string before = dump_tables(other.db());
  // The file is a good one, so the refusal comes from the household of these books: without it no
  // owner could be matched.
  EXPECT_FALSE(backup::restore_backup(other, written));
  EXPECT_EQ(dump_tables(other.db()), before);
}

TEST_F(BackupTest, Refusals) {
  const std::string good_line = R"({"day":"2026-01-05","amountCents":-5,"account":"A"})";
  // Some cases are less plain than others. A version of 1.0 is no whole number, and
  // 18446744073709551615 does not fit a signed one. The damaged contents are base64 without its
  // padding, with leftover bits set in its last letter, and with a letter of the URL alphabet. In
  // the split the parts add up to 100, the amount of the line, but each is out of range, so the
  // sum alone would not catch them.
  const std::pair<std::string, std::string> cases[] = {
      {"PK\x03\x04", "That file isn't a Marlow backup (it isn't valid JSON)."},
      {"[]", "That file isn't a Marlow backup."},
      {R"({"app":"marlow","backupVersion":1})", "That file isn't a Marlow backup."},
      {R"({"app":"Marlow"})", "That file isn't a Marlow backup (no version)."},
      {R"({"app":"Marlow","backupVersion":1.0})", "That file isn't a Marlow backup (no version)."},
      {R"({"app":"Marlow","backupVersion":18446744073709551615})",
       "That file isn't a Marlow backup (no version)."},
      {R"({"app":"Marlow","backupVersion":2})",
       "This backup is version 2; this copy of Marlow reads version 1. Update Marlow and try "
       "again."},
      {R"({"app":"Marlow","backupVersion":1,"accounts":[{"kind":"checking"}]})",
       "A backed-up account has no name."},
      {R"({"app":"Marlow","backupVersion":1,"transactions":[)" + good_line +
           R"(,{"day":"soon","amountCents":1}]})",
       "not a date: soon"},
      {R"({"app":"Marlow","backupVersion":1,"transactions":[{"day":"2026-01-05","amountCents":1.5}]})",
       "A backed-up transaction has no amount."},
      {R"({"app":"Marlow","backupVersion":1,"documents":[{"name":"  "}]})",
       "A backed-up document has no name."},
      {R"({"app":"Marlow","backupVersion":1,"documents":[{"name":"a","content":"JVBERgA"}]})",
       "The backed-up document \"a\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"documents":[{"name":"a","content":"JVBERgB="}]})",
       "The backed-up document \"a\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"documents":[{"name":"a","content":"JVBE-gA="}]})",
       "The backed-up document \"a\" is damaged."},
      // Every amount passes the range of one line, as a statement's lines do.
      {R"({"app":"Marlow","backupVersion":1,"transactions":[)" + good_line +
           R"(,{"day":"2026-01-05","amountCents":5000000000000000000}]})",
       "Line 2 of the backup: That amount is too large."},
      {R"({"app":"Marlow","backupVersion":1,"transactions":[{"day":"2026-01-05","amountCents":-100000000001}]})",
       "Line 1 of the backup: That amount is too large."},
      {R"({"app":"Marlow","backupVersion":1,"transactions":[{"day":"2026-01-05","amountCents":100,)"
       R"("splits":[{"category":"A","cents":5000000000000000000},)"
       R"({"category":"B","cents":-4999999999999999900}]}]})",
       "Line 1 of the backup: That amount is too large."},
      {R"({"app":"Marlow","backupVersion":1,"accounts":[{"name":"A","openingCents":9000000000000000000}]})",
       "The backed-up account \"A\": That amount is too large."},
      // Every setting reads as its key's shape, by the reader of its own page.
      {R"({"app":"Marlow","backupVersion":1,"settings":{"closed_months":"not json"}})",
       "The backed-up setting \"closed_months\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"settings":{"smart_rules":"{\"x\":"}})",
       "The backed-up setting \"smart_rules\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"settings":{"goals":12}})",
       "The backed-up setting \"goals\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"settings":{"business_enabled":"yes"}})",
       "The backed-up setting \"business_enabled\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"settings":{"budgets":{"monthly":{"Food":"a lot"}}}})",
       "The backed-up setting \"budgets\" is damaged."},
      // Those whose unreadable text a change would write over are refused too.
      {R"({"app":"Marlow","backupVersion":1,"settings":{"budget.kinds":{"Rent":"weekly"}}})",
       "The backed-up setting \"budget.kinds\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"settings":{"spending.needs":{"Rent":"often"}}})",
       "The backed-up setting \"spending.needs\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"settings":{"side_rules":["business"]}})",
       "The backed-up setting \"side_rules\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"settings":{"schedule_c_map":{"Ads":8}}})",
       "The backed-up setting \"schedule_c_map\" is damaged."},
      {R"({"app":"Marlow","backupVersion":1,"settings":{"estimated_payments":[{"id":"lost"}]}})",
       "The backed-up setting \"estimated_payments\" is damaged."},
      // The lists' faults come in their order, whatever the file's.
      {R"({"documents":[{"name":" "}],"transactions":[{"day":"x"}],"app":"Marlow","backupVersion":1,)"
       R"("accounts":[{}]})",
       "A backed-up account has no name."},
  };
  // The books are filled first, so a restore that deleted or changed something before refusing
  // would show.
  fill();
  const std::string before = dump_tables(db());
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(report(backup::restore_backup(*app, text)), "! " + message);
  }
  // Checked once after all the cases: no refusal may have written anything, whatever place in the
  // file it came from.
  EXPECT_EQ(dump_tables(db()), before);
}

// The bound is inclusive on both sides: -100,000,000,000 cents as an opening and 100,000,000,000
// as a line are restored, while the refusals above have a line one cent past it.
TEST_F(BackupTest, TheLimitsThemselvesAreRestored) {
  const std::string text =
      R"({"app":"Marlow","backupVersion":1,"accounts":[{"name":"A","openingCents":-100000000000}],)"
      R"("transactions":[{"day":"2026-01-05","amountCents":100000000000,"account":"A"}]})";
  EXPECT_EQ(report(backup::restore_backup(*app, text)),
            R"({"accounts":1,"added":1,"skippedDuplicates":0,"skippedClosed":0,)"
            R"("settingsRestored":[],"documentsRestored":0,"unmatchedPeople":[],"shortened":[]})");
}

// Every text of the file is kept as a statement's are, plain and bounded; what had to be cut is
// said in the answer, and the same file again finds the lines it restored.
TEST_F(BackupTest, TextsAreKeptPlainAndCutToTheirLength) {
  // Repeats a piece n times, so n counts characters even when the piece takes several bytes, as
  // the accented letter does.
  const auto times = [](std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  // The lengths are one past their limits, 1,001 for names and 10,001 for a note and a setting's
  // text. The control and direction characters sit where a name has to match: "Joint" with a
  // hidden mark and "Joint" without must be one account.
  Json sent = {
      {"app", "Marlow"},
      {"backupVersion", 1},
      {"accounts", {{{"name", "Joint\u202e"}, {"institution", times("i", 1'001)}}}},
      {"transactions",
       {{{"day", "2026-01-05"},
         {"amountCents", -100},
         {"account", "Joint\u202e"},
         {"payee", "Cafe\x1b[31m\u202e"},
         {"memo", "POS\n0417"},
         {"category", times("c", 1'001)},
         {"note", times("o", 10'001)},
         {"tags", "a\u2066b"},
         {"merchant", "Blue\tCafe"},
         {"splits",
          {{{"category", times("g", 1'001)}, {"cents", -60}},
           {{"category", "Office"}, {"cents", -40}}}}},
        {{"day", "2026-01-06"},
         {"amountCents", -200},
         {"account", "Joint"},
         {"payee", times("\u00e9", 1'001)}},
        // Longer than the reader takes in at all: still cut to the same length.
        {{"day", "2026-01-07"}, {"amountCents", -300}, {"payee", times("p", 50'000)}}}},
      {"documents", {{{"name", "bill\u202efdp.exe"}, {"kind", times("k", 1'001)}}}},
      {"settings",
       {{"categories.aliases", Json::array({Json::array({"Food\u202e", times("f", 10'001)})})}}},
  };
  // The sentences follow the file's lists: accounts, lines, documents, settings. Cuts of the same
  // field are gathered into one sentence, so the two long payees are counted together with the
  // first of them named.
  const std::vector<std::string> said = {
      "The institution of account 1 of the backup was longer than 1,000 characters, so it was cut "
      "to that length.",
      "The payees of 2 lines of the backup were longer than 1,000 characters, so they were cut to "
      "that length; the first is line 2.",
      "The category of line 1 of the backup was longer than 1,000 characters, so it was cut to "
      "that length.",
      "The split category of line 1 of the backup was longer than 1,000 characters, so it was cut "
      "to that length.",
      "The note of line 1 of the backup was longer than 10,000 characters, so it was cut to that "
      "length.",
      "The kind of document 1 of the backup was longer than 1,000 characters, so it was cut to "
      "that length.",
      "A text of the backed-up setting \"categories.aliases\" was longer than 10,000 characters, "
      "so it was cut to that length.",
  };
  const auto books = other_books();
  App& other = *books->app;
  auto restored = backup::restore_backup(other, sent.dump());
  ASSERT_TRUE(restored) << restored.error().text();
  EXPECT_EQ(restored->added, 3u);
  EXPECT_EQ(restored->shortened, said);

  const Json kept = Json::parse(backup::backup_json(other).value());
  // The third line names no account, so it lands in one with an empty name.
  EXPECT_EQ(kept["accounts"].size(), 2u);  // "Joint", and the "" a line named
  EXPECT_EQ(kept["accounts"][0]["name"], "Joint");
  EXPECT_EQ(kept["accounts"][0]["institution"], times("i", 1'000));
  const Json& lines = kept["transactions"];
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["account"], "Joint");
  // The escape character becomes a blank, and the direction mark goes without leaving one. The
  // rest of the sequence, "[31m", is ordinary text and stays.
  EXPECT_EQ(lines[0]["payee"], "Cafe [31m");
  // A line break becomes a blank, so the memo stays on one line.
  EXPECT_EQ(lines[0]["memo"], "POS 0417");
  EXPECT_EQ(lines[0]["category"], times("c", 1'000));
  EXPECT_EQ(lines[0]["note"], times("o", 10'000));
  // The invisible mark between the letters is taken out and the two close up, unlike the tab in
  // the merchant, which leaves a blank.
  EXPECT_EQ(lines[0]["tags"], "ab");
  EXPECT_EQ(lines[0]["merchant"], "Blue Cafe");
  EXPECT_EQ(lines[0]["splits"][0]["category"], times("g", 1'000));
  // 1,000 characters are kept, which is 2,000 bytes here, so the limit does not count bytes.
  EXPECT_EQ(lines[1]["payee"], times("\u00e9", 1'000));
  EXPECT_EQ(lines[2]["payee"], times("p", 1'000));
  EXPECT_EQ(kept["documents"][0]["name"], "billfdp.exe");
  EXPECT_EQ(kept["documents"][0]["kind"], times("k", 1'000));
  EXPECT_EQ(kept["settings"]["categories.aliases"].dump(),
            Json::array({Json::array({"Food", times("f", 10'000)})}).dump());

  // The same file again: its lines are known, and only what it read is said.
  restored = backup::restore_backup(other, sent.dump());
  ASSERT_TRUE(restored) << restored.error().text();
  EXPECT_EQ(restored->added, 0u);
  // Lines are compared after the same cleaning and cutting. Compared as the file has them, the
  // long payees would never match what is stored, and each restore would add them again.
  EXPECT_EQ(restored->skipped_duplicates, 3u);
  EXPECT_EQ(restored->documents_restored, 0u);
  // The last sentence, about the setting, is missing: the books already have that setting, so the
  // file's value is not taken. The document is not added either, but its sentence is still given.
  EXPECT_EQ(restored->shortened, std::vector<std::string>(said.begin(), said.end() - 1));
}

// The resident memory of this process at its peak since `reset`, past what it held then, in MiB.
std::size_t resident_kib(const std::string& name) {
  // Linux gives the memory figures of the process here, one "Name: value kB" to a line.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(name + ":")) return std::stoul(line.substr(name.size() + 1));
  // A name that is not found, or a status file that cannot be opened, gives 0.
  return 0;
}

// A file's lists are read as a partner's are, keeping what the books keep and leaving the rest
// out as they are read: a setting past its bound, a document's fields past a note's characters
// (of labels cut to a name's length, or a name's length already), a line's split parts past any
// a person can make, which leave the line unsplit. Each entry kept is whole, the answer says so,
// and no value of the file is held whole meanwhile.
TEST_F(BackupTest, ListsAreKeptToWhatTheBooksKeepAsTheyAreRead) {
  // Builds a JSON list of n fields, each with a label of the given length and one cent.
  const auto fields_of = [](int n, std::size_t label) {
    std::string fields = "[";
    for (int i = 0; i < n; ++i)
      fields += (i == 0 ? "" : ",") + std::string(R"({"label":")") + std::string(label, 'L') +
                R"(","cents":1})";
    return fields + "]";
  };
  // Each part holds a text as long as the file's texts are read: 300 of them take more room than
  // the most parts a person can make.
  std::string parts = "[";
  // 300 parts of -1 cent add up to the -300 of the line, so the sum gives no reason to refuse the
  // split; the padding alone makes some 12 million characters.
  for (int i = 0; i < 300; ++i)
    parts += (i == 0 ? "" : ",") + std::string(R"({"category":"Food","cents":-1,"x":")") +
             std::string(40'000, 'x') + "\"}";
  parts += "]";
  // A list of one-letter texts: as a JSON value, twenty times its text.
  std::string ones;
  // 65,536 texts of four characters each make a block of 262,144 bytes; the loop below repeats it
  // until the list reaches 48 MiB, 192 times, which is over twelve million texts.
  for (int i = 0; i < 1 << 16; ++i) ones += R"("a",)";
  std::string hidden = "[";
  while (hidden.size() < (std::size_t{48} << 20)) hidden += ones;
  // The last character is the comma after the last text, and putting the bracket in its place
  // closes the list as valid JSON.
  hidden.back() = ']';
  const std::string text =
      R"({"app":"Marlow","backupVersion":1,"accounts":[{"name":"Joint"}],)"
      R"("documents":[{"name":"Bill.pdf","kind":"Bill","added":"2026-01-05","fields":)" +
      fields_of(500, 5'000) +
      R"(},{"name":"Statement.pdf","kind":"Statement","added":"2026-01-06","fields":)" +
      fields_of(50, 1'000) + R"(}],"settings":{"categories.hidden":)" + hidden +
      R"(},"transactions":[{"day":"2026-01-05","amountCents":-300,"account":"Joint",)"
      R"("payee":"Market","splits":)" +
      parts + "}]}";
  hidden = {};
  const auto books = other_books();
  App& other = *books->app;
  // Writing 5 here makes Linux reset the peak resident size to the present one, so VmHWM below
  // leaves out what building the text took.
  std::ofstream("/proc/self/clear_refs") << "5";
  // Read after the text is built, so the text itself is part of the starting figure.
  const std::size_t before = resident_kib("VmRSS");
  auto restored = backup::restore_backup(other, text);
  const std::size_t peak = resident_kib("VmHWM");
  ASSERT_TRUE(restored) << restored.error().text();
  // The bound is 400 MiB past the start. At twenty times its text, the list of 48 MiB held as one
  // value would take about 960 MiB, so reading it whole would fail this check.
  EXPECT_LT(peak, before + 400 * 1024) << "KiB at the peak past the start";
  EXPECT_EQ(restored->added, 1u);
  EXPECT_EQ(restored->settings_restored, std::vector<std::string>{"categories.hidden"});
  // The split has a sentence of its own because it is dropped whole. The three lists that lost
  // only their rest fit the setting and the field lists of the two documents.
  EXPECT_EQ(restored->shortened,
            (std::vector<std::string>{
                "The field list of document 1 of the backup was longer than 1,000 characters, so "
                "it was cut to that length.",
                "The split of line 1 of the backup had more parts than the books keep, so that "
                "line was restored without its split.",
                "3 lists in the backup held more than the books keep, so the rest of each was left "
                "out."}));
  const auto setting = other.db().get_setting("categories.hidden").value();
  ASSERT_TRUE(setting);
  EXPECT_LE(setting->size(), text_limits::kSettingBytes);
  // The setting is cut between entries, so what is stored is still a complete JSON list that its
  // page can read.
  EXPECT_TRUE(fin_core::json::parse(*setting));
  const auto docs = fin_db::documents::list_documents(other.db(), "").value();
  ASSERT_EQ(docs.size(), 2u);
  for (const auto& doc : docs) {
    SCOPED_TRACE(doc.name);
    EXPECT_LE(fin_core::text::char_count(doc.fields), text_limits::kFieldsChars);
    const auto kept_fields = Json::parse(doc.fields);
    // An entry with a label of 1,000 letters is 1,022 characters. Nine with their commas and
    // brackets come to 9,208, and a tenth would make 10,231, past the 10,000 of a note. Both
    // documents end alike, though one had labels of 5,000 letters.
    EXPECT_EQ(kept_fields.size(), 9u);
    for (const auto& f : kept_fields)
      EXPECT_EQ(f["label"].get<std::string>(), std::string(1'000, 'L'));
  }
  // A split with some of its parts missing would no longer add up to the line, so none of it is
  // kept.
  EXPECT_TRUE(fin_db::splits::all_splits(other.db()).value().empty());
}

// A line split into as many parts as a person may make, and one of long categories, come back
// from the program's own backup whole, each part in its place.
TEST_F(BackupTest, ALinesSplitAsAPersonMadeItComesBackWhole) {
  const auto checking = account("Checking");
  // The amounts fit the parts made below: 1,200 of -100 cents are -120,000, and 80 of them are
  // -8,000.
  const auto many = line(checking, "2026-01-05", -120'000, "Warehouse");
  const auto wide = line(checking, "2026-01-06", -8'000, "Stationer");
  std::vector<transactions::SplitPart> parts;
  for (int i = 0; i < 1'200; ++i) parts.push_back({fmt::format("Part {}", i), -100, std::nullopt});
  // Each category is a number padded to 800 digits, below the 1,000 at which a category is cut but
  // 64,000 characters in all for the one line.
  std::vector<transactions::SplitPart> long_names;
  for (int i = 0; i < 80; ++i)
    long_names.push_back({fmt::format("{:0800}", i), -100, std::nullopt});
  // The splits are made through the function of the transactions page, so they are within what a
  // person may make, and the restore must not be stricter than that.
  ASSERT_TRUE(transactions::set_splits(*app, many, parts));
  ASSERT_TRUE(transactions::set_splits(*app, wide, long_names));
  const auto books = other_books();
  const auto restored = backup::restore_backup(*books->app, file());
  ASSERT_TRUE(restored) << restored.error().text();
  // Nothing may be reported as cut, since the program wrote this file itself.
  EXPECT_TRUE(restored->shortened.empty());
  const auto kept = fin_db::splits::all_splits(books->app->db()).value();
  // Only the parts are compared. The ids of the lines belong to each database and need not agree
  // between the two.
  std::vector<std::vector<fin_db::ledger::Split>> got;
  for (const auto& [id, split] : kept) got.push_back(split);
  const auto made = fin_db::splits::all_splits(db()).value();
  std::vector<std::vector<fin_db::ledger::Split>> want;
  for (const auto& [id, split] : made) want.push_back(split);
  ASSERT_EQ(want.size(), 2u);
  // Makes sure that the source really holds the large split; otherwise two equally short lists
  // would pass the comparison.
  EXPECT_EQ(want[0].size(), 1'200u);
  EXPECT_EQ(got, want);
}

// A file refused for a setting leaves nothing behind that would refuse the next, good file.
TEST_F(BackupTest, AGoodFileRestoresAfterABadOne) {
  fill();
  const std::string written = file();
  const auto books = other_books();
  App& other = *books->app;
  Json bad = Json::parse(written);
  // The setting is a string whose text breaks off, so the file as a whole is valid JSON and the
  // fault is found only when the setting is read by its shape.
  bad["settings"]["smart_rules"] = "{\"x\":";
  EXPECT_EQ(report(backup::restore_backup(other, bad.dump(2))),
            "! The backed-up setting \"smart_rules\" is damaged.");
  // Had the broken text been stored, the books would keep it as their own value, and later
  // restores would have to deal with it.
  EXPECT_EQ(other.db().get_setting("smart_rules").value(), std::nullopt);
  const auto restored = backup::restore_backup(other, written);
  ASSERT_TRUE(restored) << restored.error().text();
  // The books are as good as untouched, so all seven lines are new to them.
  EXPECT_EQ(restored->added, 7u);
}

// The file is read as a stream, as its JSON value reads: a member given twice counts as the
// last, and a list that is no array holds nothing.
TEST_F(BackupTest, TheStreamReadsAsTheValueWould) {
  const std::string line = R"({"day":"2026-01-05","amountCents":-5,"account":"A"})";
  // The first list of a repeated member has a bad day, yet the file is accepted, because only the
  // last one counts; in the same way a last member that is an object empties the list before it. A
  // "transactions" nested inside another member is not the file's own list, and text after the
  // closing brace makes the file invalid.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"app":"Marlow","backupVersion":1,"transactions":[{"day":"x"}],"transactions":[)" + line +
           "]}",
       "1 added"},
      {R"({"app":"Marlow","backupVersion":1,"transactions":[)" + line +
           R"(],"transactions":{"day":"x"}})",
       "0 added"},
      {R"({"app":"Marlow","app":"other","backupVersion":1})", "! That file isn't a Marlow backup."},
      {R"({"app":"Marlow","backupVersion":2,"backupVersion":1,"transactions":[)" + line + "]}",
       "1 added"},
      {R"({"app":"Marlow","backupVersion":1,"x":[[{"transactions":[1]}]]} )", "0 added"},
      {R"({"app":"Marlow","backupVersion":1} x)",
       "! That file isn't a Marlow backup (it isn't valid JSON)."},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    // Each case gets books of its own, as the same line restored twice would count as a duplicate
    // and add 0.
    const auto books = other_books();
    const auto r = backup::restore_backup(*books->app, text);
    EXPECT_EQ(r ? std::to_string(r->added) + " added" : "! " + r.error().text(), want);
  }
}

TEST_F(BackupTest, AFailedWriteLeavesEveryTableAsItWas) {
  fill();
  const std::string written = file();
  const auto books = other_books();
  App& other = *books->app;
  // A setting of these books that the restore must not replace, neither when it fails nor when it
  // succeeds.
  ASSERT_TRUE(other.db().set_setting("budgets", "kept"));
  // Temporary tables and triggers belong to one connection, so they must be made on the one that
  // the restore writes through.
  sqlite3* conn = fin_db::detail::DbAccess::conn(other.db());
  const auto run = [&](const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  };
  // The n-th write into any table of the books fails.
  run("CREATE TEMP TABLE countdown(n INTEGER)");
  std::string triggers;
  for (const char* table : {"account", "category", "txn", "setting", "document", "split",
                            "receipt_link", "import_span", "txn_history"}) {
    for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
      // Each write to a table lowers n by one and is refused when n reaches 0. With n = 3 the
      // first two writes pass and the third is aborted; with n above the number of writes it never
      // gets to 0 and the restore goes through.
      triggers += fmt::format(
          "CREATE TEMP TRIGGER fail_{1}_{0} BEFORE {0} ON main.{1} BEGIN "
          "UPDATE countdown SET n = n - 1; "
          "SELECT RAISE(ABORT, 'write refused') WHERE (SELECT n FROM countdown) = 0; END;",
          op, table);
    }
  }
  run(triggers);
  // Taken once, before the first try, so each failed restore is measured against the same state
  // and leftovers cannot add up unseen.
  const std::string before = dump_tables(other.db());
  bool finished = false;
  // The failure moves one write further each time, so every write of the restore gets its turn.
  // The bound of 200 just keeps a restore that never succeeds from looping for ever.
  for (int n = 1; n < 200 && !finished; ++n) {
    SCOPED_TRACE(n);
    // The count is set afresh, because the writes of the last try have lowered it or their
    // rollback has put it back.
    run("DELETE FROM countdown; INSERT INTO countdown VALUES (" + std::to_string(n) + ")");
    const auto r = backup::restore_backup(other, written);
    if (r) {
      finished = true;
      break;
    }
    // The error must be the one from the trigger, so that a restore failing for some other reason
    // does not pass for a tested write.
    EXPECT_NE(r.error().text().find("write refused"), std::string::npos) << r.error().text();
    EXPECT_EQ(dump_tables(other.db()), before);
  }
  // If no try succeeded, the loop would have ended without reaching the last write.
  EXPECT_TRUE(finished);
  // The last try got through whole.
  EXPECT_EQ(other.db().get_setting("budgets").value(), "kept");
  // Everything else equals the file. "kept" is not JSON, so the backup gives it as a plain string.
  Json expect = Json::parse(written);
  Json got = Json::parse(backup::backup_json(other).value());
  expect["settings"]["budgets"] = "kept";
  EXPECT_EQ(got, expect);
}

TEST(BackupSettings, EveryKeyTheFileCarriesHasAShape) {
  // A restore checks each setting by its shape, so a key added to the backup without one would
  // have no reader to check it.
  for (const std::string_view key : backup::kSettingKeys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(setting_shapes::known(key));
  }
  // Texts the pages write read; a few that they could not read do not.
  const std::tuple<std::string_view, std::string, bool> cases[] = {
      {"closed_months", R"(["2026-01"])", true},
      {"closed_months", R"([2026])", false},
      {"goals", "", true},
      {"goals", "[]", true},
      {"categories.hidden", R"(["Fees"])", true},
      {"categories.hidden", R"({"Fees":1})", false},
      {"refine.kept", R"({"inflation":"2.5"})", true},
      {"refine.kept", R"({"inflation":2.5})", false},
      {"plan_vs_actual", " ", true},
      {"business_enabled", "0", true},
      {"household", household::Household::sample().serialize(), true},
      {"household", R"({"people":)", false},
  };
  for (const auto& [key, text, reads] : cases) {
    SCOPED_TRACE(std::string(key) + " " + std::string(text));
    // fault gives a message for a text that does not read and nothing for one that does. An empty
    // or blank text counts as readable where the cases say so, as for "goals" and
    // "plan_vs_actual".
    EXPECT_EQ(!setting_shapes::fault(key, text).has_value(), reads);
  }
}

// People are paired in three passes: by equal key, then by name, then by place in the list, the
// last only if both lists have the same length. An earlier pass wins over a later one.
TEST(BackupPeople, Passes) {
  using backup::Person;
  struct Case {
    const char* what;
    std::vector<Person> file;
    std::vector<Person> household;
    // From the key in the file to the key in the household.
    std::map<std::string, std::string, std::less<>> map;
    // The names of those without a partner, in the file's order; an empty name is listed as it is.
    std::vector<std::string> unmatched;
  };
  // Two cases to trace: with three people against two, p2 pairs by key, and "One" and the nameless
  // one stay unmatched although h1 is free. With two against two, "Kim" pairs with "Lee" by place
  // alone, since neither key nor name agrees.
  const Case cases[] = {
      {"same key, whatever the name",
       {{"p1", "Ann"}, {"p2", "Ben"}},
       {{"p2", "Bea"}, {"p1", "Al"}},
       {{"p1", "p1"}, {"p2", "p2"}},
       {}},
      {"same name, trimmed, letter case aside",
       {{"x9", "  alex "}},
       {{"k1", "Kim"}, {"a7", "Alex"}},
       {{"x9", "a7"}},
       {}},
      {"by place when the lists are as long",
       {{"f1", "One"}, {"f2", "Two"}},
       {{"h1", "Uno"}, {"h2", "Dos"}},
       {{"f1", "h1"}, {"f2", "h2"}},
       {}},
      {"no place pass for lists of other lengths",
       {{"f1", "One"}, {"p2", "Two"}, {"f3", ""}},
       {{"h1", "Uno"}, {"p2", "Dos"}},
       {{"p2", "p2"}},
       {"One", ""}},
      {"a blank name never pairs by name",
       {{"f1", " "}, {"f2", "Kim"}, {"f3", "Lee"}},
       {{"h1", " "}, {"h2", "kim"}},
       {{"f2", "h2"}},
       {" ", "Lee"}},
      {"by place, a blank name too",
       {{"f1", " "}, {"f2", "Kim"}},
       {{"h1", " "}, {"h2", "Lee"}},
       {{"f1", "h1"}, {"f2", "h2"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto people = backup::match(c.file, c.household);
    EXPECT_EQ(people.map, c.map);
    EXPECT_EQ(people.unmatched(), c.unmatched);
  }

  // The key is trimmed and must be a text that is not empty: the entries with "", with a number
  // and with no id are left out. A missing name becomes an empty one and does not cost the person
  // their place.
  const auto read = backup::people_of(Json::parse(
      R"({"people":[{"id":" p1 ","name":"Ann"},{"id":""},{"id":3},{"name":"x"},{"id":"p2"}]})"));
  EXPECT_EQ(read, (std::vector<Person>{{"p1", "Ann"}, {"p2", ""}}));
  // A "people" that is no list counts as nobody, not as an error.
  EXPECT_TRUE(backup::people_of(Json::parse(R"({"people":{}})")).empty());

  // A map of each key to itself, for owners that need no translation.
  const auto same = backup::same_keys(read);
  // "joint" is accepted in any letter case and with blanks around it. A key must be one of the
  // people, so "p3", a key with a blank inside, one of 65 letters and a missing owner all give
  // none.
  const std::pair<std::optional<std::string>, std::string> owners[] = {
      {"p1", "p1"},    {" JOINT ", "joint"},           {"Joint", "joint"},     {"p3", "none"},
      {"p 1", "none"}, {std::string(65, 'a'), "none"}, {std::nullopt, "none"},
  };
  for (const auto& [text, want] : owners) {
    const auto owner = same.owner(text);
    EXPECT_EQ(owner ? std::string(owner->text()) : "none", want) << text.value_or("(none)");
  }
}

}  // namespace
}  // namespace fin_app
