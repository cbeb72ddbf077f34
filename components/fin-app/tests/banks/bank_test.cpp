// Linked banks over a real encrypted store: linking, syncing into the ledger, relinking,
// pausing and unlinking, against a scripted proxy and an in-memory secret store.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app_fixture.hpp"
#include "fin_app/banks/bank.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/marking_reads.hpp"
#include "fin_plaid/proxy.hpp"
#include "fin_plaid/testing/scripted.hpp"

namespace fin_app::testing {
namespace {

namespace proxy = fin_plaid::proxy;
using fin_plaid::LinkedItem;

// The name and the mask become part of the local account's name, as in Hill Bank Checking ••1234.
constexpr std::string_view kChecking =
    R"({"account_id":"acc-1","name":"Checking","mask":"1234","type":"depository","subtype":"checking"})";
constexpr std::string_view kSavings =
    R"({"account_id":"acc-2","name":"Savings","mask":"5678","type":"depository","subtype":"savings"})";
constexpr std::string_view kLogin = R"({"error_code":"ITEM_LOGIN_REQUIRED","error_message":"m"})";

// The amount goes in without quotes, so it must be text that reads as a JSON number. A positive
// one is money out: 12.5 ends up as -1250 cents in the books.
std::string txn(std::string_view id, std::string_view account, std::string_view amount) {
  return fmt::format(
      R"({{"transaction_id":"{}","account_id":"{}","date":"2026-03-02","amount":{},"name":"Shop {}"}})",
      id, account, amount, id);
}

// A feed line of `day`; a positive amount is money out.
std::string dated(std::string_view id, std::string_view account, std::string_view day,
                  std::string_view amount, std::string_view name) {
  return fmt::format(
      R"({{"transaction_id":"{}","account_id":"{}","date":"{}","amount":{},"name":"{}"}})", id,
      account, day, amount, name);
}

// The lists go in as they are, so a caller with several entries joins them with commas. has_more
// is false, so one page completes a sync.
std::string page(std::string_view accounts, std::string_view added, std::string_view cursor,
                 std::string_view removed = "") {
  return fmt::format(
      R"({{"accounts":[{}],"added":[{}],"removed":[{}],"next_cursor":"{}","has_more":false}})",
      accounts, added, removed, cursor);
}

// The token has the same form as the one that linked saves, so request bodies can be checked alike
// for both kinds of item.
std::string exchanged(std::string_view item) {
  return fmt::format(R"({{"access_token":"tok-{}","item_id":"{}"}})", item, item);
}

class BankTest : public AppTest {
 protected:
  // A linked item straight into the settings and the secret store.
  void linked(std::string_view id, std::string_view status = "active") {
    // Reads the stored list and appends to it, so several calls build up a list in call order. The
    // cursor stays empty, as for an item that has not synced yet.
    auto list = bank::items(*app);
    ASSERT_TRUE(list);
    LinkedItem item;
    item.item_id = id;
    item.institution = "Hill Bank";
    item.status = status;
    list->push_back(item);
    ASSERT_TRUE(bank::save_items(*app, *list));
    secrets_.saved[fin_plaid::secret_key(id)] = "tok-" + std::string(id);
  }
  LinkedItem item(std::string_view id) {
    auto list = bank::items(*app);
    EXPECT_TRUE(list) << list.error().text();
    // The pointer leads into the local list, so the item is copied out before the list goes away.
    // An unknown id gives a blank item, whose empty fields then fail the caller's comparison.
    const LinkedItem* found =
        list ? fin_plaid::find_item(std::span<const LinkedItem>(*list), id) : nullptr;
    return found ? *found : LinkedItem{};
  }
  // "name kind balance" of each open account, in id order.
  std::vector<std::string> accounts() {
    auto list = fin_db::accounts::accounts(db());
    EXPECT_TRUE(list);
    std::vector<std::string> out;
    for (const auto& a : *list)
      out.push_back(fmt::format("{} {} {}", a.name, a.kind, a.balance.cents()));
    return out;
  }
  std::size_t lines() {
    // The range is wide enough to take in every day the tests use, so this counts the whole
    // ledger.
    auto all = fin_db::lines::txns_between(db(), day("2000-01-01"), day("2100-01-01"));
    EXPECT_TRUE(all);
    return all ? all->size() : 0;
  }

