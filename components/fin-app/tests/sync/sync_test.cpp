// Household sync between two computers: two applications over two encrypted stores with fixed
// clocks, sharing one temporary folder.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "app_fixture.hpp"
#include "books/twin_books.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/trash.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/goals/goals.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/import/import.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/gids.hpp"
#include "fin_db/manual.hpp"
#include "fin_db/sync_apply.hpp"
#include "fin_db/visibility.hpp"
#include "fin_sync/folder.hpp"
#include "fin_sync/household.hpp"
#include "fin_sync/labels.hpp"
#include "fin_sync/members.hpp"
#include "fin_sync/pair.hpp"
#include "fin_sync/seal.hpp"

namespace fin_app::testing {
namespace {

namespace fs = std::filesystem;
using sync::FolderReport;

constexpr std::uint64_t kNow = 1'773'576'000'000;  // 2026-03-15 12:00 UTC
constexpr std::uint64_t kDay = 86'400'000;

struct Computer {
  TempDir dir;
  std::shared_ptr<fin_core::FixedClock> clock =
      std::make_shared<fin_core::FixedClock>(day("2026-03-15"));
  std::optional<App> app;
  Computer() {
    auto db = fin_db::Db::open_encrypted(dir / "marlow.db", kKey);
    EXPECT_TRUE(db) << db.error().text();
    app.emplace(std::move(*db), clock);
  }
  fin_db::Db& db() { return app->db(); }
  // Runs fixed test SQL on the store's connection; its error text, or "".
  std::string sql(const std::string& text) {
    const auto r = fin_db::detail::exec(fin_db::detail::DbAccess::conn(db()), text.c_str());
    return r ? "" : r.error().detail();
  }
  std::int64_t account(std::string_view name) {
    return fin_db::accounts::add_account(db(), name, "checking", std::nullopt, std::nullopt)->value;
  }
  std::int64_t line(std::int64_t account, std::string_view payee, std::int64_t cents) {
    const auto id = fin_app::transactions::add_transaction(*app, account, day("2026-03-10"), payee,
                                                           cents, "Groceries", "");
    EXPECT_TRUE(id) << id.error().text();
    return id ? *id : 0;
  }
  // Payee and note of every line, by payee.
  std::map<std::string, std::string> lines() {
    std::map<std::string, std::string> out;
    const auto rows =
        fin_app::transactions::all_transactions(*app, day("2000-01-01"), day("2100-01-01"));
    EXPECT_TRUE(rows);
    for (const auto& t : *rows) out[t.payee] = t.note + "|" + std::to_string(t.amount_cents);
    return out;
  }
  std::string device() { return *sync::device_id(*app); }
  FolderReport sync(std::uint64_t now = kNow) {
    auto r = sync::sync_now(*app, now);
    EXPECT_TRUE(r) << r.error().text();
    return r && *r ? **r : FolderReport{};
  }
  // Every row, setting and recorded field, to tell whether a refused file changed anything.
  std::string digest() {
    std::string out;
    const auto settings = db().settings_with_prefix("");
    EXPECT_TRUE(settings);
    for (const auto& [k, v] : *settings)
      if (k != "sync.last") out += k + "=" + v + "\n";  // kept after every cycle, by design
    for (const auto& [payee, rest] : lines()) out += payee + ":" + rest + "\n";
    const auto everything = *fin_db::sync_apply::sync_everything(db());
    for (const auto& f : everything.fields) out += f.gid + f.field + f.at + f.value.dump() + "\n";
    return out;
  }
};

class SyncTest : public ::testing::Test {
 protected:
  // A household started on `a` in the shared folder, joined by `b`, accepted by `a`.
  void pair() {
    auto invite = sync::create_household(*a_.app, shared_.path(), day("2026-03-15"));
    ASSERT_TRUE(invite) << invite.error().text();
    auto joined = sync::join_household(*b_.app, shared_.path(), invite->code, day("2026-03-16"));
    ASSERT_TRUE(joined) << joined.error().text();
    auto pending = sync::pending_joins(*a_.app);
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->size(), 1u);
    EXPECT_EQ((*pending)[0].phrase, joined->phrase);
    EXPECT_EQ((*pending)[0].device, b_.device());
    ASSERT_TRUE(sync::accept_join(*a_.app, b_.device()));
  }
  // How `a_` seals its change files, and the folder they go in.
  struct Sealing {
    sync::Secrets record;
    fin_sync::household::Keys keys;
    fin_sync::folder::Folder folder;
  };
  Sealing sealing() {
    auto record = sync::secrets(*a_.app)->value();
    auto keys = *fin_sync::household::keys_of(record);
    fin_sync::folder::Folder folder(record.folder);
    return {std::move(record), std::move(keys), std::move(folder)};
  }
  fs::path device_folder(Computer& c) {
    return fs::path(sync::secrets(*c.app)->value().folder) / "devices" / c.device();
  }
  // Both send, then both read.
  void round() {
    a_.sync();
    b_.sync();
    a_.sync();
  }

  TempDir shared_;
  Computer a_, b_;
};

TEST_F(SyncTest, PairingShowsOnePhraseAndRefusesWhatDoesNotFit) {
  // A relative folder would land under whatever folder the program runs in.
  const std::string full_path = std::string(fin_app::library::kFullPathNeeded);
  EXPECT_EQ(outcome(sync::create_household(*a_.app, "relative", day("2026-03-15")),
                    [](auto&) { return "made"; }),
            full_path);
  EXPECT_FALSE(fs::exists("relative"));
  EXPECT_EQ(outcome(sync::join_household(*b_.app, "relative",
                                         fin_sync::pair::format_code(fin_sync::pair::new_code()),
                                         day("2026-03-15")),
                    [](auto&) { return "joined"; }),
            full_path);
  EXPECT_EQ(outcome(sync::join_household(*b_.app, shared_.path(), "ABCD", day("2026-03-15")),
                    [](auto&) { return "joined"; }),
            "That code isn't right: it has 26 letters and numbers.");
  EXPECT_EQ(outcome(sync::join_household(*b_.app, shared_.path(),
                                         fin_sync::pair::format_code(fin_sync::pair::new_code()),
                                         day("2026-03-15")),
                    [](auto&) { return "joined"; }),
            "No invite here yet. Choose the folder your partner chose (it holds \"Marlow "
            "Household\").");
  pair();
  EXPECT_EQ(outcome(sync::accept_join(*a_.app, b_.device())), "That device is already a partner.");
  EXPECT_EQ(outcome(sync::create_household(*a_.app, shared_.path(), day("2026-03-15")),
                    [](auto&) { return "made"; }),
            "This computer is already in a household.");
  const auto sa = sync::household_status(*a_.app);
  const auto sb = sync::household_status(*b_.app);
  ASSERT_TRUE(sa && sb);
  EXPECT_TRUE(sa->paired && sb->paired);
  ASSERT_TRUE(sa->phrase && sb->phrase);
  EXPECT_EQ(*sa->phrase, *sb->phrase);
  EXPECT_EQ(sa->partners, std::vector<std::string>{b_.device()});
  EXPECT_TRUE(sa->partners_gone.empty());
}

TEST_F(SyncTest, ChangesTravelBothWaysAndConflictsCanBeUndone) {
  const auto checking = a_.account("Checking");
  const auto milk = a_.line(checking, "Milk Shop", -450);
  pair();
  round();
  EXPECT_EQ(b_.lines(), (std::map<std::string, std::string>{{"Milk Shop", "|-450"}}));
  const auto b_milk =
      fin_app::transactions::all_transactions(*b_.app, day("2000-01-01"), day("2100-01-01"))
          ->at(0)
          .id;
  b_.line(fin_db::gids::id_of_gid(b_.db(), "account",
                                  **fin_db::gids::gid_of(a_.db(), "account", checking))
              ->value(),
          "Bakery", -300);
  round();
  EXPECT_EQ(a_.lines(), b_.lines());
  EXPECT_TRUE(a_.lines().contains("Bakery"));

  // Both change the same note before syncing: the later stamp wins, and the computer whose
  // change lost lists it.
  ASSERT_TRUE(fin_app::transactions::set_note_tags(*a_.app, milk, "from a", ""));
  ASSERT_TRUE(fin_app::transactions::set_note_tags(*b_.app, b_milk, "from b", ""));
  b_.sync(kNow + 1000);
  a_.sync(kNow + 2000);
  const auto report = b_.sync(kNow + 3000);
  EXPECT_EQ(report.merge.conflicts, 1u);
  EXPECT_EQ(a_.lines().at("Milk Shop"), "from a|-450");
  EXPECT_EQ(b_.lines().at("Milk Shop"), "from a|-450");
  const auto open = sync::conflicts(*b_.app);
  ASSERT_TRUE(open);
  ASSERT_EQ(open->size(), 1u);
  EXPECT_EQ((*open)[0].lost, "from b");
  ASSERT_TRUE(sync::settle_conflict(*b_.app, (*open)[0].id, true));
  EXPECT_EQ(outcome(sync::settle_conflict(*b_.app, (*open)[0].id, true)),
            "That conflict is already settled.");
  b_.sync(kNow + 4000);
  a_.sync(kNow + 5000);
  EXPECT_EQ(a_.lines().at("Milk Shop"), "from b|-450");
  EXPECT_EQ(b_.lines().at("Milk Shop"), "from b|-450");
  const auto last = sync::household_status(*a_.app)->last;
  ASSERT_TRUE(last);
  EXPECT_EQ(last->at_ms, kNow + 5000);
  EXPECT_EQ(last->received, 1u);
}

TEST_F(SyncTest, ALocalEditWinsOverAPartnerWhoseClockRunsAhead) {
  const auto checking = a_.account("Checking");
  const auto milk = a_.line(checking, "Milk Shop", -450);
  pair();
  a_.sync(kNow + 2 * kDay);  // a's clock is two days ahead of b's
  b_.sync(kNow);
  const auto b_milk =
      fin_app::transactions::all_transactions(*b_.app, day("2000-01-01"), day("2100-01-01"))
          ->at(0)
          .id;
  ASSERT_TRUE(fin_app::transactions::set_note_tags(*b_.app, b_milk, "later here", ""));
  b_.sync(kNow + 1000);
  a_.sync(kNow + 2 * kDay + 1000);
  EXPECT_EQ(a_.lines().at("Milk Shop"), "later here|-450");
  (void)milk;
}

TEST_F(SyncTest, PrivacyKeepsBalanceOnlyLinesAndPrivateDetailsHome) {
  const auto checking = a_.account("Checking");
  const auto savings = a_.account("Savings");
  a_.line(checking, "Pharmacy", -1200);
  const auto gift = a_.line(checking, "Gift Shop", -2500);
  a_.line(savings, "Interest", 300);
  ASSERT_TRUE(fin_app::accounts::set_account_visibility(*a_.app, savings, "balance"));
  ASSERT_TRUE(fin_db::visibility::set_txn_private(a_.db(), gift, true));
  pair();
  round();
  const auto lines = b_.lines();
  EXPECT_FALSE(lines.contains("Interest"));
  EXPECT_FALSE(lines.contains("Gift Shop"));
  EXPECT_EQ(lines.at("Private"), "|-2500");
  std::map<std::string, std::int64_t> balances;
  const auto accounts = fin_app::accounts::list(*b_.app);
  ASSERT_TRUE(accounts);
  for (const auto& row : *accounts) balances[row.name] = row.balance_cents;
  EXPECT_EQ(balances.at("Savings"), 300);
  // A line added to b's copy of the balance-only account would stay on b alone.
  const auto b_savings = *fin_db::gids::id_of_gid(
      b_.db(), "account", **fin_db::gids::gid_of(a_.db(), "account", savings));
  ASSERT_TRUE(b_savings);
  EXPECT_EQ(outcome(fin_app::transactions::add_transaction(*b_.app, *b_savings, day("2026-03-12"),
                                                           "Deposit", 100, std::nullopt, ""),
                    [](auto&) { return "added"; }),
            "A partner shares this account as its balance only, so its lines are kept on the "
            "partner's computer. Add or import this one there.");
  EXPECT_EQ(outcome(fin_app::statement_import::import_rows(
                        *b_.app, {{day("2026-03-12"), fin_core::money::Money(100), "Deposit", ""}},
                        std::nullopt, std::nullopt, "Savings", "checking"),
                    [](auto&) { return "imported"; }),
            "A partner shares this account as its balance only, so its lines are kept on the "
            "partner's computer. Add or import this one there.");
  // The partner's write to the masked payee never lands on the real line.
  const auto b_gift =
      *fin_db::gids::id_of_gid(b_.db(), "txn", **fin_db::gids::gid_of(a_.db(), "txn", gift));
  ASSERT_TRUE(fin_app::transactions::set_note_tags(*b_.app, *b_gift, "seen", ""));
  round();
  EXPECT_TRUE(a_.lines().contains("Gift Shop"));
  EXPECT_EQ(a_.lines().at("Gift Shop"), "|-2500");

  // Shared whole again, the account takes b's lines, and they reach a.
  ASSERT_TRUE(fin_app::accounts::set_account_visibility(*a_.app, savings, "shared"));
  round();
  ASSERT_TRUE(fin_app::transactions::add_transaction(*b_.app, *b_savings, day("2026-03-12"),
                                                     "Deposit", 100, std::nullopt, ""));
  round();
  EXPECT_TRUE(a_.lines().contains("Deposit"));

  // Balance-only, then private (b's copy goes), then shared whole again: b may add lines again.
  for (const char* level : {"balance", "private", "shared"}) {
    ASSERT_TRUE(fin_app::accounts::set_account_visibility(*a_.app, savings, level));
    round();
  }
  const auto b_again = *fin_db::gids::id_of_gid(
      b_.db(), "account", **fin_db::gids::gid_of(a_.db(), "account", savings));
  ASSERT_TRUE(b_again);
  EXPECT_TRUE(fin_app::transactions::add_transaction(*b_.app, *b_again, day("2026-03-13"), "Refund",
                                                     50, std::nullopt, ""));
}

TEST_F(SyncTest, RefusedFilesChangeNothingAndGapsWaitForTheMissingFile) {
  const auto checking = a_.account("Checking");
  pair();
  round();
  const auto a_folder = device_folder(a_);
  a_.line(checking, "One", -100);
  a_.sync(kNow + 1000);
  a_.line(checking, "Two", -200);
  a_.sync(kNow + 2000);
  const auto seqs =
      *fin_sync::folder::Folder(a_folder.parent_path().parent_path()).seqs(a_.device());
  ASSERT_GE(seqs.size(), 3u);
  const auto second_last = a_folder / fin_sync::folder::change_name(seqs[seqs.size() - 2]);
  const auto last = a_folder / fin_sync::folder::change_name(seqs.back());

  // A flipped byte in the sealed text: its problem sentence, and the store as it was.
  std::string bytes = read_file(second_last);
  const std::string kept = bytes;
  bytes[bytes.size() / 2] ^= 1;
  fs::remove(second_last);
  write_file(second_last, bytes);
  const std::string before = b_.digest();
  auto report = b_.sync(kNow + 3000);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_TRUE(report.problems[0].starts_with(
      fmt::format("A partner file ({}/{}) was not merged: ", a_.device(), seqs[seqs.size() - 2])))
      << report.problems[0];
  EXPECT_EQ(b_.digest(), before);

  // A file that has not arrived yet: the later one waits for it.
  fs::remove(second_last);
  report = b_.sync(kNow + 4000);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0], fmt::format("A partner file ({}/{}) hasn't arrived yet.",
                                            a_.device(), seqs[seqs.size() - 2]));
  EXPECT_FALSE(b_.lines().contains("Two"));
  write_file(second_last, kept);
  report = b_.sync(kNow + 5000);
  EXPECT_TRUE(report.problems.empty());
  EXPECT_TRUE(b_.lines().contains("One"));
  EXPECT_TRUE(b_.lines().contains("Two"));
  (void)last;
}

