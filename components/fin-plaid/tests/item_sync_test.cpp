/*
 * Checks one bank link's sync from end to end without a network: whether an item may sync, what a
 * fetch leaves on it, how fetched lines find their local accounts, and how its logo and colour are
 * taken. A scripted transport answers from a queue per path and records what was posted, and
 * secrets and account links live in memory. fetch_changes and plan_feed are tried apart, the
 * latter on hand-built Synced values. Many tests read the same item or store again after a second
 * call, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fin_plaid/item_sync.hpp"
#include "fin_plaid/testing/scripted.hpp"
#include "memory_links.hpp"

namespace proxy = fin_plaid::proxy;
using fin_plaid::LinkedItem;
using fin_plaid::testing::MemoryLinks;
using fin_plaid::testing::MemorySecrets;
using fin_plaid::testing::ScriptedTransport;

namespace {

// The id has to match the "plaid:i1" key under which the tests save the token. The cursor "c5"
// lets a test see whether a call moved it.
LinkedItem item(std::string_view status = "active", std::string_view cursor = "c5") {
  LinkedItem i;
  i.item_id = "i1";
  i.institution = "Hill Bank";
  i.status = std::string(status);
  i.cursor = std::string(cursor);
  return i;
}

// No subtype is set, so the kind follows from the type alone: the default gives a checking
// account.
fin_plaid::PlaidAccount account(std::string id, std::string name, std::optional<std::string> mask,
                                std::string type = "depository") {
  return {std::move(id), std::move(name), std::move(mask), std::move(type), std::nullopt};
}

fin_plaid::Mapped line(std::string id, std::string account, std::int64_t cents = -500) {
  fin_plaid::Mapped m;
  m.transaction_id = std::move(id);
  m.account_id = std::move(account);
  m.payee = "Shop";
  m.cents = cents;
  return m;
}

// Where each planned line goes, by local account name.
std::string destinations(const fin_plaid::FeedPlan& plan, const MemoryLinks& links) {
  std::string out;
  // at() throws for an account the store does not hold, so a plan that points nowhere fails the
  // test.
  for (const auto& l : plan.lines)
    out += l.external_id + "->" + links.accounts.at(l.account).name + "; ";
  return out;
}

TEST(ItemSync, StatusDecidesWhetherAnItemSyncs) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"active", "-"},
      {"paused", "That bank is paused. Resume it to sync."},
      {"login_required", "Your bank needs you to sign in again. Open Connections and relink it."},
      {"frozen", "-"},  // an unknown status is synced when asked for alone
  };
  for (const auto& [status, want] : cases) {
    SCOPED_TRACE(status);
    // "-" stands for no refusal.
    EXPECT_EQ(fin_plaid::sync_refusal(item(status)).value_or("-"), want);
  }
}

TEST(ItemSync, FetchRecordsWhatTheBankSaid) {
  struct Case {
    std::string_view name;
    std::string_view status;
    bool token;
    // None queues nothing, and the transport then fails the post with "nothing scripted for" and
    // the path, which serves as a proxy that cannot be reached.
    std::optional<std::pair<int, std::string>> reply;
    std::string_view want;
    // Whether the failure was written to the item; refusals made before any request are not.
    bool recorded;
    std::string_view status_after;
    // Posts expected in all; 0 proves that the item was turned down before anything was sent.
    std::size_t requests;
  };
  const Case cases[] = {
      {"good", "active", true, std::pair{200, R"({"next_cursor":"c6"})"}, "ok c6", false, "active",
       1},
      {"a new sign-in", "active", true,
       std::pair{400, R"({"error_code":"ITEM_LOGIN_REQUIRED","error_message":"x"})"},
       "Your bank needs you to sign in again. Open Connections and relink it.", true,
       "login_required", 1},
      {"another error keeps the status", "active", true, std::pair{500, R"({"error":"down"})"},
       "Plaid said UNKNOWN: down", true, "active", 1},
      {"no reply", "active", true, std::nullopt,
       "could not reach the sync service: nothing scripted for /transactions/sync", true, "active",
       1},
      {"waiting for a sign-in sends nothing", "login_required", true, std::nullopt,
       "Your bank needs you to sign in again. Open Connections and relink it.", false,
       "login_required", 0},
      {"paused sends nothing", "paused", true, std::nullopt,
       "That bank is paused. Resume it to sync.", false, "paused", 0},
      {"no saved sign-in", "active", false, std::nullopt,
       "The saved sign-in for this bank is missing. Relink it.", false, "active", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTransport t;
    if (c.reply)
      t.reply(proxy::kSyncPath, static_cast<std::uint16_t>(c.reply->first), c.reply->second);
    MemorySecrets secrets;
    if (c.token) secrets.saved["plaid:i1"] = "tok-1";
    LinkedItem it = item(c.status);
    const auto got = fin_plaid::fetch_changes(t, secrets, it);
    EXPECT_EQ(got ? "ok " + got->cursor : got.error().message, c.want);
    EXPECT_EQ(!got && got.error().recorded, c.recorded);
    EXPECT_EQ(it.status, c.status_after);
    // A recorded failure leaves on the item the same words the caller gets; in the other cases
    // last_error stays empty.
    EXPECT_EQ(it.last_error, c.recorded ? c.want : "");
    EXPECT_EQ(it.cursor, "c5");  // only a good apply moves the cursor
    EXPECT_EQ(t.sent().size(), c.requests);
  }

  MemorySecrets broken;
  // A store that fails is told apart from one without a token: its own message comes through, not
  // the advice to relink.
  broken.get_fails = "The keyring is locked.";
  ScriptedTransport t;
  LinkedItem it = item();
  EXPECT_EQ(fin_plaid::fetch_changes(t, broken, it).error().message, "The keyring is locked.");
}

TEST(ItemSync, LoginRequiredThenTheNextSyncIsRefusedWithoutARequest) {
  ScriptedTransport t;
  // The first page promises more, so the failure comes in the middle of paging, after c6 was
  // already received.
  t.reply(proxy::kSyncPath, 200, R"({"next_cursor":"c6","has_more":true})")
      .reply(proxy::kSyncPath, 400, R"({"error_code":"ITEM_LOGIN_REQUIRED"})");
  MemorySecrets secrets;
  secrets.saved["plaid:i1"] = "tok-1";
  // With an empty cursor the first body carries no "cursor" key at all, while the second carries
  // the c6 of the first page.
  LinkedItem it = item("active", "");
  ASSERT_FALSE(fin_plaid::fetch_changes(t, secrets, it));
  EXPECT_EQ(it.status, "login_required");
  EXPECT_EQ(t.bodies(proxy::kSyncPath),
            (std::vector<std::string>{R"({"access_token":"tok-1"})",
                                      R"({"access_token":"tok-1","cursor":"c6"})"}));
  ASSERT_FALSE(fin_plaid::fetch_changes(t, secrets, it));
  // Still the two posts of the first call: the status it left behind refuses the second one.
  EXPECT_EQ(t.sent().size(), 2u);
}

TEST(ItemSync, SuccessMovesTheCursorAndClearsTheError) {
  LinkedItem it = item();
  it.last_error = "the bank data changed while syncing";
  // The single-digit month and day show that the stored date is padded with zeros.
  fin_plaid::record_success(it, "c9", fin_core::day::Day{std::chrono::year{2026} / 3 / 4});
  EXPECT_EQ(it.cursor, "c9");
  EXPECT_EQ(it.last_synced, "2026-03-04");
  EXPECT_EQ(it.last_error, "");
}

// A mask is set off by two bullets, and an empty part leaves no stray space behind, nor do blanks
// around the institution.
TEST(ItemFeed, AccountNames) {
  const std::tuple<std::string_view, std::string, std::optional<std::string>, std::string_view>
      cases[] = {
          {"Hill Bank", "Checking", "1234", "Hill Bank Checking \u2022\u20221234"},
          {"Hill Bank", "Checking", std::nullopt, "Hill Bank Checking"},
          {"", "Checking", "1234", "Checking \u2022\u20221234"},
          {" Hill Bank ", "", std::nullopt, "Hill Bank"},
      };
  for (const auto& [institution, name, mask, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(fin_plaid::account_name(institution, account("a", name, mask)), want);
  }
  // The last four characters of the bank's id tell fallback accounts apart: "acc-98765" gives
  // 8765, and a shorter id is used whole.
  EXPECT_EQ(fin_plaid::fallback_account_name("Hill Bank", "acc-98765"), "Hill Bank account 8765");
  EXPECT_EQ(fin_plaid::fallback_account_name("Hill Bank", "ab"), "Hill Bank account ab");
  EXPECT_EQ(fin_plaid::fallback_account_name("", "abcdef"), "account cdef");
}

TEST(ItemFeed, ARenamedAccountKeepsItsBank) {
  MemoryLinks links;
  fin_plaid::Synced first;
  first.accounts = {account("a1", "Checking", "1234"), account("a2", "Card", "9", "credit")};
  // a1 comes up twice, yet the plan must list its account once, in the order {1, 2}.
  first.added = {line("t1", "a1"), line("t2", "a2"), line("t3", "a1")};
  const auto plan = fin_plaid::plan_feed(first, item(), links);
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(destinations(*plan, links),
            "t1->Hill Bank Checking \u2022\u20221234; t2->Hill Bank Card \u2022\u20229; "
            "t3->Hill Bank Checking \u2022\u20221234; ");
  EXPECT_EQ(plan->accounts, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(links.accounts.at(2).kind, "credit");

  // The link goes by the bank's id a1 and not by the name, so the line below must still land in
  // account 1 under its new name.
  links.accounts.at(1).name = "Everyday";  // the person renames the account
  fin_plaid::Synced second;
  second.accounts = {account("a1", "Checking", "1234")};
  second.modified = {line("t4", "a1")};
  const auto again = fin_plaid::plan_feed(second, item(), links);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(destinations(*again, links), "t4->Everyday; ");
  EXPECT_EQ(links.accounts.size(), 2u);  // no second checking account
}

TEST(ItemFeed, LinesOfAnUnreportedAccountGoToAFallbackAccount) {
  MemoryLinks links;
  fin_plaid::Synced s;
  // No account is reported for these lines. All three must share one fallback account, with added
  // lines planned ahead of modified ones, which puts t0 last.
  s.added = {line("t1", "acc-98765"), line("t2", "acc-98765")};
  s.modified = {line("t0", "acc-98765")};
  const auto plan = fin_plaid::plan_feed(s, item(), links);
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(destinations(*plan, links),
            "t1->Hill Bank account 8765; t2->Hill Bank account 8765; t0->Hill Bank account 8765; ");
  EXPECT_EQ(links.accounts.size(), 1u);
  EXPECT_EQ(links.accounts.at(1).kind, "other");
  EXPECT_EQ(links.links.at("acc-98765").item, "i1");
  // Lines on a fallback account count as placed, not as skipped.
  EXPECT_EQ(plan->skipped, 0u);
}

TEST(ItemFeed, AnAccountLinkedThroughAnotherItemMovesToThisOne) {
  MemoryLinks links;
  links.accounts[1] = {"Old name", "checking"};
  // The same bank account is already tied to local account 1 through another item, as after
  // linking a bank anew. Only the item on the link may change; the local account has to stay.
  links.links["a1"] = {"i-old", 1};
  fin_plaid::Synced s;
  s.accounts = {account("a1", "Checking", "1234")};
  s.added = {line("t1", "a1")};
  ASSERT_TRUE(fin_plaid::plan_feed(s, item(), links));
  EXPECT_EQ(links.links.at("a1").item, "i1");
  EXPECT_EQ(links.links.at("a1").account, 1);
}

TEST(ItemFeed, StoreFailuresAndLostLinks) {
  fin_plaid::Synced s;
  s.accounts = {account("a1", "Checking", std::nullopt)};
  // One line on a reported account and one on an account not reported, so both ways of making a
  // link meet the failing store.
  s.added = {line("t1", "a1"), line("t2", "zz")};
  MemoryLinks broken;
  broken.fails = "database error: disk I/O error";
  EXPECT_EQ(fin_plaid::plan_feed(s, item(), broken).error(), "database error: disk I/O error");

  MemoryLinks forgetful;  // a link the store did not keep leaves its lines out
  forgetful.drops_links = true;
  const auto plan = fin_plaid::plan_feed(s, item(), forgetful);
  ASSERT_TRUE(plan);
  // Both lines are left out and counted, and the plan itself still succeeds.
  EXPECT_EQ(plan->skipped, 2u);
  EXPECT_TRUE(plan->lines.empty());
}

TEST(ItemLook, LogoAndColourTests) {
  // A colour is "#" and exactly six hex digits of either case; the short form is refused.
  const std::pair<std::string_view, bool> colours[] = {
      {"#abcdef", true},  {"#ABCDEF", true},   {"#a1B2c3", true}, {"ABCDEF", false},
      {"#abcdeg", false}, {"#abcdef0", false}, {"#abc", false},   {"", false},
  };
  for (const auto& [text, want] : colours) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fin_plaid::is_hex_color(text), want);
  }
  // The limit is 200,000 characters, itself included. A space or "-" is refused, as neither
  // belongs to the standard base64 alphabet, and so is an empty text.
  const std::pair<std::string, bool> logos[] = {
      {"iVBORw0KGgo=", true},
      {std::string(200'000, 'A'), true},
      {std::string(200'001, 'A'), false},
      {"iVBO Rw0K", false},
      {"iVBO-Rw0K", false},
      {"", false},
  };
  for (const auto& [text, want] : logos) {
    // Cut short, as the long cases would otherwise fill the trace.
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(fin_plaid::is_logo_text(text), want);
  }

  LinkedItem it = item();
  it.logo = "data:image/png;base64,OLD=";
  // Logo and colour are judged apart: the bad logo leaves the old one in place while the good
  // colour is taken, in lower case. The bank's name is already set and stays.
  fin_plaid::take_institution(it, {"Other name", "bad logo!", "#ABCDEF"});
  EXPECT_TRUE(it.logo_checked);
  EXPECT_EQ(it.logo, "data:image/png;base64,OLD=");  // a failed test keeps the stored one
  EXPECT_EQ(it.color, "#abcdef");
  EXPECT_EQ(it.institution, "Hill Bank");
  // The other way round: the logo is replaced and the colour without "#" leaves the stored one.
  fin_plaid::take_institution(it, {std::nullopt, "iVBORw0KGgo=", "ABCDEF"});
  EXPECT_EQ(it.logo, "data:image/png;base64,iVBORw0KGgo=");
  EXPECT_EQ(it.color, "#abcdef");
}

TEST(ItemLook, FetchedOncePerItemAndSilentOnFailure) {
  MemorySecrets secrets;
  secrets.saved["plaid:i1"] = "tok-1";
  {
    ScriptedTransport t;
    // Two answers for three calls: a failure leaves logo_checked false, so the second call asks
    // again, and its success keeps the third from posting.
    t.no_reply(proxy::kInstitutionPath, "offline")
        .reply(proxy::kInstitutionPath, 200, R"({"logo":"iVBO","primary_color":"#0A0B0C"})");
    LinkedItem it = item();
    EXPECT_FALSE(fin_plaid::refresh_look(t, secrets, it));  // asked again next time
    EXPECT_FALSE(it.logo_checked);
    EXPECT_TRUE(fin_plaid::refresh_look(t, secrets, it));
    EXPECT_EQ(it.color, "#0a0b0c");
    EXPECT_FALSE(fin_plaid::refresh_look(t, secrets, it));  // checked: no third request
    EXPECT_EQ(t.bodies(proxy::kInstitutionPath),
              (std::vector<std::string>(2, R"({"access_token":"tok-1"})")));
  }
  ScriptedTransport t;
  MemorySecrets none;
  LinkedItem it = item();
  // Without a saved token there is nothing to ask with, so the call returns false and sends
  // nothing.
  EXPECT_FALSE(fin_plaid::refresh_look(t, none, it));
  EXPECT_TRUE(t.sent().empty());
}

}  // namespace