  // "payee category netted refund" of every line, by day.
  std::vector<std::string> marks() {
    auto all = fin_db::marking_reads::lines_between(
        db(), {day("2000-01-01"), day("2100-01-01"), std::nullopt});
    EXPECT_TRUE(all);
    std::vector<std::string> out;
    // A failed read gives an empty list after the expectation has reported it. A line without a
    // category shows a dash.
    for (const auto& l : all.value_or(std::vector<fin_db::marking_reads::MarkLine>{}))
      out.push_back(
          fmt::format("{} {} {} {}", l.payee, l.category.value_or("-"), l.netted, l.refund));
    return out;
  }

  fin_plaid::testing::ScriptedTransport proxy_;
  fin_plaid::testing::MemorySecrets secrets_;
};

// Every request to the proxy is made with the books let go: a slow bank holds up no one else.
TEST_F(BankTest, TheProxyIsAskedWithTheBooksLetGo) {
  // This mutex plays the part of the lock on the books: every step that touches the app runs while
  // holding it, and it is free between steps.
  std::mutex lock;
  const bank::WithBooks books([&](const std::function<void(App&)>& step) {
    std::lock_guard held(lock);
    step(*app);
  });
  // Collects the paths of requests made while the books were held. They are checked once at the
  // end, so a failure names all of them.
  std::vector<std::string> held_while;
  proxy_.while_posting = [&](std::string_view path) {
    if (!lock.try_lock()) {
      held_while.emplace_back(path);
      return;
    }
    // The probe gives the lock back at once, since the next step on the books would otherwise wait
    // for it forever.
    lock.unlock();
  };
  // The replies follow the whole life of one item: link token, exchange, first sync and look, then
  // relink token and its sync, a plain sync and the removal.
  proxy_.reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt-1"})")
      .reply(proxy::kExchangePath, 200, exchanged("it-1"))
      .reply(proxy::kSyncPath, 200, page(kChecking, txn("t1", "acc-1", "12.5"), "c1"))
      .reply(proxy::kInstitutionPath, 200, R"({"primary_color":"#ABCDEF"})")
      .reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt-2"})")
      .reply(proxy::kSyncPath, 200, page(kChecking, txn("t2", "acc-1", "3"), "c2"))
      .reply(proxy::kSyncPath, 200, page(kChecking, "", "c3"))
      .reply(proxy::kRemovePath, 200, "{}");
  EXPECT_TRUE(bank::link_token(books, proxy_));
  const auto linked = bank::finish_link(books, proxy_, secrets_, "p", "Hill Bank");
  ASSERT_TRUE(linked) << linked.error().text();
  EXPECT_EQ(linked->added, 1u);
  EXPECT_EQ(item("it-1").color, "#abcdef");
  EXPECT_TRUE(bank::relink_token(books, proxy_, secrets_, "it-1"));
  // After a relink token, finishing the link syncs the known item with its saved token, so no
  // second exchange is scripted.
  const auto relinked = bank::finish_link(books, proxy_, secrets_, "p", "Hill Bank");
  ASSERT_TRUE(relinked) << relinked.error().text();
  EXPECT_EQ(relinked->added, 1u);
  const auto all = bank::sync_all(books, proxy_, secrets_);
  ASSERT_TRUE(all && all->size() == 1u);
  EXPECT_EQ(item("it-1").cursor, "c3");
  // The two lines are t1 from the first link and t2 from the relink.
  EXPECT_EQ(outcome(bank::unlink(books, proxy_, secrets_, "it-1"),
                    [](auto n) { return std::to_string(n); }),
            "2");
  // Eight requests match the eight scripted replies, so the bank was asked for its look once and
  // no step went to the proxy a second time.
  EXPECT_EQ(proxy_.sent().size(), 8u);
  EXPECT_TRUE(held_while.empty()) << fmt::format("{}", fmt::join(held_while, " "));
}

// An item unlinked while its changes were on the way takes none of them.
TEST_F(BankTest, WhatArrivesForAnItemUnlinkedMeanwhileIsNotApplied) {
  linked("it-1");
  proxy_.reply(proxy::kSyncPath, 200, page(kChecking, txn("t1", "acc-1", "12.5"), "c1"));
  // The hook runs while the sync waits for its answer and empties the stored list, as an unlink
  // from elsewhere would. The sync therefore has to look the item up again before it applies the
  // changes.
  proxy_.while_posting = [&](std::string_view) {
    ASSERT_TRUE(bank::save_items(*app, std::vector<LinkedItem>{}));
  };
  EXPECT_EQ(outcome(bank::sync(*app, proxy_, secrets_, "it-1"), [](auto&) { return "ok"; }),
            "That bank is not linked.");
  EXPECT_EQ(lines(), 0u);
  EXPECT_TRUE(accounts().empty());
}

TEST_F(BankTest, AnAbsentListIsEmptyAndAnEmptyTextDoesNotRead) {
  auto none = bank::items(*app);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  set("bank.items", "");
  // Text that is present but empty is an error, not an empty list; only a missing setting means
  // that no bank is linked.
  EXPECT_FALSE(bank::items(*app));
}

TEST_F(BankTest, TheFirstLinkTokenMakesTheBankUserOnce) {
  proxy_.reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt-1"})")
      .reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt-2"})")
      .reply(proxy::kLinkTokenPath, 400,
             R"({"error_code":"INVALID_API_KEYS","error_message":"x"})");
  EXPECT_EQ(outcome(bank::link_token(*app, proxy_), [](auto& t) { return t; }), "lt-1");
  const std::string user = setting("bank.user");
  // The first request makes up an id of 24 characters and stores it. Later requests must send the
  // same one, which is why the first two bodies are equal.
  EXPECT_EQ(user.size(), 24u);
  EXPECT_EQ(outcome(bank::link_token(*app, proxy_), [](auto& t) { return t; }), "lt-2");
  EXPECT_EQ(setting("bank.user"), user);
  EXPECT_FALSE(bank::link_token(*app, proxy_));
  const auto bodies = proxy_.bodies(proxy::kLinkTokenPath);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0], bodies[1]);
  EXPECT_NE(bodies[0].find(user), std::string::npos);
}