// A file read in pieces is applied a piece at a time, each in a transaction of its own: a line
// whose account comes in a later piece is written with it, a piece that fails to write is taken
// back with the partner's cursor left before the file, and the next cycle takes the file again,
// the pieces already in ignored as seen.
TEST_F(SyncTest, AFileReadInPiecesIsAppliedAPieceAtATimeAndTakenAgainAfterAFailure) {
  pair();
  round();
  struct PiecesOfThree {
    PiecesOfThree() { sync::set_read_pieces_for_tests(3); }
    ~PiecesOfThree() { sync::set_read_pieces_for_tests(0); }
  } pieces;
  const auto [record, keys, folder] = sealing();
  const auto listed = *folder.seqs(a_.device());
  const std::uint64_t seq = listed.empty() ? 1 : listed.back() + 1;
  const fin_sync::clock::Hlc at{kNow + 10'000, 0, a_.device()};
  using fin_sync::op::Op;
  std::vector<Op> ops;
  for (const char* payee : {"Early", "Boom"}) {
    const std::string gid = std::string("t:") + payee;
    for (const Op& op :
         {Op::set("txn", gid, "account", "a:later", at),
          Op::set("txn", gid, "day", "2026-03-01", at), Op::set("txn", gid, "cents", -5, at),
          Op::set("txn", gid, "payee", payee, at)})
      ops.push_back(op);
  }
  ops.push_back(Op::set("account", "a:later", "name", "Later", at));
  ops.push_back(Op::set("account", "a:later", "kind", "checking", at));
  ASSERT_TRUE(folder.write(
      a_.device(), seq,
      fin_sync::seal::seal(fin_sync::seal::Batch::make(keys.household, a_.device(), seq, ops),
                           keys.key, keys.signer)));
  ASSERT_EQ(b_.sql("CREATE TRIGGER fault BEFORE INSERT ON txn WHEN NEW.payee = 'Boom' "
                   "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;"),
            "");
  const auto cursor = [&] { return *fin_db::sync_apply::sync_cursor(b_.db(), a_.device()); };
  const auto before = cursor();
  // The books are let go between pieces: a person's write made there stands, whatever a later
  // piece does.
  const auto everyday = b_.account("Everyday");
  bool typed = false;
  const WithBooks books([&](const std::function<void(App&)>& step) {
    step(*b_.app);
    if (!typed && *fin_db::sync_apply::sync_waiting_count(b_.db()) != 0) {
      typed = true;
      b_.line(everyday, "Typed meanwhile", -700);
    }
  });
  const auto held = sync::sync_now(books, kNow + 20'000);
  ASSERT_TRUE(held && *held) << (held ? "" : held.error().text());
  const FolderReport& failed = **held;
  EXPECT_TRUE(typed);
  EXPECT_TRUE(b_.lines().contains("Typed meanwhile"));
  ASSERT_EQ(failed.problems.size(), 1u);
  EXPECT_EQ(failed.problems[0],
            fmt::format("A partner file ({}/{}) was not merged: database error: disk trouble.",
                        a_.device(), seq));
  EXPECT_EQ(cursor(), before);
  EXPECT_FALSE(b_.lines().contains("Early"));
  // Once the fault has passed, the next cycle applies the rest.
  ASSERT_EQ(b_.sql("DROP TRIGGER fault"), "");
  const auto report = b_.sync(kNow + 30'000);
  EXPECT_EQ(report.files_read, 1u);
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(report.merge.applied + report.merge.ignored, ops.size());
  EXPECT_EQ(cursor(), static_cast<std::int64_t>(seq));
  const auto rows =
      *fin_app::transactions::all_transactions(*b_.app, day("2026-03-01"), day("2026-03-01"));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) EXPECT_EQ(row.account, "Later");
}

// Refunds and transfers are marked once after the files a cycle applies, in a step of its own:
// one left due by a cycle that did not reach it is taken by the next.
TEST_F(SyncTest, MarkingDueAfterAppliedFilesIsDoneOnceAndNeverLeftUndone) {
  const auto checking = a_.account("Checking");
  pair();
  round();
  a_.line(checking, "One", -100);
  a_.sync(kNow + 1000);
  b_.sync(kNow + 2000);
  EXPECT_TRUE(b_.lines().contains("One"));
  EXPECT_FALSE(*b_.db().get_setting("sync.marks_due"));

  // As a cycle stopped between its files and the marking leaves it: lines of a transfer pair
  // written without marking, the marking still due.
  const auto from = b_.account("Everyday");
  const auto to = b_.account("Rainy day");
  for (const auto& [account, cents] : {std::pair{from, -5000}, std::pair{to, 5000}})
    ASSERT_TRUE(fin_db::manual::add_manual_txn(
        b_.db(), {fin_db::ledger::AccountId{account}, day("2026-03-11"), cents, "Move", "",
                  std::nullopt, std::nullopt}));
  ASSERT_TRUE(b_.db().set_setting("sync.marks_due", "1"));
  b_.sync(kNow + 3000);
  EXPECT_FALSE(*b_.db().get_setting("sync.marks_due"));
  const auto rows =
      *fin_app::transactions::all_transactions(*b_.app, day("2026-03-11"), day("2026-03-11"));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) EXPECT_EQ(row.category, "Transfer") << row.amount_cents;
}

// Refunds and transfers marked after a partner's lines are this computer's own reading of them,
// as the apply's writes are: none of those marks is sent back to the partners.
TEST_F(SyncTest, MarksMadeAfterAPartnersFilesAreNotSentBack) {
  pair();
  round();
  const auto from = a_.account("Everyday");
  const auto to = a_.account("Rainy day");
  // Lines of a transfer pair that a's books have not marked.
  for (const auto& [account, cents] : {std::pair{from, -5000}, std::pair{to, 5000}})
    ASSERT_TRUE(fin_db::manual::add_manual_txn(
        a_.db(), {fin_db::ledger::AccountId{account}, day("2026-03-11"), cents, "Move", "",
                  std::nullopt, std::nullopt}));
  a_.sync(kNow + 1000);
  b_.sync(kNow + 2000);
  const auto rows =
      *fin_app::transactions::all_transactions(*b_.app, day("2026-03-11"), day("2026-03-11"));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) EXPECT_EQ(row.category, "Transfer") << row.amount_cents;
  EXPECT_EQ(b_.sync(kNow + 3000).sent, 0u);
}

