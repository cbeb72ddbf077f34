/*
 * Runs the life of a bank link against scripted proxy replies and in-memory stores: getting a link
 * token, exchanging the public token, syncing, replacing, pausing and unlinking. Items live in a
 * plain vector that the functions change in place, while access tokens sit in the secret store.
 * Request bodies are checked as well as results, which shows what was sent. A new link has to be
 * exchanged, added, fetched and planned before the items it replaces can be paused.
 */
#include <gtest/gtest.h>

#include "fin_plaid/linking.hpp"
#include "fin_plaid/testing/scripted.hpp"
#include "memory_links.hpp"

namespace proxy = fin_plaid::proxy;
using fin_plaid::LinkedItem;
using fin_plaid::testing::MemoryLinks;
using fin_plaid::testing::MemorySecrets;
using fin_plaid::testing::ScriptedTransport;

namespace {

LinkedItem item(std::string id, std::string status = "active") {
  LinkedItem i;
  i.item_id = std::move(id);
  i.institution = "Hill Bank";
  i.status = std::move(status);
  return i;
}

// A space follows each entry, the last one too, so expected strings must end in one.
std::string statuses(const std::vector<LinkedItem>& items) {
  std::string out;
  for (const auto& i : items) out += i.item_id + "=" + i.status + " ";
  return out;
}

TEST(Linking, InstallationIdsAreRandomHex) {
  const std::string a = fin_plaid::random_id();
  EXPECT_EQ(a.size(), 24u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, fin_plaid::random_id());
}

TEST(Linking, LinkTokens) {
  ScriptedTransport t;
  // Replies for one path are used up in the order they were queued, so the calls below must keep
  // this order.
  t.reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt-new"})")
      .reply(proxy::kLinkTokenPath, 400, R"({"error_code":"INVALID_INPUT","error_message":"no"})")
      .reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt-fix"})");
  EXPECT_EQ(fin_plaid::link_token(t, "u1").value(), "lt-new");
  EXPECT_EQ(fin_plaid::link_token(t, "u1").error(), "Plaid said INVALID_INPUT: no");

  MemorySecrets secrets;
  secrets.saved["plaid:i1"] = "tok-1";
  // Only i1 has a saved token. The calls for i9 and i2 fail before a request goes out, which is
  // why just three bodies are recorded below.
  const std::vector<LinkedItem> items = {item("i1", "login_required"), item("i2")};
  EXPECT_EQ(fin_plaid::relink_token(t, secrets, items, "i1", "u1").value(), "lt-fix");
  EXPECT_EQ(fin_plaid::relink_token(t, secrets, items, "i9", "u1").error(),
            "That bank is not linked.");
  EXPECT_EQ(fin_plaid::relink_token(t, secrets, items, "i2", "u1").error(),
            "The saved sign-in for this bank is missing. Connect it again.");
  EXPECT_EQ(t.bodies(proxy::kLinkTokenPath),
            (std::vector<std::string>{R"({"client_user_id":"u1"})", R"({"client_user_id":"u1"})",
                                      R"({"access_token":"tok-1","client_user_id":"u1"})"}));
}

TEST(Linking, RelinkResumesTheItemFromItsCursor) {
  ScriptedTransport t;
  t.reply(proxy::kSyncPath, 200, R"({"next_cursor":"c8"})");
  MemorySecrets secrets;
  secrets.saved["plaid:i1"] = "tok-1";
  std::vector<LinkedItem> items = {item("i1", "login_required")};
  // reactivate clears the status and the error but must keep the cursor: the next sync sends c7
  // and so carries on from there instead of starting over.
  items[0].cursor = "c7";
  items[0].last_error = "Your bank needs you to sign in again. Open Connections and relink it.";
  EXPECT_FALSE(fin_plaid::reactivate(items, "i9"));
  ASSERT_TRUE(fin_plaid::reactivate(items, "i1"));
  EXPECT_EQ(items[0].status, "active");
  EXPECT_EQ(items[0].last_error, "");
  const auto synced = fin_plaid::fetch_changes(t, secrets, items[0]);
  ASSERT_TRUE(synced) << synced.error().message;
  EXPECT_EQ(t.bodies(proxy::kSyncPath),
            std::vector<std::string>{R"({"access_token":"tok-1","cursor":"c7"})"});
}