TEST_F(BankTest, ANewLinkSyncsIntoNamedAccountsAndTakesTheBanksLook) {
  // The sync must leave the name recorded for history as it found it. Setting one here lets the
  // end of the test check that.
  ASSERT_TRUE(fin_db::history::set_history_actor(db(), "me"));
  proxy_.reply(proxy::kExchangePath, 200, exchanged("it-1"))
      .reply(
          proxy::kSyncPath, 200,
          page(kChecking, txn("t1", "acc-1", "12.5") + "," + txn("t2", "acc-9876", "-100"), "c1"))
      .reply(proxy::kInstitutionPath, 200,
             R"({"name":"Hill","logo":"iVBORw0K","primary_color":"#ABCDEF"})");
  auto report = bank::finish_link(*app, proxy_, secrets_, "public-1", "  Hill Bank ");
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(fin_core::json::write(bank::to_json(*report)),
            R"({"added":2,"updated":0,"removed":0,"skipped":0,"reconciled":0})");
  EXPECT_EQ(accounts(), (std::vector<std::string>{"Hill Bank Checking ••1234 checking -1250",
                                                  "Hill Bank account 9876 other 10000"}));
  EXPECT_EQ(secrets_.saved.at("plaid:it-1"), "tok-it-1");
  // The first sync sends no cursor at all, rather than an empty one.
  EXPECT_EQ(proxy_.bodies(proxy::kSyncPath),
            std::vector<std::string>{R"({"access_token":"tok-it-1"})"});
  const LinkedItem got = item("it-1");
  EXPECT_EQ(got.institution, "Hill Bank");
  EXPECT_EQ(got.cursor, "c1");
  // This day is not taken from the feed, whose lines are dated 2026-03-02.
  EXPECT_EQ(got.last_synced, "2026-03-15");
  // The bank sends bare base64 text; it is stored as a data URL that can be shown directly.
  EXPECT_EQ(got.logo, "data:image/png;base64,iVBORw0K");
  EXPECT_EQ(got.color, "#abcdef");
  EXPECT_TRUE(got.logo_checked);
  // The next sync goes on from the cursor; a removed line leaves the books, and the bank is
  // not asked for its look again.
  proxy_.reply(proxy::kSyncPath, 200, page(kChecking, "", "c2", R"({"transaction_id":"t1"})"));
  report = bank::sync(*app, proxy_, secrets_, "it-1");
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->removed, 1u);
  EXPECT_EQ(lines(), 1u);
  EXPECT_EQ(proxy_.bodies(proxy::kSyncPath).back(), R"({"access_token":"tok-it-1","cursor":"c1"})");
  EXPECT_EQ(proxy_.bodies(proxy::kInstitutionPath).size(), 1u);
  EXPECT_EQ(item("it-1").cursor, "c2");
  EXPECT_EQ(*fin_db::history::history_actor(db()), std::optional<std::string>("me"));
}