// A member's file may carry texts of any length: each is kept as the books keep outside texts,
// plain and within its bound, cut as the file is read whether it is read whole or in pieces, and
// the cycle says so once.
TEST_F(SyncTest, APartnersLongTextsAreKeptPlainAndWithinTheBooksBounds) {
  pair();
  round();
  const auto [record, keys, folder] = sealing();
  using fin_sync::op::Op;
  std::string payee;
  for (int i = 0; i < 1500; ++i) payee += "\xC3\xA9";  // characters of two bytes
  const std::string memo = "Lunch\x01with the team " + std::string(5000, 'm');
  std::uint64_t now = kNow + 10'000;
  for (const std::size_t pieces : {0, 3}) {
    SCOPED_TRACE(pieces);
    sync::set_read_pieces_for_tests(pieces);
    const auto listed = *folder.seqs(a_.device());
    const std::uint64_t seq = listed.empty() ? 1 : listed.back() + 1;
    const std::string gid = fmt::format("t:long{}", pieces);
    const std::string account = fmt::format("a:long{}", pieces);
    const fin_sync::clock::Hlc at{now, 0, a_.device()};
    const std::vector<Op> ops{Op::set("account", account, "name", std::string(1200, 'A'), at),
                              Op::set("account", account, "kind", "checking", at),
                              Op::set("txn", gid, "account", account, at),
                              Op::set("txn", gid, "day", "2026-03-02", at),
                              Op::set("txn", gid, "cents", -5, at),
                              Op::set("txn", gid, "payee", payee, at),
                              Op::set("txn", gid, "memo", memo, at),
                              Op::set("txn", gid, "note", std::string(12'000, 'n'), at)};
    ASSERT_TRUE(folder.write(
        a_.device(), seq,
        fin_sync::seal::seal(fin_sync::seal::Batch::make(keys.household, a_.device(), seq, ops),
                             keys.key, keys.signer)));
    const auto report = b_.sync(now += 1000);
    sync::set_read_pieces_for_tests(0);
    EXPECT_EQ(report.problems,
              std::vector<std::string>{
                  "4 texts in a partner's files were longer than the books keep (1,000 "
                  "characters for a payee, memo, name or tag, 10,000 for a note or a setting's "
                  "text), so they were cut to that length."});
    EXPECT_EQ(report.merge.applied, ops.size());
    const auto id = *fin_db::gids::id_of_gid(b_.db(), "txn", gid);
    ASSERT_TRUE(id);
    const auto rows =
        *fin_app::transactions::all_transactions(*b_.app, day("2026-03-02"), day("2026-03-02"));
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == *id; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->payee, payee.substr(0, 2000));
    EXPECT_EQ(row->memo, "Lunch with the team " + std::string(980, 'm'));
    EXPECT_EQ(row->note, std::string(10'000, 'n'));
    EXPECT_EQ(row->account, std::string(1000, 'A'));
    EXPECT_TRUE(b_.sync(now += 1000).problems.empty());
  }
}

// The first column of the first row `sql` answers on the store's connection, as text.
std::string stored(Computer& c, const std::string& sql) {
  sqlite3* conn = fin_db::detail::DbAccess::conn(c.db());
  sqlite3_stmt* st = nullptr;
  std::string out = "(none)";
  if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
    out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  return out;
}

// A member's file crafted to hold large lists and names where the program writes short ones
// is read within what the books keep: an id, table or field name longer than any the program
// writes, an amount no line holds, a line's parts past any a person makes, or text that does not
// read refuses it with a sentence saying what, and what lands of the rest is within its bounds,
// plain, the cycle saying what was cut or left out; a line's parts land whole.
TEST_F(SyncTest, APartnersCraftedFileLandsWithinWhatTheBooksKeep) {
  pair();
  round();
  const auto [record, keys, folder] = sealing();
  using fin_sync::op::Op;
  const auto ones = [](std::size_t n, bool quoted) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i)
      out += i == 0 ? "" : ",", out += quoted ? "\\\"a\\\"" : "\"a\"";
    return out + "]";
  };
  const std::string cut_one =
      "A text in a partner's files was longer than the books keep (1,000 characters for a "
      "payee, memo, name or tag, 10,000 for a note or a setting's text), so it was cut to that "
      "length.";
  const std::string list_one =
      "A list in a partner's files held more than the books keep, so the rest of it was left out.";
  const std::string large =
      "A partner file ({}) was not merged: it holds an amount larger than any Marlow keeps.";
  // Their text as the store keeps it, quoted: `n` fields of labels `label` characters long.
  const auto fields = [](int n, std::size_t label) {
    std::string out = "\"[";
    for (int i = 0; i < n; ++i)
      out += (i == 0 ? "" : ",") + std::string("{\\\"label\\\":\\\"") + std::string(label, 'L') +
             "\\\",\\\"cents\\\":1}";
    return out + "]\"";
  };
  // A line's split parts: `n` of `cents` each, in `category`.
  const auto parts = [](int n, const std::string& category, int cents) {
    std::string out = "[";
    for (int i = 0; i < n; ++i)
      out += fmt::format(R"({}{{"category":"{}","cents":{}}})", i == 0 ? "" : ",", category, cents);
    return out + "]";
  };
  struct Case {
    const char* what;
    std::vector<Op> ops;  // with "@X@" where the crafted text goes
    std::string crafted;  // in its place (for "junk", a member before the batch's end)
    bool first_form = false;
    std::vector<std::string> said;  // "{}" stands for the file's partner and number
    std::vector<std::pair<std::string, std::string>> held;  // a query and what it answers
  };
  std::uint64_t now = kNow + 10'000;
  const auto line = [&](const std::string& gid, std::vector<Op> more) {
    const fin_sync::clock::Hlc at{now, 0, a_.device()};
    std::vector<Op> ops{Op::set("account", "a:crafted", "name", "Crafted", at),
                        Op::set("account", "a:crafted", "kind", "checking", at),
                        Op::set("txn", gid, "account", "a:crafted", at),
                        Op::set("txn", gid, "day", "2026-03-03", at),
                        Op::set("txn", gid, "cents", -5, at)};
    for (auto& op : more) {
      op.at = at;
      ops.push_back(std::move(op));
    }
    return ops;
  };
  const fin_sync::clock::Hlc at{};
  // A document whose fields are the crafted text.
  const auto document = [&](const std::string& gid) {
    return std::vector<Op>{Op::set("document", gid, "name", "Bill.pdf", at),
                           Op::set("document", gid, "kind", "Bill", at),
                           Op::set("document", gid, "added", "2026-03-03", at),
                           Op::set("document", gid, "fields", "@X@", at)};
  };
  const std::string rlo = "\u202e";
  const std::string hidden_row = "SELECT tags FROM txn WHERE gid = 't:tags'";
  const Case cases[] = {
      {"a line's tags as a list of one-letter texts",
       line("t:tags", {Op::set("txn", "t:tags", "tags", "@X@", at)}),
       ones(100'000, false),
       false,
       {cut_one, list_one},
       {{"SELECT length(tags) FROM txn WHERE gid = 't:tags'", "1000"},
        {"SELECT substr(tags, 1, 9) FROM txn WHERE gid = 't:tags'", R"(["a","a",)"}}},
      {"the same in a file of the first form",
       line("t:first", {Op::set("txn", "t:first", "tags", "@X@", at)}),
       ones(100'000, false),
       true,
       {cut_one, list_one},
       {{"SELECT length(tags) FROM txn WHERE gid = 't:first'", "1000"}}},
      {"a member the reader does not know",
       line("t:junk", {Op::set("txn", "t:junk", "payee", "Plain", at)}),
       ones(1'000'000, false),
       false,
       {},
       {{"SELECT payee FROM txn WHERE gid = 't:junk'", "Plain"}}},
      {"a whole-shaped setting's text, a list past a setting's bound",
       {Op::set("setting", "categories.hidden", "", "@X@", at)},
       "\"" + ones(1'500'000, true) + "\"",
       false,
       {list_one},
       {{"SELECT length(value) <= 4194304 AND json_valid(value) FROM setting WHERE key = "
         "'categories.hidden'",
         "1"}}},
      {"a whole-shaped setting's text with a long text in it",
       {Op::set("setting", "side_rules", "", "@X@", at)},
       "\"[\\\"" + std::string(20'000, 'r') + rlo + "\\\",\\\"Fees\\\"]\"",
       false,
       {cut_one},
       {{"SELECT value FROM setting WHERE key = 'side_rules'",
         "[\"" + std::string(10'000, 'r') + "\",\"Fees\"]"}}},
      {"a document's fields with long labels, many of them",
       document("f:fields"),
       fields(500, 5'000),
       false,
       {"9 texts in a partner's files were longer than the books keep (1,000 characters for a "
        "payee, memo, name or tag, 10,000 for a note or a setting's text), so they were cut to "
        "that length.",
        list_one},
       {{"SELECT json_array_length(fields) FROM document WHERE gid = 'f:fields'", "9"},
        {"SELECT length(fields) <= 10000 FROM document WHERE gid = 'f:fields'", "1"},
        {"SELECT length(json_extract(fields, '$[0].label')) FROM document WHERE gid = 'f:fields'",
         "1000"}}},
      {"a document's fields of labels a name's length, past a note's characters",
       document("f:labels"),
       fields(50, 1'000),
       false,
       {list_one},
       {{"SELECT json_array_length(fields) || ' ' || (length(fields) <= 10000) FROM document "
         "WHERE gid = 'f:labels'",
         "9 1"}}},
      {"a bank line's id and stream with control and direction marks",
       line("t:marks",
            {Op::set("txn", "t:marks", "external_id", "ext" + rlo + "\a1", at),
             Op::set("txn", "t:marks", "stream", std::string("Pay\0roll", 8) + rlo, at)}),
       "",
       false,
       {},
       {{"SELECT external_id || '|' || stream FROM txn WHERE gid = 't:marks'", "ext 1|Pay roll"}}},
      {"a line's splits of many small parts, whole",
       line("t:splits", {Op::set("txn", "t:splits", "splits", "@X@", at)}),
       parts(5'000, "Food", -1),
       false,
       {},
       {{"SELECT count(*) FROM split JOIN txn ON txn.id = txn_id WHERE txn.gid = 't:splits'",
         "5000"}}},
      {"a thousand parts of a line of a thousand dollars, whole",
       line("t:thousand", {Op::set("txn", "t:thousand", "splits", "@X@", at)}),
       parts(1'000, "Part", -100),
       false,
       {},
       {{"SELECT count(*) || ' ' || sum(split.cents) FROM split JOIN txn ON txn.id = txn_id "
         "WHERE txn.gid = 't:thousand'",
         "1000 -100000"}}},
      {"eighty parts with categories of 800 characters, whole",
       line("t:eighty", {Op::set("txn", "t:eighty", "splits", "@X@", at)}),
       parts(80, std::string(800, 'c'), -100),
       false,
       {},
       {{"SELECT count(*) || ' ' || sum(split.cents) || ' ' || max(length(category.name)) FROM "
         "split JOIN txn ON txn.id = txn_id JOIN category ON category.id = split.category_id WHERE "
         "txn.gid = 't:eighty'",
         "80 -8000 800"}}},
      {"a line's splits past any a person can make",
       line("t:past", {Op::set("txn", "t:past", "splits", "@X@", at)}),
       parts(2'200, std::string(4'000, 'c'), -1),
       false,
       {"A partner file ({}) was not merged: it splits a line into more parts than Marlow "
        "keeps."},
       {}},
      {"a line's amount past any line's",
       line("t:large", {Op::set("txn", "t:large", "cents", "@X@", at)}),
       "9223372036854775807",
       false,
       {large},
       {}},
      {"a line's amount past 64 bits",
       line("t:wide", {Op::set("txn", "t:wide", "cents", "@X@", at)}),
       "-100000000000000000000",
       false,
       {large},
       {}},
      {"a line's amount with a fraction, in a file of the first form",
       line("t:frac", {Op::set("txn", "t:frac", "cents", "@X@", at)}),
       "-12.5",
       true,
       {"A partner file ({}) was not merged: it holds an amount that isn't a whole number of "
        "cents."},
       {}},
      {"a split part's amount past any line's",
       line("t:part", {Op::set("txn", "t:part", "splits", "@X@", at)}),
       R"([{"category":"Food","cents":-100000000001},{"category":"Rent","cents":-1}])",
       false,
       {large},
       {}},
      {"an account's opening balance past any line's",
       {Op::set("account", "a:opening", "name", "Opening", at),
        Op::set("account", "a:opening", "opening_cents", "@X@", at)},
       "1e15",
       false,
       {large},
       {}},
      {"a text that isn't UTF-8",
       line("t:utf8", {Op::set("txn", "t:utf8", "payee", "@X@", at)}),
       "\"Caf\xC3\"",
       false,
       {"A partner file ({}) was not merged: it holds text that isn't valid UTF-8."},
       {}},
      {"a member given twice",
       line("t:twice", {Op::set("txn", "t:twice", "splits", "@X@", at)}),
       R"([{"category":"Food","category":"Rent","cents":-5}])",
       false,
       {"A partner file ({}) was not merged: it gives one member twice in an object."},
       {}},
      {"a number too large to read",
       line("t:huge", {Op::set("txn", "t:huge", "cents", "@X@", at)}),
       "1e400",
       false,
       {"A partner file ({}) was not merged: it holds a number too large to read."},
       {}},
      {"a row's id past any the program writes",
       line("@X@", {}),
       "\"t:" + std::string(9'000, 'g') + "\"",
       false,
       {"A partner file ({}) was not merged: it names a row by an id longer than any Marlow "
        "writes."},
       {}},
      {"a field's name past any the program writes",
       line("t:field", {Op::set("txn", "t:field", "@X@", "x", at)}),
       "\"" + std::string(9'000, 'f') + "\"",
       false,
       {"A partner file ({}) was not merged: it names a field longer than any Marlow writes."},
       {}},
      {"a table's name past any the program writes",
       {Op::set("@X@", "t:table", "payee", "x", at)},
       R"("documents")",
       false,
       {"A partner file ({}) was not merged: it names a table longer than any Marlow writes."},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto listed = *folder.seqs(a_.device());
    const std::uint64_t seq = listed.empty() ? 1 : listed.back() + 1;
    auto batch = fin_sync::seal::Batch::make(keys.household, a_.device(), seq, c.ops);
    for (auto& op : batch.ops) op.at = {now, 0, a_.device()};
    std::string text =
        c.first_form ? fin_sync::seal::batch_text(batch) : fin_sync::seal::wire_text(batch);
    if (c.ops.size() > 1 && std::string(c.what).find("does not know") != std::string::npos) {
      text.insert(text.size() - 1, ",\"junk\":" + c.crafted);
    } else if (const auto stand_in = text.find("\"@X@\""); stand_in != std::string::npos) {
      text.replace(stand_in, 5, c.crafted);
    }
    std::string file;
    if (c.first_form) {
      file = fin_sync::pair::encrypt(
          fin_sync::labels::kChangeMagicV1, keys.key.bytes(),
          fin_sync::seal::additional_data(keys.household, a_.device(), seq), text);
      const auto signature = keys.signer.sign(file);
      file.append(reinterpret_cast<const char*>(signature.data()), signature.size());
    } else {
      file = fin_sync::seal::seal_text(text, keys.household, keys.key, keys.signer);
    }
    const auto path =
        fs::path(record.folder) / "devices" / a_.device() / fin_sync::folder::change_name(seq);
    ASSERT_TRUE(folder.write(a_.device(), seq, file));
    const std::string before = b_.digest();
    const auto report = b_.sync(now += 1000);
    std::vector<std::string> said = c.said;
    for (auto& s : said)
      if (const auto at_name = s.find("{}"); at_name != std::string::npos)
        s.replace(at_name, 2, fmt::format("{}/{}", a_.device(), seq));
    EXPECT_EQ(report.problems, said);
    if (c.held.empty()) {
      // Refused whole: nothing of it landed, and it goes so as not to hold back the next.
      EXPECT_EQ(b_.digest(), before);
      fs::remove(path);
      continue;
    }
    for (const auto& [query, want] : c.held) EXPECT_EQ(stored(b_, query), want) << query;
  }
  // Nothing any of them brought is held longer than a setting's bound, in the books or in what
  // the bookkeeping records.
  EXPECT_EQ(
      stored(b_, "SELECT max(length(gid)) < 100 AND max(length(field)) < 100 FROM sync_field"),
      "1");
  EXPECT_EQ(stored(b_, "SELECT max(length(value)) <= 4194304 * 2 FROM sync_field"), "1");
}

// A partner's list-shaped setting of many fields comes in whole; one whose fields would take it
// past the setting's bound, alone or with what the books hold of it, is refused with a sentence
// saying so and changes nothing.
TEST_F(SyncTest, APartnersSettingIsHeldToItsBound) {
  pair();
  round();
  const auto [record, keys, folder] = sealing();
  std::uint64_t now = kNow + 10'000;
  // `count` goals from number `first` on, with names of `width` digits, as a's next file.
  const auto send_goals = [&](int first, int count, int width) {
    const auto listed = *folder.seqs(a_.device());
    const std::uint64_t seq = listed.empty() ? 1 : listed.back() + 1;
    std::vector<fin_sync::op::Op> ops;
    now += 1000;
    for (int i = first; i < first + count; ++i) {
      const std::string name = fmt::format("{:0{}}", i, width);
      ops.push_back(fin_sync::op::Op::set("setting", "goals", name,
                                          fin_sync::json::Json{{"id", fmt::format("{:012x}", i)},
                                                               {"name", name},
                                                               {"targetCents", 100'000},
                                                               {"savedCents", 0},
                                                               {"byDate", "2030-01-01"}},
                                          {now, static_cast<std::uint32_t>(i), a_.device()}));
    }
    const auto batch = fin_sync::seal::Batch::make(keys.household, a_.device(), seq, ops);
    EXPECT_TRUE(folder.write(a_.device(), seq, fin_sync::seal::seal(batch, keys.key, keys.signer)));
    return fmt::format("{}/{}", a_.device(), seq);
  };
  const auto goals_held = [&] {
    return stored(b_, "SELECT json_array_length(value) FROM setting WHERE key = 'goals'");
  };
  const auto refused = [&](const std::string& file, const std::string& why) {
    const std::string before = b_.digest();
    EXPECT_EQ(b_.sync(now += 1000).problems,
              std::vector<std::string>{
                  fmt::format("A partner file ({}) was not merged: {}.", file, why)});
    EXPECT_EQ(b_.digest(), before);
    fs::remove(device_folder(a_) /
               fin_sync::folder::change_name(std::stoull(file.substr(file.find('/') + 1))));
  };
  // 20,000 goals of about 180 bytes each: 3.6 MB.
  send_goals(0, 20'000, 90);
  EXPECT_TRUE(b_.sync(now += 1000).problems.empty());
  EXPECT_EQ(goals_held(), "20000");
  EXPECT_EQ(stored(b_,
                   "SELECT length(value) BETWEEN 3500000 AND 4194304 FROM setting WHERE key = "
                   "'goals'"),
            "1");
  // 25,000 more in one file: past the bound by themselves, refused as the file is read.
  refused(send_goals(20'000, 25'000, 90), "it makes a setting larger than any Marlow keeps");
  // 4,000 more: within it alone, past it with the 20,000 held.
  refused(send_goals(20'000, 4'000, 90),
          "it would make the setting \"goals\" larger than any Marlow keeps");
  EXPECT_EQ(goals_held(), "20000");
  // A few more still come in.
  send_goals(20'000, 100, 90);
  EXPECT_TRUE(b_.sync(now += 1000).problems.empty());
  EXPECT_EQ(goals_held(), "20100");
}

// A line split into as many parts as a person may make, and one of long categories, reach a
// partner whole, each part in its place.
TEST_F(SyncTest, ALinesSplitAsAPersonMadeItComesWhole) {
  const auto checking = a_.account("Checking");
  pair();
  round();
  const auto thousand = a_.line(checking, "Warehouse", -100'000);
  const auto eighty = a_.line(checking, "Stationer", -8'000);
  std::vector<transactions::SplitPart> many;
  for (int i = 0; i < 2'000; ++i) many.push_back({fmt::format("Part {}", i), -50, std::nullopt});
  std::vector<transactions::SplitPart> long_names;
  for (int i = 0; i < 80; ++i)
    long_names.push_back({fmt::format("{:0800}", i), -100, std::nullopt});
  ASSERT_TRUE(transactions::set_splits(*a_.app, thousand, many));
  ASSERT_TRUE(transactions::set_splits(*a_.app, eighty, long_names));
  round();
  const auto parts_of = [&](std::string_view payee) {
    return stored(b_, fmt::format("SELECT count(*) || ' ' || sum(cents) || ' ' || "
                                  "group_concat(name, '|') FROM (SELECT s.cents, c.name FROM split "
                                  "s JOIN txn t ON t.id = s.txn_id JOIN category c ON c.id = "
                                  "s.category_id WHERE t.payee = '{}' ORDER BY s.id)",
                                  payee));
  };
  const auto want = [](const std::vector<transactions::SplitPart>& parts) {
    std::int64_t sum = 0;
    std::string names;
    for (const auto& p : parts) {
      sum += p.cents;
      names += (names.empty() ? "" : "|") + p.category;
    }
    return fmt::format("{} {} {}", parts.size(), sum, names);
  };
  EXPECT_EQ(parts_of("Warehouse"), want(many));
  EXPECT_EQ(parts_of("Stationer"), want(long_names));
}

// A file in a partner's folder that cannot be a change file is refused by its first bytes: a
// stranger's sparse gibibyte there is not read.
TEST_F(SyncTest, AFileThatIsNoChangeFileIsRefusedByItsHeadAlone) {
  pair();
  round();
  const auto folder = device_folder(a_);
  const auto listed =
      *fin_sync::folder::Folder(folder.parent_path().parent_path()).seqs(a_.device());
  const std::uint64_t next = listed.empty() ? 1 : listed.back() + 1;
  const auto planted = folder / fin_sync::folder::change_name(next);
  write_file(planted, "XXXX");
  fs::resize_file(planted, std::uintmax_t{1} << 30);
  // The bytes this process has read from files so far.
  const auto bytes_read = [] {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
      if (line.starts_with("rchar: ")) return std::stoull(line.substr(7));
    return 0ull;
  };
  const auto before = bytes_read();
  const auto report = b_.sync(kNow + 1000);
  const auto read = bytes_read() - before;
  fs::remove(planted);
  EXPECT_EQ(report.problems, std::vector<std::string>{fmt::format(
                                 "A partner file ({}/{}) was not merged: not a Marlow change file.",
                                 a_.device(), next)});
  EXPECT_LT(read, std::uint64_t{64} << 20);
}

// A refused file is left alone, its sentence said again, until it changes: anyone who can write
// into the folder could put a file there that takes a gibibyte to look at on every cycle.
TEST_F(SyncTest, ARefusedFileIsNotReadAgainUntilItChanges) {
  const auto checking = a_.account("Checking");
  pair();
  round();
  a_.line(checking, "One", -100);
  a_.sync(kNow + 1000);
  const auto a_folder = device_folder(a_);
  const auto seqs =
      *fin_sync::folder::Folder(a_folder.parent_path().parent_path()).seqs(a_.device());
  const auto file = a_folder / fin_sync::folder::change_name(seqs.back());
  const std::string kept = read_file(file);
  std::string bytes = kept;
  bytes[bytes.size() / 2] ^= 1;
  fs::remove(file);
  write_file(file, bytes);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, a_folder.c_str(), IN_OPEN), 0);
  // Whether the file was opened since this was last asked.
  const auto opened = [&] {
    bool seen = false;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
      for (char* at = events; at < events + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(at);
        if (e->len != 0 && file.filename() == e->name) seen = true;
        at += sizeof(inotify_event) + e->len;
      }
    }
    return seen;
  };
  const auto first = b_.sync(kNow + 2000);
  ASSERT_EQ(first.problems.size(), 1u);
  EXPECT_TRUE(opened());
  EXPECT_EQ(b_.sync(kNow + 3000).problems, first.problems);
  EXPECT_FALSE(opened());
  fs::remove(file);
  write_file(file, kept);
  (void)opened();
  EXPECT_TRUE(b_.sync(kNow + 4000).problems.empty());
  EXPECT_TRUE(opened());
  EXPECT_TRUE(b_.lines().contains("One"));
  ::close(watch);
}

// Anyone who can write into the shared folder can replay a file under another number, or put a
// named pipe there, which would block a plain open (and the books with it) for good.
TEST_F(SyncTest, ReplayedFilesAndPipesInAPartnersFolderAreReportedAndNotWaitedFor) {
  const auto checking = a_.account("Checking");
  pair();
  round();
  a_.line(checking, "Later", -100);
  const auto folder = device_folder(a_);
  const auto seqs = *fin_sync::folder::Folder(folder.parent_path().parent_path()).seqs(a_.device());
  ASSERT_FALSE(seqs.empty());
  const std::uint64_t next = seqs.back() + 1;
  const auto planted = folder / fin_sync::folder::change_name(next);
  fs::copy_file(folder / fin_sync::folder::change_name(seqs.front()), planted);
  const std::string before = b_.digest();
  auto report = b_.sync(kNow + 1000);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0],
            fmt::format("A partner file ({}/{}) was not merged: contents don't match the file's "
                        "name.",
                        a_.device(), next));
  fs::remove(planted);
  ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
  report = b_.sync(kNow + 2000);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0],
            fmt::format("A partner file ({}/{}) was not merged: {} is not a regular file.",
                        a_.device(), next, fin_sync::folder::change_name(next)));
  EXPECT_EQ(b_.digest(), before);
  fs::remove(planted);
  a_.sync(kNow + 3000);
  b_.sync(kNow + 4000);
  EXPECT_TRUE(b_.lines().contains("Later"));
}

// A slow or network folder must not stall every command: the books are held to capture and to
// apply, and the folder is written and read between those holds.
TEST_F(SyncTest, TheSharedFolderIsWrittenWithoutTheBooksHeld) {
  const auto checking = a_.account("Checking");
  pair();
  round();
  a_.line(checking, "Out", -100);
  const auto files = [&] {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(shared_.path()))
      n += e.is_regular_file() && e.path().extension() == ".mch";
    return n;
  };
  // The change files in the folder at the start and the end of each hold of the books.
  std::vector<std::pair<std::size_t, std::size_t>> holds;
  const WithBooks books([&](const std::function<void(App&)>& step) {
    const std::size_t before = files();
    step(*a_.app);
    holds.emplace_back(before, files());
  });
  const auto report = sync::sync_now(books, kNow + 1000);
  ASSERT_TRUE(report && *report) << (report ? "" : report.error().text());
  EXPECT_GT((*report)->sent, 0u);
  ASSERT_GE(holds.size(), 3u);
  for (const auto& [before, after] : holds) EXPECT_EQ(before, after);
  EXPECT_EQ(holds.back().first, holds.front().first + 1);
  b_.sync(kNow + 2000);
  EXPECT_TRUE(b_.lines().contains("Out"));
}

TEST_F(SyncTest, AFailedFileWriteLosesNoChange) {
  const auto checking = a_.account("Checking");
  pair();
  round();
  a_.line(checking, "Kept", -100);
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 1);
  const auto failed = sync::sync_now(*a_.app, kNow + 1000);
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 0);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text().starts_with("Couldn't write to the household folder: "));
  const auto last = sync::household_status(*a_.app)->last;
  ASSERT_TRUE(last && last->error);
  EXPECT_EQ(*last->error, failed.error().text());
  a_.sync(kNow + 2000);
  b_.sync(kNow + 3000);
  EXPECT_TRUE(b_.lines().contains("Kept"));
}

// The outbox goes out a part at a time, each part in files of its own: a write failing midway
// leaves the parts not yet written for the next cycle, none lost and none applied twice; and the
// operations a store written before kept unsent, as their JSON list, still go.
TEST_F(SyncTest, TheOutboxGoesOutAPartAtATime) {
  const auto checking = a_.account("Checking");
  for (int i = 0; i < 9; ++i) a_.line(checking, fmt::format("Line {}", i), -100 - i);
  pair();
  struct PartOfThree {
    PartOfThree() { sync::set_send_part_for_tests(3); }
    ~PartOfThree() { sync::set_send_part_for_tests(0); }
  } part;
  const fin_sync::folder::Folder folder(sync::secrets(*a_.app)->value().folder);
  const auto files = [&] { return folder.seqs(a_.device())->size(); };
  const std::size_t before = files();
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 2);
  EXPECT_FALSE(sync::sync_now(*a_.app, kNow));
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 0);
  const std::size_t written = files() - before;
  EXPECT_GE(written, 1u);
  b_.sync(kNow + 1000);
  const auto count = [&] {
    return fin_app::transactions::all_transactions(*b_.app, day("2000-01-01"), day("2100-01-01"))
        ->size();
  };
  EXPECT_LT(count(), 9u);
  a_.sync(kNow + 2000);
  EXPECT_GE(files() - before, written + 3);
  b_.sync(kNow + 3000);
  EXPECT_EQ(count(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(b_.lines().contains(fmt::format("Line {}", i))) << i;

  a_.line(checking, "Left unsent", -5);
  ASSERT_TRUE(a_.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    auto taken = sync::outgoing(*a_.app, kNow + 4000, 100);
    EXPECT_TRUE(taken && !taken->ops.empty() && !taken->more);
    return a_.db().set_setting("sync.unsent", fin_sync::op::ops_text(taken->ops));
  }));
  a_.sync(kNow + 5000);
  b_.sync(kNow + 6000);
  EXPECT_TRUE(b_.lines().contains("Left unsent"));
  EXPECT_EQ(count(), 10u);
}

TEST_F(SyncTest, LeavingRemovesThisComputersFilesAndThePartnerMarksItGone) {
  pair();
  round();
  EXPECT_EQ(outcome(sync::remove_partner(*a_.app, "0123456789abcdef")),
            "That device isn't in this household.");
  const auto b_folder = device_folder(b_);
  ASSERT_TRUE(fs::is_directory(b_folder));
  ASSERT_TRUE(sync::leave_household(*b_.app));
  EXPECT_FALSE(fs::exists(b_folder));
  EXPECT_FALSE(sync::household_status(*b_.app)->paired);
  EXPECT_EQ(sync::household_status(*a_.app)->partners_gone,
            std::vector<std::string>{sync::secrets(*a_.app)->value().partners.begin()->first});
}

// Each store write of the outgoing step, and the file write, failing in turn: the cycle fails,
// and the next one still sends the change.
TEST_F(SyncTest, NoFailureOfTheOutgoingStepLosesAChange) {
  const auto checking = a_.account("Checking");
  pair();
  round();
  const struct {
    const char* what;
    std::string fault;  // SQL that makes one write fail
  } cases[] = {
      {"recording a field",
       "CREATE TRIGGER fault BEFORE INSERT ON sync_field BEGIN SELECT RAISE(ABORT, 'full'); END;"},
      {"keeping the unsent",
       "CREATE TRIGGER fault BEFORE UPDATE ON setting WHEN NEW.key = 'sync.unsent' "
       "BEGIN SELECT RAISE(ABORT, 'full'); END;"},
      {"the file number, after the file",
       "CREATE TRIGGER fault BEFORE UPDATE ON setting WHEN NEW.key = 'sync.seq' "
       "BEGIN SELECT RAISE(ABORT, 'full'); END;"},
  };
  std::uint64_t now = kNow;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string payee = std::string("Line ") + c.what;
    a_.line(checking, payee, -100);
    ASSERT_EQ(a_.sql(c.fault), "");
    EXPECT_FALSE(sync::sync_now(*a_.app, now += 1000));
    ASSERT_EQ(a_.sql("DROP TRIGGER fault"), "");
    a_.sync(now += 1000);
    b_.sync(now += 1000);
    EXPECT_TRUE(b_.lines().contains(payee));
  }
}

// A row write failing halfway through a partner file leaves the store exactly as it was, and
// the file is applied whole next time.
TEST_F(SyncTest, APartnerFileIsAppliedWholeOrNotAtAll) {
  const auto checking = a_.account("Checking");
  pair();
  round();
  a_.line(checking, "Fine", -100);
  a_.line(checking, "Boom", -200);
  a_.sync(kNow + 1000);
  ASSERT_EQ(b_.sql("CREATE TRIGGER fault BEFORE INSERT ON txn WHEN NEW.payee = 'Boom' "
                   "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;"),
            "");
  const std::string before = b_.digest();
  const auto cursor = *fin_db::sync_apply::sync_cursor(b_.db(), a_.device());
  const auto failed = b_.sync(kNow + 2000);
  ASSERT_EQ(failed.problems.size(), 1u);
  EXPECT_TRUE(failed.problems[0].ends_with(" was not merged: database error: disk trouble."))
      << failed.problems[0];
  EXPECT_EQ(b_.digest(), before);
  EXPECT_EQ(*fin_db::sync_apply::sync_cursor(b_.db(), a_.device()), cursor);
  ASSERT_EQ(b_.sql("DROP TRIGGER fault"), "");
  EXPECT_TRUE(b_.sync(kNow + 3000).problems.empty());
  EXPECT_TRUE(b_.lines().contains("Fine"));
  EXPECT_TRUE(b_.lines().contains("Boom"));
}

// A change file speaks only for its writer: operations stamped by another device are counted
// ignored and change nothing.
TEST_F(SyncTest, AChangeFileCannotPassOffAnotherDevicesWrites) {
  const auto checking = a_.account("Checking");
  a_.line(checking, "Real", -100);
  pair();
  round();
  const auto record = sync::secrets(*a_.app)->value();
  const auto keys = *fin_sync::household::keys_of(record);
  const auto gid = **fin_db::gids::gid_of(
      b_.db(), "txn",
      fin_app::transactions::all_transactions(*b_.app, day("2000-01-01"), day("2100-01-01"))
          ->at(0)
          .id);
  const fin_sync::folder::Folder folder(record.folder);
  const auto seqs = *folder.seqs(a_.device());
  auto batch = fin_sync::seal::Batch::make(
      keys.household, a_.device(), seqs.back() + 1,
      {fin_sync::op::Op::set("txn", gid, "payee", "Forged",
                             fin_sync::clock::Hlc{kNow + 5000, 0, b_.device()})});
  ASSERT_TRUE(folder.write(a_.device(), seqs.back() + 1,
                           fin_sync::seal::seal(batch, keys.key, keys.signer)));
  const auto report = b_.sync(kNow + 6000);
  EXPECT_EQ(report.files_read, 1u);
  EXPECT_EQ(report.merge.ignored, 1u);
  EXPECT_EQ(report.merge.applied, 0u);
  EXPECT_TRUE(b_.lines().contains("Real"));
}

// "Use mine" on a setting puts the lost value back at its path and sends it as a change.
TEST_F(SyncTest, UseMineOnASettingRebuildsItWithTheLostValue) {
  pair();
  round();
  ASSERT_TRUE(a_.db().set_setting("budgets", R"({"Food":10000,"Fun":500})"));
  ASSERT_TRUE(b_.db().set_setting("budgets", R"({"Food":20000})"));
  b_.sync(kNow + 1000);
  a_.sync(kNow + 2000);
  const auto report = b_.sync(kNow + 3000);
  ASSERT_EQ(report.merge.conflicts, 1u);
  const auto open = *sync::conflicts(*b_.app);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].table, "setting");
  ASSERT_TRUE(sync::settle_conflict(*b_.app, open[0].id, true));
  b_.sync(kNow + 4000);
  a_.sync(kNow + 5000);
  EXPECT_EQ(**a_.db().get_setting("budgets"), R"({"Food":20000,"Fun":500})");
  EXPECT_EQ(**b_.db().get_setting("budgets"), R"({"Food":20000,"Fun":500})");
}

// A partner's household and goals that lack ids are given them here as they are applied, so that
// reads, which may not write, answer the ids kept; the ids then go back to the partner.
TEST_F(SyncTest, APartnersRecordsAreGivenTheirIdsAsTheyAreApplied) {
  pair();
  round();
  ASSERT_TRUE(a_.db().set_setting(
      "household",
      R"({"birthDate":"1981-06-15","retireAge":62,"filing":"single","state":"TX",)"
      R"("salaryCents":9000000,"contributionCents":0,"spendingCents":5000000,"cashCents":100000,)"
      R"("taxableCents":1000000,"traditionalCents":1000000,"rothCents":0,"ssAnnualCents":1500000})"));
  ASSERT_TRUE(a_.db().set_setting(
      "goals", R"([{"name":"Car","targetCents":500000,"savedCents":0,"byDate":"2028-01-01"}])"));
  a_.sync(kNow + 1000);
  const auto report = b_.sync(kNow + 2000);
  const std::set<std::string> changed(report.merge.settings_changed.begin(),
                                      report.merge.settings_changed.end());
  ASSERT_EQ(changed, (std::set<std::string>{"household", "goals"}));

  const App& reader = *b_.app;
  const std::string household = **b_.db().get_setting("household");
  const auto kept = goals::read_list(**b_.db().get_setting("goals"));
  ASSERT_TRUE(kept);
  for (int i = 0; i < 2; ++i) {
    const auto read = household::peek(reader);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->people.at(0).id.empty());
    EXPECT_FALSE(read->streams.at(0).id.empty());
    EXPECT_EQ(read->serialize(), household);
    EXPECT_EQ(goals::base_goals(reader), *kept);
  }
  EXPECT_FALSE(kept->at(0).id.empty());

  b_.sync(kNow + 3000);
  a_.sync(kNow + 4000);
  const App& partner = *a_.app;
  EXPECT_EQ(household::peek(partner)->serialize(), household);
  EXPECT_EQ(goals::base_goals(partner), *kept);
}

// A partner may not place lines in an account that is not shared here, nor link a document to
// a private line; a line of the partner's own account is theirs, so marking it private here
// does not mask it on the way back.
TEST_F(SyncTest, PartnerWritesStayOutOfWhatIsNotSharedHere) {
  const auto open = a_.account("Open");
  const auto closed = a_.account("Closed off");
  const auto line = a_.line(open, "Coffee", -300);
  pair();
  round();
  ASSERT_TRUE(fin_app::accounts::set_account_visibility(*a_.app, closed, "private"));
  const auto gid = [&](std::string_view table, std::int64_t id) {
    return **fin_db::gids::gid_of(a_.db(), table, id);
  };
  const fin_sync::clock::Hlc at{kNow + 10'000, 0, b_.device()};
  const std::vector<fin_sync::op::Op> ops = {
      fin_sync::op::Op::set("txn", gid("txn", line), "account", gid("account", closed), at),
      fin_sync::op::Op::set("txn", "t:new", "account", gid("account", closed), at),
      fin_sync::op::Op::set("txn", "t:new", "day", "2026-03-01", at),
      fin_sync::op::Op::set("txn", "t:new", "cents", -5, at),
      fin_sync::op::Op::set("txn", "t:new", "payee", "Slipped in", at),
  };
  const auto report = sync::apply(*a_.app, ops, kNow);
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->applied, 5u);
  const auto rows =
      *fin_app::transactions::all_transactions(*a_.app, day("2000-01-01"), day("2100-01-01"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].account, "Open");

  // b marks a's line private: what b sends of it is not masked, so a's real values stand.
  const auto b_line = *fin_db::gids::id_of_gid(b_.db(), "txn", gid("txn", line));
  ASSERT_TRUE(fin_db::visibility::set_txn_private(b_.db(), *b_line, true));
  b_.sync(kNow + 20'000);
  a_.sync(kNow + 30'000);
  const auto recorded = *fin_db::sync_apply::sync_field_values(a_.db(), "txn", gid("txn", line));
  EXPECT_EQ(recorded.at("private"), 1);
  EXPECT_EQ(recorded.at("payee"), "Coffee");
  EXPECT_TRUE(a_.lines().contains("Coffee"));
}

// A line that comes before its account waits, recorded, and is written by the apply that brings
// the account, though that one carries nothing of the line.
TEST_F(SyncTest, ALineBeforeItsAccountWaitsForIt) {
  pair();
  const fin_sync::clock::Hlc at{kNow + 10'000, 0, b_.device()};
  using fin_sync::op::Op;
  const std::vector<Op> line = {Op::set("txn", "t:early", "account", "a:later", at),
                                Op::set("txn", "t:early", "day", "2026-03-01", at),
                                Op::set("txn", "t:early", "cents", -5, at),
                                Op::set("txn", "t:early", "payee", "Early", at)};
  const auto first = sync::apply(*a_.app, line, kNow);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first->waiting, 1u);
  EXPECT_FALSE(a_.lines().contains("Early"));
  const std::vector<Op> account = {Op::set("account", "a:later", "name", "Later", at),
                                   Op::set("account", "a:later", "kind", "checking", at)};
  const auto second = sync::apply(*a_.app, account, kNow);
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(second->waiting, 0u);
  const auto rows =
      *fin_app::transactions::all_transactions(*a_.app, day("2000-01-01"), day("2100-01-01"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].account, "Later");
  EXPECT_EQ(rows[0].payee, "Early");
}

// Removing the partner changes the household key and reseals this computer's files as one
// snapshot; the removed computer can no longer read them.
// Every line with its marks, a text a line.
std::vector<std::string> marks_of(App& books) {
  std::vector<std::string> out;
  for (const auto& l : lines_of(books))
    out.push_back(fmt::format("{} {} {} {} {} {} netted {} refund {} {}", l.id, l.account_id,
                              fin_core::day::format_day(l.day), l.cents, l.payee,
                              l.category.value_or("-"), l.netted, l.refund,
                              l.side ? l.side->text() : "-"));
  return out;
}

// After each partner's file the refund and transfer marks made near the lines it changed are
// those of twin books that mark the whole books after the same file: new lines that pair with a
// transfer here or reverse a purchase, an amount, a day and an account changed, a category set,
// a line deleted, a month closed.
TEST_F(SyncTest, TheMarksAfterAPartnersFileAreThoseOfTheWholeBooks) {
  pair();
  const auto checking = a_.account("Checking");
  const auto savings =
      fin_db::accounts::add_account(a_.db(), "Savings", "savings", std::nullopt, std::nullopt)
          ->value;
  const auto add = [&](Computer& c, std::int64_t account, const char* on, const char* payee,
                       std::int64_t cents, const char* category = "") {
    const auto id = fin_app::transactions::add_transaction(
        *c.app, account, day(on), payee, cents,
        *category != '\0' ? std::optional<std::string_view>(category) : std::nullopt, "");
    EXPECT_TRUE(id) << id.error().text();
    return id.value_or(0);
  };
  add(a_, checking, "2026-02-20", "Shoe Hut", -2500, "Shopping");
  add(a_, checking, "2026-03-01", "To savings", -5000);
  const auto kept_in = add(a_, savings, "2026-03-02", "From checking", 5000);
  add(a_, checking, "2026-03-06", "To savings", -4000);
  add(a_, checking, "2026-03-12", "To savings", -7000);
  add(a_, savings, "2026-03-14", "From checking", 7100);
  const auto moved = add(a_, savings, "2026-02-25", "From checking", 6000);
  add(a_, checking, "2026-03-07", "To savings", -6000);
  // A purchase, part of it back, and more back than the rest of it.
  add(a_, checking, "2026-01-05", "Corner Shop", -5000, "Shopping");
  const auto part_back = add(a_, checking, "2026-01-08", "Corner Shop", 2000, "Shopping");
  add(a_, checking, "2026-01-10", "Corner Shop", 4000, "Shopping");
  // Another purchase with part of it back, and then less than the rest.
  add(a_, checking, "2026-01-15", "Book Nook", -3000, "Shopping");
  const auto first_back = add(a_, checking, "2026-01-17", "Book Nook", 2000, "Shopping");
  add(a_, checking, "2026-01-19", "Book Nook", 1500, "Shopping");
  // An account the partner does not see, with money out to savings.
  const auto wallet = a_.account("Wallet");
  ASSERT_TRUE(fin_db::visibility::set_account_visibility(a_.db(), fin_db::ledger::AccountId{wallet},
                                                         fin_db::visibility::Visibility::Private));
  add(a_, wallet, "2026-03-16", "To savings", -4100);
  // The books as the passes over them leave them, as both computers' books stand after a cycle.
  for (int quiet = 0, pass = 0; quiet < 2; ++pass) {
    const auto marked =
        pass % 2 == 0 ? marking::mark_refunds(*a_.app) : marking::mark_transfers(*a_.app);
    ASSERT_TRUE(marked) << marked.error().text();
    quiet = *marked == 0 ? quiet + 1 : 0;
  }
  round();
  // The twin: these books as they stand, under the same household and device.
  a_.sync();
  const fs::path twin_path = a_.dir / "twin.db";
  {
    std::ofstream twin_file(twin_path, std::ios::binary);
    ASSERT_TRUE(a_.db().snapshot([&](std::string_view piece) -> tl::expected<void, std::string> {
      twin_file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      return {};
    }));
  }
  auto twin_db = fin_db::Db::open_encrypted(twin_path, kKey);
  ASSERT_TRUE(twin_db) << twin_db.error().text();
  App twin(std::move(*twin_db), a_.clock);
  ASSERT_EQ(marks_of(twin), marks_of(*a_.app));

  const auto on_b = [&](std::int64_t a_line) {
    const auto gid = **fin_db::gids::gid_of(a_.db(), "txn", a_line);
    return **fin_db::gids::id_of_gid(b_.db(), "txn", gid);
  };
  const auto b_account = [&](std::int64_t a_account) {
    const auto gid = **fin_db::gids::gid_of(a_.db(), "account", a_account);
    return **fin_db::gids::id_of_gid(b_.db(), "account", gid);
  };
  const auto on_partner = [&](const std::string& sql) { EXPECT_EQ(b_.sql(sql), "") << sql; };
  // Two lines of February that would pair, written past the month's close.
  const auto closed_pair = [&] {
    for (const auto& [account, on, cents] : {std::tuple{b_account(checking), "2026-02-10", -3300},
                                             std::tuple{b_account(savings), "2026-02-11", 3300}})
      on_partner(fmt::format(
          "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
          "payee, dedupe_key) VALUES ({}, '{}', '2026-W07', '2026-02', '2026-Q1', '2026', {}, "
          "'Closed month', 'manual|9|{}')",
          account, on, cents, cents));
  };
  const struct {
    const char* what;
    std::function<void()> change;  // on the partner's books
  } steps[] = {
      {"a line that pairs with a transfer here",
       [&] { add(b_, b_account(savings), "2026-03-07", "From checking", 4000); }},
      {"a line that pairs with one the partner does not see",
       [&] { add(b_, b_account(savings), "2026-03-17", "From wallet", 4100); }},
      {"money back for a purchase",
       [&] { add(b_, b_account(checking), "2026-03-02", "Shoe Hut", 2500, "Shopping"); }},
      {"an amount that no longer pairs",
       [&] {
         on_partner(fmt::format("UPDATE txn SET cents = 5100 WHERE id = {}", on_b(kept_in)));
       }},
      {"an amount that pairs now",
       [&] { on_partner("UPDATE txn SET cents = 7000 WHERE cents = 7100"); }},
      {"a day moved next to its other leg",
       [&] {
         on_partner(
             fmt::format("UPDATE txn SET day = '2026-03-08', month_key = '2026-03' "
                         "WHERE id = {}",
                         on_b(moved)));
       }},
      {"money back moved to the other account, leaving the purchase more to take back",
       [&] {
         on_partner(fmt::format("UPDATE txn SET account_id = {} WHERE id = {}", b_account(savings),
                                on_b(part_back)));
       }},
      {"a category set on a transfer leg",
       [&] {
         EXPECT_TRUE(fin_app::transactions::set_category(*b_.app, on_b(moved), "Gifts", false));
       }},
      {"money back deleted, leaving the purchase more to take back",
       [&] {
         EXPECT_TRUE(fin_app::trash::delete_transactions(*b_.app, std::vector{on_b(first_back)}));
       }},
      {"a month closed",
       [&] { EXPECT_TRUE(b_.db().set_setting("closed_months", R"(["2026-02"])")); }},
      {"lines of the closed month", closed_pair},
      {"the month opened again", [&] { EXPECT_TRUE(b_.db().set_setting("closed_months", "[]")); }},
  };
  std::uint64_t at = kNow;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    b_.sync(at += 1000);
    const auto here = a_.sync(at += 1000);
    EXPECT_EQ(here.files_read, 1u);
    EXPECT_EQ(here.sent, 0u);  // so the twin, the same device, writes nothing either
    // The twin marks the whole books, as after a first exchange.
    ASSERT_TRUE(twin.db().set_setting("sync.marks_due", "1"));
    auto there = sync::sync_now(twin, at);
    ASSERT_TRUE(there) << there.error().text();
    EXPECT_EQ((*there)->files_read, 1u);
    EXPECT_EQ(marks_of(*a_.app), marks_of(twin));
  }
}

// The partner's rows that stand in the bookkeeping and that the books do not hold, as the
// whole pass over every recorded row finds them: "table gid".
std::set<std::string> standing_and_missing(Computer& c) {
  std::set<std::string> out;
  for (const std::string_view table : {"account", "document", "txn"}) {
    const auto missing = fin_db::sync_apply::sync_missing_rows(c.db(), table);
    EXPECT_TRUE(missing) << missing.error().text();
    if (!missing) return out;
    for (const auto& gid : *missing) {
      std::optional<fin_sync::clock::Hlc> newest;
      const auto ats = *fin_db::sync_apply::sync_row_ats(c.db(), table, gid);
      for (const auto& [field, at] : ats) {
        const auto stamp = fin_sync::clock::hlc_parse(std::string_view(at));
        if (stamp && (!newest || *newest < *stamp)) newest = stamp;
      }
      const auto tomb = *fin_db::sync_apply::sync_tomb(c.db(), table, gid);
      const auto deleted = fin_sync::clock::hlc_parse(tomb);
      if (newest && (!deleted || *newest > *deleted)) out.insert(fmt::format("{} {}", table, gid));
    }
  }
  return out;
}

// The rows of the waiting list, "table gid".
std::set<std::string> listed_waiting(Computer& c) {
  std::set<std::string> out;
  auto st = fin_db::detail::Statement::prepare(fin_db::detail::DbAccess::conn(c.db()),
                                               "SELECT tbl || ' ' || gid FROM sync_waiting");
  EXPECT_TRUE(st);
  if (!st) return out;
  EXPECT_TRUE(st->each([&](const fin_db::detail::Statement& s) { out.insert(s.text(0)); }));
  return out;
}

// What one set holds that the other does not, each marked by the side that holds it.
std::vector<std::string> differences(const std::set<std::string>& left,
                                     const std::set<std::string>& right) {
  std::vector<std::string> out;
  for (const auto& l : left)
    if (!right.contains(l)) out.push_back("< " + l);
  for (const auto& r : right)
    if (!left.contains(r)) out.push_back("> " + r);
  return out;
}

// An apply tries again only the rows it could not create, kept in a list, yet it brings in
// what the whole pass over every recorded row would: after each step the list holds exactly the
// rows that pass finds standing and missing, each is created once what it waited for is here,
// and the report counts the partner's rows among them.
TEST_F(SyncTest, TheRowsAnApplyCouldNotCreateAreKeptAndTriedWhenTheyMayBe) {
  pair();
  using fin_sync::op::Op;
  const auto own = a_.account("Own");
  const auto mine = a_.account("Mine");
  const std::string own_gid = **fin_db::gids::gid_of(a_.db(), "account", own);
  const std::string mine_gid = **fin_db::gids::gid_of(a_.db(), "account", mine);
  ASSERT_TRUE(fin_db::visibility::set_account_visibility(a_.db(), fin_db::ledger::AccountId{mine},
                                                         fin_db::visibility::Visibility::Private));
  const std::int64_t trashed = a_.line(own, "Own line", -300);
  const std::string trashed_gid = **fin_db::gids::gid_of(a_.db(), "txn", trashed);
  constexpr int kMany = 5000;  // more than one window of rows tried at once
  std::uint64_t step_at = kNow + 10'000;
  const auto line = [](std::vector<Op>& ops, const std::string& gid, const std::string& account,
                       bool dated, const std::string& payee, const fin_sync::clock::Hlc& at) {
    ops.push_back(Op::set("txn", gid, "account", account, at));
    if (dated) ops.push_back(Op::set("txn", gid, "day", "2026-03-01", at));
    ops.push_back(Op::set("txn", gid, "cents", -5, at));
    ops.push_back(Op::set("txn", gid, "payee", payee, at));
  };
  const auto account = [](std::vector<Op>& ops, const std::string& gid, const std::string& name,
                          const fin_sync::clock::Hlc& at) {
    ops.push_back(Op::set("account", gid, "name", name, at));
    ops.push_back(Op::set("account", gid, "kind", "checking", at));
  };
  struct Step {
    std::string what;
    std::function<void(std::vector<Op>&, const fin_sync::clock::Hlc&)> ops;
    std::function<void()> before;
    std::uint64_t waiting;
    std::vector<std::string> held;  // payees the books hold after it
    std::vector<std::string> not_held;
  };
  const std::vector<Step> steps = {
      {"lines before their accounts, without a day, or held back here",
       [&](auto& ops, const auto& at) {
         line(ops, "t:early", "a:later", true, "Early", at);
         ops.push_back(Op::set("txn", "t:memo", "memo", "a memo alone", at));
         line(ops, "t:undated", own_gid, false, "Undated", at);
         line(ops, "t:private", mine_gid, true, "Into mine", at);
         for (int i = 0; i < kMany; ++i)
           line(ops, fmt::format("t:many-{:04}", i), "a:many", true, fmt::format("Many {}", i), at);
         line(ops, trashed_gid, own_gid, true, "Partner's copy", at);
       },
       [&] { ASSERT_TRUE(fin_app::trash::delete_transactions(*a_.app, std::vector{trashed})); },
       kMany + 4,
       {},
       {"Early", "Undated", "Into mine", "Many 0", "Partner's copy"}},
      {"an account arrives and a line gets its day",
       [&](auto& ops, const auto& at) {
         account(ops, "a:later", "Later", at);
         ops.push_back(Op::set("txn", "t:undated", "day", "2026-03-02", at));
       },
       {},
       kMany + 2,
       {"Early", "Undated"},
       {"Many 0"}},
      {"the account of many lines arrives",
       [&](auto& ops, const auto& at) { account(ops, "a:many", "Many", at); },
       {},
       2,
       {"Many 0", "Many 4999"},
       {}},
      {"an account goes, and its line with it",
       [&](auto& ops, const auto& at) { ops.push_back(Op::delete_row("account", "a:later", at)); },
       {},
       3,
       {},
       {"Early"}},
      {"the account stands again, and its line with it",
       [&](auto& ops, const auto& at) { account(ops, "a:later", "Later again", at); },
       {},
       2,
       {"Early"},
       {}},
      {"a waiting row goes",
       [&](auto& ops, const auto& at) { ops.push_back(Op::delete_row("txn", "t:memo", at)); },
       {},
       1,
       {},
       {}},
      {"this computer shares its account and takes back its line",
       [&](auto& ops, const auto& at) { account(ops, "a:many", "Many renamed", at); },
       [&] {
         ASSERT_TRUE(fin_db::visibility::set_account_visibility(
             a_.db(), fin_db::ledger::AccountId{mine}, fin_db::visibility::Visibility::Shared));
         ASSERT_TRUE(fin_app::txn_history::restore_transaction(*a_.app, trashed));
       },
       0,
       {"Into mine", "Own line"},
       {"Partner's copy"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.before) step.before();
    std::vector<Op> ops;
    step.ops(ops, fin_sync::clock::Hlc{step_at += 1000, 0, b_.device()});
    const auto report = sync::apply(*a_.app, ops, kNow);
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->waiting, step.waiting);
    const auto listed = listed_waiting(a_);
    EXPECT_EQ(differences(listed, standing_and_missing(a_)), std::vector<std::string>{});
    EXPECT_GE(listed.size(), step.waiting);
    const auto lines = a_.lines();
    for (const auto& payee : step.held) EXPECT_TRUE(lines.contains(payee)) << payee;
    for (const auto& payee : step.not_held) EXPECT_FALSE(lines.contains(payee)) << payee;
  }
}

TEST_F(SyncTest, RemovingThePartnerResealsUnderANewKey) {
  const auto checking = a_.account("Checking");
  a_.line(checking, "Before", -100);
  pair();
  round();
  const auto old_key = sync::secrets(*a_.app)->value().key;
  const fin_sync::folder::Folder folder(sync::secrets(*a_.app)->value().folder);
  ASSERT_TRUE(sync::remove_partner(*a_.app, b_.device()));
  const auto record = sync::secrets(*a_.app)->value();
  EXPECT_NE(record.key, old_key);
  EXPECT_TRUE(record.partners.empty());
  EXPECT_FALSE(sync::household_status(*a_.app)->paired);
  EXPECT_FALSE(folder.has_device(b_.device()));
  EXPECT_EQ(*folder.seqs(a_.device()), std::vector<std::uint64_t>{});
  ASSERT_TRUE(*folder.latest_snapshot_seq(a_.device()));
  a_.line(checking, "After", -200);
  a_.sync(kNow + 10'000);
  const auto report = b_.sync(kNow + 20'000);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0],
            fmt::format("A partner file ({}/2) was not merged: can't be opened with this "
                        "household's key.",
                        a_.device()));
  EXPECT_FALSE(b_.lines().contains("After"));
}

// Households of three and four computers, each a program with its own store, on one folder.
class HouseholdOfManyTest : public ::testing::Test {
 protected:
  Computer& at(std::size_t i) { return *computers_[i]; }
  void start() {
    auto invite = sync::create_household(*at(0).app, shared_.path(), day("2026-03-15"));
    ASSERT_TRUE(invite) << invite.error().text();
    code_ = invite->code;
  }
  // `joiner` answers an invite made by `host` (the first one's, or a new one), `host` accepts.
  void join(std::size_t host, std::size_t joiner) {
    if (code_.empty()) {
      auto invite = sync::new_invite(*at(host).app, day("2026-03-15"));
      ASSERT_TRUE(invite) << invite.error().text();
      code_ = invite->code;
    }
    auto joined = sync::join_household(*at(joiner).app, shared_.path(), code_, day("2026-03-15"));
    ASSERT_TRUE(joined) << joined.error().text();
    code_.clear();
    ASSERT_TRUE(sync::accept_join(*at(host).app, at(joiner).device()));
  }
  // Every computer in `who` syncs once, in order; the problems each reported.
  std::vector<std::vector<std::string>> round(const std::vector<std::size_t>& who) {
    std::vector<std::vector<std::string>> problems;
    for (const auto i : who) problems.push_back(at(i).sync(now_ += 1000).problems);
    return problems;
  }
  std::set<std::string> payees(std::size_t i) {
    std::set<std::string> out;
    for (const auto& [payee, _] : at(i).lines()) out.insert(payee);
    return out;
  }
  // A line added on computer `i` to the account `checking_` of the first computer.
  void add_line(std::size_t i, const std::string& payee) {
    const auto gid = **fin_db::gids::gid_of(at(0).db(), "account", checking_);
    const auto here = *fin_db::gids::id_of_gid(at(i).db(), "account", gid);
    ASSERT_TRUE(here) << "computer " << i << " lacks the account";
    at(i).line(*here, payee, -100);
  }
  fin_sync::folder::Folder folder() {
    return fin_sync::folder::Folder(sync::secrets(*at(0).app)->value().folder);
  }

  TempDir shared_;
  std::array<std::unique_ptr<Computer>, 4> computers_{
      std::make_unique<Computer>(), std::make_unique<Computer>(), std::make_unique<Computer>(),
      std::make_unique<Computer>()};
  std::string code_;
  std::uint64_t now_ = kNow;
  std::int64_t checking_ = 0;
};

TEST_F(HouseholdOfManyTest, EveryMemberLearnsEveryOtherAndEveryChangeReachesAllInTwoRounds) {
  checking_ = at(0).account("Checking");
  start();
  join(0, 1);
  round({0, 1});
  join(0, 2);  // the founder lets a third in
  join(2, 3);  // and the third a fourth, whom the first two never saw pair
  const std::vector<std::size_t> all{0, 1, 2, 3};
  round(all);
  for (const auto& problems : round(all)) EXPECT_EQ(problems, std::vector<std::string>{});

  for (std::size_t i = 0; i < 4; ++i) add_line(i, fmt::format("From {}", i));
  round(all);
  round(all);
  const std::set<std::string> everything{"From 0", "From 1", "From 2", "From 3"};
  std::optional<std::string> phrase;
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(payees(i), everything);
    const auto status = *sync::household_status(*at(i).app);
    EXPECT_EQ(status.partners.size(), 3u);
    ASSERT_TRUE(status.phrase);
    if (phrase) {
      EXPECT_EQ(*status.phrase, *phrase);
    }
    phrase = status.phrase;
  }
  // Who let each in, as every member now records it.
  const auto record = sync::secrets(*at(1).app)->value();
  EXPECT_EQ(record.accepted.at(at(2).device()).by, at(0).device());
  EXPECT_EQ(record.accepted.at(at(3).device()).by, at(2).device());
  EXPECT_EQ(record.accepted.at(at(3).device()).at, "2026-03-15");
}

TEST_F(HouseholdOfManyTest, RemovingOneOfSeveralCutsOffOnlyThatOne) {
  checking_ = at(0).account("Checking");
  start();
  join(0, 1);
  join(0, 2);
  join(1, 3);
  const std::vector<std::size_t> all{0, 1, 2, 3};
  round(all);
  round(all);
  ASSERT_EQ(payees(3), std::set<std::string>{});
  add_line(3, "Before");
  round(all);
  round(all);
  ASSERT_TRUE(payees(2).contains("Before"));
  const auto old_roster = *folder().read_named(at(0).device(), fin_sync::members::kMembersFile);

  ASSERT_TRUE(sync::remove_partner(*at(0).app, at(3).device()));
  const std::vector<std::size_t> rest{0, 1, 2};
  for (const std::size_t i : rest) add_line(i, fmt::format("After {}", i));
  round(rest);
  for (const auto& problems : round(rest)) EXPECT_EQ(problems, std::vector<std::string>{});
  for (const std::size_t i : rest) {
    SCOPED_TRACE(i);
    EXPECT_EQ(payees(i), (std::set<std::string>{"Before", "After 0", "After 1", "After 2"}));
    const auto record = sync::secrets(*at(i).app)->value();
    EXPECT_EQ(record.gen, 1u);
    EXPECT_EQ(record.key, sync::secrets(*at(0).app)->value().key);
    EXPECT_FALSE(record.partners.contains(at(3).device()));
    EXPECT_EQ(record.removed.at(at(3).device()).by, at(0).device());
  }
  // The removed computer opens nothing written since, membership included.
  const auto cut_off = at(3).sync(now_ += 1000);
  EXPECT_EQ(payees(3), std::set<std::string>{"Before"});
  ASSERT_FALSE(cut_off.problems.empty());
  for (const auto& p : cut_off.problems)
    EXPECT_TRUE(p.ends_with("can't be opened with this household's key.")) << p;

  // The roster from before the removal, put back: refused, and the computer stays out, though
  // it still writes into the folder.
  ASSERT_TRUE(folder().write_named(at(0).device(), fin_sync::members::kMembersFile, old_roster));
  const auto replayed = at(1).sync(now_ += 1000);
  EXPECT_EQ(
      replayed.problems,
      (std::vector<std::string>{
          fmt::format("A membership record ({}) was left alone: it was made before the "
                      "household key last changed.",
                      at(0).device()),
          fmt::format("Files from an unknown device ({}) were left alone.", at(3).device())}));
  EXPECT_FALSE(sync::secrets(*at(1).app)->value().partners.contains(at(3).device()));
}

// A reason that is a sentence of its own ends the problem's sentence with its stop, not two.
TEST_F(HouseholdOfManyTest, AReasonThatIsASentenceEndsTheProblemOnce) {
  start();
  join(0, 1);
  join(0, 2);
  round({0, 1, 2});
  const auto founder = at(0).device();
  const auto own = fs::path(sync::secrets(*at(0).app)->value().folder) / "devices" / founder;
  const auto seqs = *folder().seqs(founder);
  const std::uint64_t next = seqs.empty() ? 1 : seqs.back() + 1;
  // The second computer's own books, linked in as the founder's membership record and next file.
  const auto store = at(1).dir / "marlow.db";
  const auto members = own / fin_sync::members::kMembersFile;
  const auto planted = own / fin_sync::folder::change_name(next);
  ASSERT_TRUE(fs::exists(members));
  fs::rename(members, own / "members.kept");
  fs::create_hard_link(store, members);
  fs::create_hard_link(store, planted);
  const std::string why(fin_core::file_io::kStoreFile);
  ASSERT_TRUE(why.ends_with('.'));
  EXPECT_EQ(at(1).sync(now_ += 1000).problems,
            (std::vector<std::string>{
                fmt::format("A membership record ({}) was not read: {}", founder, why),
                fmt::format("A partner file ({}/{}) was not merged: {}", founder, next, why)}));
  fs::remove(members);
  fs::rename(own / "members.kept", members);
  fs::remove(planted);
  EXPECT_EQ(at(1).sync(now_ += 1000).problems, std::vector<std::string>{});
}

TEST_F(HouseholdOfManyTest, ARosterNotSignedByItsWriterIsRefused) {
  start();
  join(0, 1);
  join(0, 2);
  round({0, 1, 2});
  // A stranger with the household key (it heard the invite) writes a roster naming itself
  // into the founder's folder, and one into a folder of its own.
  const auto record = sync::secrets(*at(0).app)->value();
  const auto key = *fin_sync::household::household_key(record);
  const auto stranger = fin_sync::keys::SigningKey::generate();
  const std::string stranger_id = "00000000000000ff";
  fin_sync::members::Roster forged{record.household, 0, at(0).device(), {}, {}};
  forged.members[at(0).device()] = {record.partners.begin()->second, {}};
  forged.members[stranger_id] = {fin_sync::keys::hex(stranger.verifying_key().bytes()),
                                 {at(0).device(), "2026-03-15"}};
  ASSERT_TRUE(folder().write_named(at(0).device(), fin_sync::members::kMembersFile,
                                   fin_sync::members::seal_roster(forged, key, stranger)));
  forged.writer = stranger_id;
  ASSERT_TRUE(folder().write_named(stranger_id, fin_sync::members::kMembersFile,
                                   fin_sync::members::seal_roster(forged, key, stranger)));
  const auto report = at(1).sync(now_ += 1000);
  EXPECT_EQ(report.problems,
            (std::vector<std::string>{
                fmt::format("A membership record ({}) was left alone: signature doesn't match "
                            "the partner's device.",
                            at(0).device()),
                fmt::format("Files from an unknown device ({}) were left alone.", stranger_id)}));
  EXPECT_FALSE(sync::secrets(*at(1).app)->value().partners.contains(stranger_id));
}

// A partner file that fails as it is applied is that partner's problem alone: its sentence at
// each cycle while it fails, its cursor kept before the file, and the other partners' files
// still applied. Once the fault has passed, the next cycle applies that file and the partner's
// later ones, the files themselves unchanged.
TEST_F(HouseholdOfManyTest, AFileThatFailsToApplyHoldsBackOnlyItsPartnerWhileItFails) {
  checking_ = at(0).account("Checking");
  start();
  join(0, 1);
  join(0, 2);
  const std::vector<std::size_t> all{0, 1, 2};
  round(all);
  round(all);
  // The partners' folders are read in the order of their ids: the first one's file fails.
  const bool zero_first = at(0).device() < at(2).device();
  const std::size_t failing = zero_first ? 0 : 2;
  const std::size_t fine = zero_first ? 2 : 0;
  add_line(failing, "Boom");
  add_line(fine, "Fine");
  round({failing, fine});
  ASSERT_EQ(at(1).sql("CREATE TRIGGER fault BEFORE INSERT ON txn WHEN NEW.payee = 'Boom' "
                      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;"),
            "");
  const auto cursor = *fin_db::sync_apply::sync_cursor(at(1).db(), at(failing).device());
  const std::uint64_t seq = folder().seqs(at(failing).device())->back();
  const std::vector<std::string> sentence{
      fmt::format("A partner file ({}/{}) was not merged: database error: disk trouble.",
                  at(failing).device(), seq)};
  EXPECT_EQ(at(1).sync(now_ += 1000).problems, sentence);
  EXPECT_EQ(payees(1), std::set<std::string>{"Fine"});
  EXPECT_EQ(*fin_db::sync_apply::sync_cursor(at(1).db(), at(failing).device()), cursor);
  // A later file of the same partner waits behind the one that fails, which is tried again.
  add_line(failing, "Later");
  add_line(fine, "Fine again");
  round({failing, fine});
  EXPECT_GT(folder().seqs(at(failing).device())->back(), seq);
  EXPECT_EQ(at(1).sync(now_ += 1000).problems, sentence);
  EXPECT_EQ(payees(1), (std::set<std::string>{"Fine", "Fine again"}));
  EXPECT_EQ(*fin_db::sync_apply::sync_cursor(at(1).db(), at(failing).device()), cursor);
  // The fault gone, the next cycle applies the file and the one after it.
  ASSERT_EQ(at(1).sql("DROP TRIGGER fault"), "");
  EXPECT_EQ(at(1).sync(now_ += 1000).problems, std::vector<std::string>{});
  EXPECT_EQ(payees(1), (std::set<std::string>{"Boom", "Fine", "Fine again", "Later"}));
  EXPECT_EQ(*fin_db::sync_apply::sync_cursor(at(1).db(), at(failing).device()),
            static_cast<std::int64_t>(folder().seqs(at(failing).device())->back()));
}

TEST(LastSyncText, ReadsWhatItWritesAndRefusesWhatLacksARequiredKey) {
  const sync::LastSync last{5, 1, 2, 3, {"p"}, std::string("e")};
  EXPECT_EQ(sync::parse_last_sync(sync::last_sync_text(last)), last);
  EXPECT_EQ(sync::parse_last_sync(R"({"atMs":1,"sent":0,"received":0,"conflicts":0})"),
            (sync::LastSync{1, 0, 0, 0, {}, std::nullopt}));
  EXPECT_EQ(sync::parse_last_sync(R"({"atMs":1,"received":0,"conflicts":0})"), std::nullopt);
  EXPECT_EQ(sync::parse_last_sync(R"({"atMs":1,"atMs":1,"sent":0,"received":0,"conflicts":0})"),
            std::nullopt);
}

}  // namespace
}  // namespace fin_app::testing
