// The Connections page: which rows the settings switch on, private mode, and the page's JSON.
#include "fin_app/banks/connections.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace fin_app {
namespace {

using fin_core::json::Json;

// Builds the page from a full set of hosts, so that the service rows are listed and a test varies
// nothing but the stored settings.
class ConnectionsTest : public testing::AppTest {
 protected:
  // Made-up hosts, one for each service. Several come back inside the host texts checked in
  // ThePageAsJson.
  const connections::Hosts hosts_{"models.example", "ai.example", "feedback.example",
                                  "updates.example", "bank.example"};

  // The names of the rows in use, and whether the page is private.
  std::pair<std::vector<std::string>, bool> in_use() {
    const auto page = connections::connections(*app, hosts_);
    EXPECT_TRUE(page) << page.error().text();
    // After a failed page the empty pair reads as no rows and not private; the EXPECT_TRUE above
    // has already recorded the error text.
    if (!page) return {};
    // A row that is not in use stays on the page, so the count is 12 whatever the settings are.
    EXPECT_EQ(page->items.size(), 12u);
    std::vector<std::string> names;
    for (const auto& row : page->items)
      if (row.in_use) names.push_back(row.name);
    return {names, page->private_mode};
  }
};

// The %s is a plain marker that items_with replaces, not a printf format.
constexpr std::string_view kItem =
    R"({"itemId":"i1","institution":"Hill Bank","status":"%s","lastSynced":"","lastError":""})";

// Gives the bank list with one item in the given status: "paused" yields
// [{"itemId":"i1",...,"status":"paused",...}]. The 2 in replace() is the length of the marker.
std::string items_with(std::string_view status) {
  std::string text(kItem);
  text.replace(text.find("%s"), 2, status);
  return "[" + text + "]";
}

TEST_F(ConnectionsTest, TheSettingsSwitchRowsOn) {
  // These two rows are in use without a setting, and they do not end private mode: the first case
  // expects both of them and a private page.
  const std::vector<std::string> always = {"Anonymous usage statistics", "Update check"};
  // Each case starts from a store without settings. The expected names stand in page order, which
  // is why a newly switched-on row may come before, between or after the two constant ones. Blank
  // text counts as unset, the update check goes off for the exact text "off" but not for "Off",
  // and a backup folder matters when its path lies in a synced folder.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> on;
    bool private_mode;
  } cases[] = {
      {"nothing set up", {}, always, true},
      {"a local model stays on this computer",
       {{"model_endpoint", " http://127.0.0.1:8080 "}},
       {"Model on this computer", "Anonymous usage statistics", "Update check"},
       true},
      {"a blank model address is none", {{"model_endpoint", "  "}}, always, true},
      {"the update check turned off",
       {{"updates_auto_check", "off"}},
       {"Anonymous usage statistics"},
       true},
      {"any other update text is on", {{"updates_auto_check", "Off"}}, always, true},
      {"a paused bank alone", {{"bank.items", items_with("paused")}}, always, true},
      {"an active bank",
       {{"bank.items", items_with("active")}},
       {"Anonymous usage statistics", "Update check", "Bank connections (Plaid)"},
       false},
      {"backups in a plain folder",
       {{"backup.settings", R"({"folder":"/srv/backups"})"}},
       always,
       true},
      {"backups in a synced folder",
       {{"backup.settings", R"({"folder":"/home/ann/Dropbox/Marlow"})"}},
       {"Backups in cloud storage", "Anonymous usage statistics", "Update check"},
       false},
      {"company logos",
       {{"logos.download", "on"}},
       {"Company logos", "Anonymous usage statistics", "Update check"},
       false},
      {"the Monday e-mail",
       {{"recap.notice", R"({"on":true,"email":"a@b.example"})"}},
       {"Anonymous usage statistics", "Update check", "Monday recap email"},
       false},
      {"the cloud chosen, with consent",
       {{"ai_mode", "cloud"}, {"ai_cloud_consent", "2026-03-15"}},
       {"Osprey AI cloud", "Anonymous usage statistics", "Update check"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [key, value] : c.settings) set(key, value);
    // The names are compared as an ordered list, so moving a row on the page breaks these cases
    // even when the same rows are in use.
    const auto [on, private_mode] = in_use();
    EXPECT_EQ(on, c.on);
    EXPECT_EQ(private_mode, c.private_mode);
    // Removes this case's settings before the next one runs. The ASSERT stops the whole test if
    // that fails, since a leftover setting would change the later cases.
    for (const auto& [key, value] : c.settings) ASSERT_TRUE(db().delete_setting(key));
  }
}

TEST_F(ConnectionsTest, ThePageAsJson) {
  set("backup.settings", R"({"folder":"/home/ann/Dropbox/Marlow"})");
  const auto page = connections::connections(*app, hosts_);
  ASSERT_TRUE(page);
  // Writing and parsing again checks the text a reader of the page would get, not just the value
  // in memory.
  const Json json = Json::parse(fin_core::json::write(connections::to_json(*page)));
  EXPECT_EQ(json["private"], false);
  ASSERT_EQ(json["items"].size(), 12u);
  const Json& backups = json["items"][1];
  // 53 characters reach just past the opening quote of the third field: the name, the host
  // "Dropbox" taken from the folder path, and the start of the next key. This pins the field order
  // without fixing the longer text after it.
  EXPECT_EQ(fin_core::json::write(connections::to_json(page->items[1])).substr(0, 53),
            R"({"name":"Backups in cloud storage","host":"Dropbox",")");
  EXPECT_EQ(backups["inUse"], true);
  EXPECT_EQ(json["items"][0]["host"], "A folder a cloud service syncs");
  // From here the rows are addressed by position, so adding or moving a row on the page shifts
  // these indexes.
  EXPECT_EQ(json["items"][4]["host"], "ai.example, on Amazon Web Services in the US");
  EXPECT_EQ(json["items"][6]["host"],
            "Each company's own website, such as netflix.com or verizon.com");
  EXPECT_EQ(json["items"][10]["host"], "feedback.example, then Amazon's email service");
  EXPECT_EQ(json["items"][11]["host"], "Marlow's bank sync service, then plaid.com");
  // The object is taken straight from to_json, without a round trip through text, and must keep
  // its fields in the order they were added; sorted keys would put "host" first.
  const auto keys = connections::to_json(page->items[0]);
  std::vector<std::string> order;
  for (const auto& [key, value] : keys.items()) order.push_back(key);
  EXPECT_EQ(order, (std::vector<std::string>{"name", "host", "sends", "inUse", "when"}));

  // A setting that does not read is the page's answer.
  set("bank.items", "{");
  // The stored "{" ends after one character, so the parser stops at column 2. The whole page fails
  // rather than showing the bank row as not in use, which could wrongly look private.
  const auto failed = connections::connections(*app, hosts_);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text().find("line 1, column 2"), std::string::npos)
      << failed.error().text();
}

// A build that names none of the maker's services lists only what it can reach.
TEST_F(ConnectionsTest, ABuildWithoutServicesListsWhatItCanReach) {
  set("logos.download", "on");
  // Empty hosts drop the rows that depend on a named service, including the two that were
  // otherwise in use. Five of the twelve remain.
  const auto page = connections::connections(*app, connections::Hosts{});
  ASSERT_TRUE(page) << page.error().text();
  std::vector<std::string> listed;
  for (const auto& row : page->items) listed.push_back(row.name + (row.in_use ? " on" : ""));
  EXPECT_EQ(listed, (std::vector<std::string>{"Household sync", "Backups in cloud storage",
                                              "Model on this computer", "AI assistants (MCP)",
                                              "Company logos on"}));
  // Company logos alone end private mode here, and deleting the setting brings it back, so the
  // mode follows the rows in use even when no host is named.
  EXPECT_FALSE(page->private_mode);
  ASSERT_TRUE(db().delete_setting("logos.download"));
  EXPECT_TRUE(connections::connections(*app, connections::Hosts{})->private_mode);
}

}  // namespace
}  // namespace fin_app
