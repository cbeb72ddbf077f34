// The Connections page through the dispatcher, and the host names its rows take from addresses.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"
#include "connections_commands.hpp"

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

class ConnectionsCommand : public testing::CommandsTest {};

TEST_F(ConnectionsCommand, AnswersThePage) {
  const auto page = value("connections");
  EXPECT_EQ(page["private"], true);
  ASSERT_EQ(page["items"].size(), 12u);
  EXPECT_EQ(page["items"][2]["host"], host_of(MARLOW_MODEL_FILES_URL).empty()
                                          ? "Not set up in this build"
                                          : host_of(MARLOW_MODEL_FILES_URL));
  EXPECT_EQ(page["items"][7]["name"], "Anonymous usage statistics");
  EXPECT_EQ(page["items"][7]["inUse"], true);

  books->with([](fin_app::App& a) { ASSERT_TRUE(a.db().set_setting("logos.download", "on")); });
  EXPECT_EQ(value("connections")["private"], false);
}

}  // namespace
}  // namespace marlow_desktop_lib