TEST(Linking, ANewLinkPausesTheItemsItReplaces) {
  MemoryLinks links;
  // The new item's "Checking" with mask 1234, put after the institution, has to produce this same
  // text to be matched to account 1.
  links.accounts = {{1, {"Hill Bank Checking \u2022\u20221234", "checking"}},
                    {2, {"Hill Bank Savings", "savings"}}};
  // Maps a bank's account id to its item and the local account it feeds. i-other feeds accounts 1
  // and 2, and i-none has no entry.
  links.links = {{"old-a", {"i-old", 1}},
                 {"other-a", {"i-other", 1}},
                 {"other-b", {"i-other", 2}},
                 {"paused-a", {"i-paused", 1}},
                 {"login-a", {"i-login", 1}}};
  std::vector<LinkedItem> items = {item("i-old"), item("i-other"), item("i-none"),
                                   item("i-paused", "paused"), item("i-login", "login_required")};

  ScriptedTransport t;
  t.reply(proxy::kExchangePath, 200, R"({"access_token":"tok-new","item_id":"i-new"})")
      .reply(
          proxy::kSyncPath, 200,
          R"({"accounts":[{"account_id":"new-a","name":"Checking","mask":"1234"}],)"
          R"("added":[{"transaction_id":"t1","account_id":"new-a","date":"2026-03-02","amount":4}],)"
          R"("next_cursor":"c1"})");
  MemorySecrets secrets;
  const auto id = fin_plaid::exchange(t, secrets, "public-1");
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(*id, "i-new");
  EXPECT_EQ(secrets.saved.at("plaid:i-new"), "tok-new");
  EXPECT_EQ(t.bodies(proxy::kExchangePath),
            std::vector<std::string>{R"({"public_token":"public-1"})"});

  // Puts the item at the back, which the calls below rely on through items.back(). The spaces
  // around the name are trimmed.
  fin_plaid::add_linked(items, *id, "  Hill Bank ");
  const auto synced = fin_plaid::fetch_changes(t, secrets, items.back());
  ASSERT_TRUE(synced) << synced.error().message;
  // Planning has to come before pausing: it records new-a under i-new in links, where
  // pause_replaced finds the new item's accounts.
  const auto plan = fin_plaid::plan_feed(*synced, items.back(), links);
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->lines.at(0).account, 1);  // the same checking account, found by its name

  // An active item is paused when the new one feeds all of its accounts. i-old feeds only account
  // 1 and is paused; i-other also feeds 2 and stays, as does i-none, which feeds nothing. i-login
  // keeps its status although its one account matches.
  const auto paused = fin_plaid::pause_replaced(items, "i-new", links);
  ASSERT_TRUE(paused) << paused.error();
  EXPECT_TRUE(*paused);
  EXPECT_EQ(statuses(items),
            "i-old=paused i-other=active i-none=active i-paused=paused i-login=login_required "
            "i-new=active ");
  EXPECT_EQ(items.back().institution, "Hill Bank");

  EXPECT_EQ(fin_plaid::pause_replaced(items, "i-unknown", links).value(), false);  // no accounts
  links.fails = "database error: locked";
  // A failed lookup must leave the statuses untouched, so the list is compared with a copy
  // afterwards.
  std::vector<LinkedItem> before = {item("i-other"), item("i-new")};
  std::vector<LinkedItem> after = before;
  EXPECT_EQ(fin_plaid::pause_replaced(after, "i-new", links).error(), "database error: locked");
  EXPECT_EQ(after, before);
}