TEST_F(BankTest, AnUnreachableLookStillReportsTheSyncAndIsAskedAgain) {
  linked("it-1");
  proxy_.reply(proxy::kSyncPath, 200, page(kChecking, "", "c1"))
      .no_reply(proxy::kInstitutionPath, "offline")
      .reply(proxy::kSyncPath, 200, page(kChecking, "", "c2"))
      .reply(proxy::kInstitutionPath, 200, R"({"logo":"has blank","primary_color":"abcdef"})");
  ASSERT_TRUE(bank::sync(*app, proxy_, secrets_, "it-1"));
  EXPECT_FALSE(item("it-1").logo_checked);
  ASSERT_TRUE(bank::sync(*app, proxy_, secrets_, "it-1"));
  const LinkedItem got = item("it-1");
  EXPECT_TRUE(got.logo_checked);
  EXPECT_EQ(got.logo, "");
  EXPECT_EQ(got.color, "");
  // No name for history was set in this test, and two syncs must not leave one behind.
  EXPECT_EQ(*fin_db::history::history_actor(db()), std::nullopt);
}

TEST_F(BankTest, RefusedSyncsSendNothingAndChangeNothing) {
  linked("paused", "paused");
  linked("login", "login_required");
  linked("no-token");
  // The item stays in the list while its token is gone, which is a different refusal from an
  // unknown item.
  secrets_.saved.erase("plaid:no-token");
  const struct {
    std::string_view id, message;
  } cases[] = {
      {"gone", "That bank is not linked."},
      {"paused", "That bank is paused. Resume it to sync."},
      {"login", "Your bank needs you to sign in again. Open Connections and relink it."},
      {"no-token", "The saved sign-in for this bank is missing. Relink it."},
  };
  // Comparing the whole stored text catches any change to any item, such as an error noted on one
  // that was refused.
  const std::string before = setting("bank.items");
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(bank::sync(*app, proxy_, secrets_, c.id), [](auto&) { return "ok"; }),
              c.message)
        << c.id;
  }
  EXPECT_TRUE(proxy_.sent().empty());
  EXPECT_EQ(setting("bank.items"), before);
}

