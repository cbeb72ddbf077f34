// The Connections page through the dispatcher, and the host names its rows take from addresses.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"
#include "connections_commands.hpp"
#include "services.hpp"

namespace marlow_desktop_lib {
namespace {

TEST(HostOf, TheHostNameAlone) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://updates.example.com/feed.json", "updates.example.com"},
      {"https://feedback.example.com", "feedback.example.com"},
      {"http://127.0.0.1:8443/api?x=1", "127.0.0.1"},
      {"https://user:secret@host.example:8443/path", "host.example"},
      {"http://[::1]:8080/", "[::1]"},
      {"", ""},
      {"feedback.example.com", ""},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(host_of(address), host) << address;
}

// Puts the build's service settings back after a test changed them.
class ConnectionsCommand : public testing::CommandsTest {
 protected:
  ~ConnectionsCommand() override { services::place(built_); }
  services::Settings built_ = services::current();

  std::vector<std::string> rows() {
    std::vector<std::string> names;
    const auto page = value("connections");
    for (const auto& row : page["items"])
      names.push_back(row["name"].get<std::string>() + " " + row["host"].get<std::string>());
    return names;
  }
};

TEST_F(ConnectionsCommand, ListsTheServicesTheBuildNames) {
  services::Settings named;
  named.update_url = "https://updates.example/marlow/";
  named.feedback_url = "https://feedback.example";
  named.bank_proxy_url = "https://bank.example:8443";
  named.ai_cloud_url = "https://ai.example";
  services::place(named);
  const auto all = rows();
  // The built-in catalogue gives no download addresses, so the download row is left out.
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all[3], "Osprey AI cloud ai.example, on Amazon Web Services in the US");
  EXPECT_EQ(all[6], "Anonymous usage statistics feedback.example");
  EXPECT_EQ(all[7], "Update check updates.example");
  EXPECT_EQ(all[10], "Bank connections (Plaid) Marlow's bank sync service, then plaid.com");
  EXPECT_EQ(value("connections")["private"], true);

  services::place(services::Settings{});
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "Household sync A folder a cloud service syncs",
                        "Backups in cloud storage A folder a cloud service syncs",
                        "Model on this computer this computer",
                        "AI assistants (MCP) An assistant app you set up, such as Claude Desktop, "
                        "and that app's AI service",
                        "Company logos Each company's own website, such as netflix.com or "
                        "verizon.com"}));
  books->with([](fin_app::App& a) { ASSERT_TRUE(a.db().set_setting("logos.download", "on")); });
  EXPECT_EQ(value("connections")["private"], false);
}

}  // namespace
}  // namespace marlow_desktop_lib