TEST(Linking, LinkingAgainReplacesTheItem) {
  std::vector<LinkedItem> items = {item("i1"), item("i2")};
  items[0].cursor = "c4";
  // Linking i1 again drops the old entry and appends a fresh one without cursor c4, so its next
  // sync does not resume from there.
  fin_plaid::add_linked(items, "i1", "Hill");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].item_id, "i2");
  EXPECT_EQ(items[1], (LinkedItem{"i1", "Hill", "", "active", "", "", "", "", false}));

  ScriptedTransport t;
  t.reply(proxy::kExchangePath, 200, R"({"access_token":"tok"})");
  MemorySecrets secrets;
  EXPECT_EQ(fin_plaid::exchange(t, secrets, "p").error(),
            "the sync service sent something unexpected: missing field `item_id` at line 1 "
            "column 22");
  t.reply(proxy::kExchangePath, 200, R"({"access_token":"tok","item_id":"i3"})");
  // If the token can't be stored, exchange returns the error and no id, so a caller has no item to
  // add.
  secrets.set_fails = "The keyring is locked.";
  EXPECT_EQ(fin_plaid::exchange(t, secrets, "p").error(), "The keyring is locked.");
}

TEST(Linking, PauseAndResume) {
  std::vector<LinkedItem> items = {item("i1", "login_required")};
  ASSERT_TRUE(fin_plaid::set_paused(items, "i1", true));
  EXPECT_EQ(items[0].status, "paused");
  // Resuming sets active; the login_required from before the pause is not brought back.
  ASSERT_TRUE(fin_plaid::set_paused(items, "i1", false));
  EXPECT_EQ(items[0].status, "active");
  EXPECT_EQ(fin_plaid::set_paused(items, "i2", true).error(), "That bank is not linked.");
}

TEST(Linking, UnlinkForgetsTheTokenWhateverTheProxySays) {
  struct Case {
    std::string_view name;
    std::string_view item_id;
    bool token;
    bool proxy_answers;
    std::string_view failing;  // the secret store's operation that fails
    std::string_view want;
    std::size_t requests;
    bool token_left;
  };
  // The rows show the order of work: find the item, read the token, tell the proxy, delete the
  // token. An unreadable token stops it with 0 requests sent; a failing delete comes after the 1
  // request. A proxy error or no answer still ends in ok.
  const Case cases[] = {
      {"with a token", "i1", true, true, "", "ok", 1, false},
      {"without a token", "i1", false, true, "", "ok", 0, false},
      {"proxy unreachable", "i1", true, false, "", "ok", 1, false},
      {"not linked", "i9", true, true, "", "That bank is not linked.", 0, true},
      {"token unreadable", "i1", true, true, "get", "The keyring is locked.", 0, true},
      {"token not deleted", "i1", true, true, "remove", "The keyring is locked.", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTransport t;
    if (c.proxy_answers) t.reply(proxy::kRemovePath, 500, R"({"error":"gone"})");
    MemorySecrets secrets;
    if (c.token) secrets.saved["plaid:i1"] = "tok-1";
    if (c.failing == "get") secrets.get_fails = "The keyring is locked.";
    if (c.failing == "remove") secrets.remove_fails = "The keyring is locked.";
    const std::vector<LinkedItem> items = {item("i1")};
    const auto got = fin_plaid::forget_at_proxy(t, secrets, items, c.item_id);
    EXPECT_EQ(got ? "ok" : got.error(), c.want);
    EXPECT_EQ(t.sent().size(), c.requests);
    if (c.requests > 0) {
      EXPECT_EQ(t.bodies(proxy::kRemovePath).at(0), R"({"access_token":"tok-1"})");
    }
    EXPECT_EQ(secrets.saved.contains("plaid:i1"), c.token_left);
  }
  std::vector<LinkedItem> items = {item("i1"), item("i2"), item("i1")};
  // Both entries with the id go, not just the first.
  fin_plaid::remove_item(items, "i1");
  EXPECT_EQ(statuses(items), "i2=active ");
}

}  // namespace