TEST_F(BankTest, ABankThatWantsASignInIsMarkedAndRefusedAfterwards) {
  linked("it-1");
  proxy_.reply(proxy::kSyncPath, 400, std::string(kLogin));
  const std::string says = "Your bank needs you to sign in again. Open Connections and relink it.";
  EXPECT_EQ(outcome(bank::sync(*app, proxy_, secrets_, "it-1"), [](auto&) { return "ok"; }), says);
  const LinkedItem got = item("it-1");
  EXPECT_EQ(got.status, "login_required");
  EXPECT_EQ(got.last_error, says);
  // The failed sync leaves the cursor where it was, so a sync after signing in again misses no
  // changes.
  EXPECT_EQ(got.cursor, "");
  EXPECT_EQ(outcome(bank::sync(*app, proxy_, secrets_, "it-1"), [](auto&) { return "ok"; }), says);
  // The second refusal came from the stored status, without asking the bank again.
  EXPECT_EQ(proxy_.sent().size(), 1u);
}

TEST_F(BankTest, ALinkOfAKnownItemStartsItAgain) {
  linked("it-1");
  auto list = bank::items(*app);
  (*list)[0].cursor = "old";
  // The stale cursor must not survive the new link: the sync that follows starts from the
  // beginning, so its body carries the token alone.
  ASSERT_TRUE(bank::save_items(*app, *list));
  proxy_.reply(proxy::kExchangePath, 200, exchanged("it-1"))
      .reply(proxy::kSyncPath, 200, page(kChecking, txn("t1", "acc-1", "1"), "c1"))
      .reply(proxy::kSyncPath, 200, page(kChecking, txn("t1", "acc-1", "1"), "c1"));
  ASSERT_TRUE(bank::finish_link(*app, proxy_, secrets_, "p", "Hill Bank"));
  EXPECT_EQ(proxy_.bodies(proxy::kSyncPath).front(), R"({"access_token":"tok-it-1"})");
  // The known item is replaced in the list, not added a second time.
  ASSERT_EQ(bank::items(*app)->size(), 1u);
  // The same lines again are taken by their ids, not added twice.
  ASSERT_TRUE(bank::sync(*app, proxy_, secrets_, "it-1"));
  EXPECT_EQ(lines(), 1u);
}

TEST_F(BankTest, ARelinkWhoseSyncFailsFallsBackToANewLink) {
  linked("it-1", "login_required");
  proxy_.reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt"})");
  ASSERT_TRUE(bank::relink_token(*app, proxy_, secrets_, "it-1"));
  // This note tells finish_link which item is being relinked, so that it first tries to sync that
  // item and turns to an exchange only if this fails.
  EXPECT_EQ(setting("bank.relinking"), "it-1");
  EXPECT_NE(proxy_.bodies(proxy::kLinkTokenPath)[0].find("tok-it-1"), std::string::npos);
  proxy_.no_reply(proxy::kSyncPath, "offline")
      .reply(proxy::kExchangePath, 200, exchanged("it-2"))
      .reply(proxy::kSyncPath, 200, page(kChecking, "", "c1"));
  auto report = bank::finish_link(*app, proxy_, secrets_, "p", "Hill Bank");
  ASSERT_TRUE(report) << report.error().text();
  // The note is cleared to an empty text rather than deleted, since a missing setting would read
  // as (absent). It is cleared even though the relink itself failed.
  EXPECT_EQ(setting("bank.relinking"), "");
  // The sign-in status is lifted although the sync found no connection: being offline does not
  // mean that the bank wants a new sign-in.
  EXPECT_EQ(item("it-1").status, "active");
  EXPECT_EQ(item("it-2").status, "active");
  EXPECT_EQ(proxy_.bodies(proxy::kExchangePath).size(), 1u);
}

TEST_F(BankTest, ARelinkNeedsTheItemAndItsToken) {
  linked("it-1");
  secrets_.saved.clear();
  EXPECT_EQ(outcome(bank::relink_token(*app, proxy_, secrets_, "gone"), [](auto& t) { return t; }),
            "That bank is not linked.");
  EXPECT_EQ(outcome(bank::relink_token(*app, proxy_, secrets_, "it-1"), [](auto& t) { return t; }),
            "The saved sign-in for this bank is missing. Connect it again.");
  // The note is written only once the item and its token are found, so a refused relink cannot
  // mislead a later finish_link.
  EXPECT_EQ(setting("bank.relinking"), "(absent)");
}

TEST_F(BankTest, ANewLinkPausesTheItemsItReplaces) {
  // Each item reports its own bank account ids; the same name and mask land in one local account.
  const auto checking = [](std::string_view id) {
    return fmt::format(
        R"({{"account_id":"{}","name":"Checking","mask":"1234","type":"depository"}})", id);
  };
  const std::string savings = R"({"account_id":"s-2","name":"Savings","type":"depository"})";
  linked("old");
  linked("wider");
  linked("nothing-linked");
  // After these two syncs, old feeds the checking account, while wider feeds both checking and
  // savings. The third item has fed no account.
  proxy_.reply(proxy::kSyncPath, 200, page(checking("c-old"), "", "c"))
      .reply(proxy::kSyncPath, 200, page(checking("c-wider") + "," + savings, "", "c"));
  ASSERT_TRUE(bank::sync(*app, proxy_, secrets_, "old"));
  ASSERT_TRUE(bank::sync(*app, proxy_, secrets_, "wider"));
  proxy_.reply(proxy::kExchangePath, 200, exchanged("new"))
      .reply(proxy::kSyncPath, 200, page(checking("c-new"), "", "c"));
  ASSERT_TRUE(bank::finish_link(*app, proxy_, secrets_, "p", "Hill Bank"));
  // Everything that old feeds now comes through the new item, so it is paused. The wider item
  // stays active because savings would otherwise get no more lines.
  EXPECT_EQ(item("old").status, "paused");
  EXPECT_EQ(item("wider").status, "active");
  // An item without accounts is not taken as replaced, even though it has nothing that the new one
  // lacks.
  EXPECT_EQ(item("nothing-linked").status, "active");
  EXPECT_EQ(item("new").status, "active");
  // The three checking ids share one local account, and savings is the second.
  EXPECT_EQ(accounts().size(), 2u);
}

TEST_F(BankTest, PausingAndResuming) {
  linked("it-1", "login_required");
  EXPECT_EQ(outcome(bank::set_paused(*app, "gone", true)), "That bank is not linked.");
  ASSERT_TRUE(bank::set_paused(*app, "it-1", true));
  EXPECT_EQ(item("it-1").status, "paused");
  ASSERT_TRUE(bank::set_paused(*app, "it-1", false));
  // Resuming leads to active, not back to the sign-in status the item had before the pause.
  EXPECT_EQ(item("it-1").status, "active");
}

TEST_F(BankTest, SyncAllVisitsActiveItemsAndGoesOnPastAFailure) {
  linked("a");
  linked("p", "paused");
  linked("b");
  proxy_
      .reply(proxy::kSyncPath, 500, R"({"error_code":"INTERNAL_SERVER_ERROR","error_message":"m"})")
      .reply(proxy::kSyncPath, 200, page(kChecking, txn("t1", "acc-1", "3"), "c"));
  auto all = bank::sync_all(*app, proxy_, secrets_);
  ASSERT_TRUE(all) << all.error().text();
  // The paused item has no entry at all, so the results are those of a and b, in list order.
  ASSERT_EQ(all->size(), 2u);
  EXPECT_FALSE((*all)[0].report);
  ASSERT_TRUE((*all)[0].error);
  // The failure is both reported to the caller and kept on the item, with the same text.
  EXPECT_EQ(item("a").last_error, *(*all)[0].error);
  ASSERT_TRUE((*all)[1].report);
  EXPECT_EQ((*all)[1].report->added, 1u);
  // The first 33 characters end right after null, which leaves the text of the error out of the
  // comparison.
  EXPECT_EQ(fin_core::json::write(bank::to_json((*all)[0])).substr(0, 33),
            R"({"bank":"Hill Bank","report":null)");
}

// A feed that only adds lines is marked near them, and as the passes over the whole ledger
// mark it: transfers between its two accounts (one with its other leg in the earlier feed), the
// reversal of an earlier payment and the refund of an earlier purchase; those passes then find
// nothing more.
TEST_F(BankTest, AFeedOfNewLinesIsMarkedAsOverTheWholeLedger) {
  linked("it-1");
  const std::string both = std::string(kChecking) + "," + std::string(kSavings);
  // The pairs are t4 with t5 (500, a day apart), t8 with the earlier t3 (60), t6 reversing t2 (25
  // in full), and t7 giving back 30 of the 80 paid in t1.
  proxy_
      .reply(proxy::kSyncPath, 200,
             page(both,
                  dated("t1", "acc-1", "2026-01-10", "80", "Shoe Hut") + "," +
                      dated("t2", "acc-1", "2026-02-20", "25", "Cafe Luna") + "," +
                      dated("t3", "acc-2", "2026-02-27", "-60", "Moved in"),
                  "c1"))
      .reply(proxy::kSyncPath, 200,
             page(both,
                  dated("t4", "acc-1", "2026-03-01", "500", "To savings") + "," +
                      dated("t5", "acc-2", "2026-03-02", "-500", "From checking") + "," +
                      dated("t6", "acc-1", "2026-03-03", "-25", "Cafe Luna") + "," +
                      dated("t7", "acc-1", "2026-03-05", "-30", "Shoe Hut") + "," +
                      dated("t8", "acc-1", "2026-03-01", "60", "Moved out"),
                  "c2"));
  ASSERT_TRUE(bank::sync(*app, proxy_, secrets_, "it-1"));
  ASSERT_TRUE(bank::sync(*app, proxy_, secrets_, "it-1"));
  const auto near = marks();
  // Both sides of the full reversal are netted. For the partial refund, just the line that brings
  // money back is marked, and the purchase stays as it was.
  EXPECT_EQ(near, (std::vector<std::string>{
                      "Shoe Hut - false false", "Cafe Luna - true false",
                      "Moved in Transfer false false", "To savings Transfer false false",
                      "Moved out Transfer false false", "From checking Transfer false false",
                      "Cafe Luna - true false", "Shoe Hut - false true"}));
  // The fallback of 99 keeps a failed pass from looking like one that found nothing.
  EXPECT_EQ(marking::mark_transfers(*app).value_or(99), 0u);
  EXPECT_EQ(marking::mark_refunds(*app).value_or(99), 0u);
  EXPECT_EQ(marks(), near);
}

TEST_F(BankTest, UnlinkingRemovesTheLinesTheTokenAndTheItem) {
  linked("it-1");
  linked("it-2");
  secrets_.saved.erase("plaid:it-2");
  proxy_
      .reply(proxy::kSyncPath, 200,
             page(kChecking, txn("t1", "acc-1", "3") + "," + txn("t2", "acc-1", "4"), "c"))
      .no_reply(proxy::kRemovePath, "offline");
  ASSERT_TRUE(bank::sync(*app, proxy_, secrets_, "it-1"));
  EXPECT_EQ(outcome(bank::unlink(*app, proxy_, secrets_, "it-1"),
                    [](auto n) { return std::to_string(n); }),
            "2");
  EXPECT_EQ(lines(), 0u);
  EXPECT_FALSE(secrets_.saved.contains("plaid:it-1"));
  EXPECT_EQ(outcome(bank::unlink(*app, proxy_, secrets_, "it-2"),
                    [](auto n) { return std::to_string(n); }),
            "0");
  // The one removal request is for it-1. Without a saved token there is nothing to send for it-2,
  // and it is unlinked all the same.
  EXPECT_EQ(proxy_.bodies(proxy::kRemovePath).size(), 1u);
  EXPECT_TRUE(bank::items(*app)->empty());
  // A second unlink of the same item is answered as unknown, not as a success with zero lines.
  EXPECT_EQ(outcome(bank::unlink(*app, proxy_, secrets_, "it-1"),
                    [](auto n) { return std::to_string(n); }),
            "That bank is not linked.");
}

}  // namespace
}  // namespace fin_app::testing
