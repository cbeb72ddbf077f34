// Choosing the mode, the log level, and what the headless mode would serve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "fakes.hpp"
#include "keystore.hpp"
#include "lib.hpp"
#include "temp_folder.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::MemoryKeys;
using testing::TempFolder;

TEST(WantsMcp, OnlyTheExactArgumentAnywhere) {
  EXPECT_TRUE(wants_mcp({"marlow", "--mcp"}));
  EXPECT_TRUE(wants_mcp({"marlow", "--verbose", "--mcp"}));
  EXPECT_FALSE(wants_mcp({"marlow", "--mcp=1"}));
  EXPECT_FALSE(wants_mcp({"marlow", "--MCP"}));
  EXPECT_FALSE(wants_mcp({"marlow", " --mcp"}));
  EXPECT_FALSE(wants_mcp({"marlow"}));
}

TEST(DebugLogging, OnlyExactlyDebug) {
  EXPECT_TRUE(debug_logging("debug"));
  EXPECT_FALSE(debug_logging("Debug"));
  EXPECT_FALSE(debug_logging("debug "));
  EXPECT_FALSE(debug_logging(""));
  EXPECT_FALSE(debug_logging(nullptr));
}

class McpSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", home.path().c_str(), 1);
  }
  TempFolder home;
  MemoryKeys keys;
  std::filesystem::path data = home.path() / ".local/share" / MARLOW_BUNDLE_IDENTIFIER;
};

TEST_F(McpSourceTest, GivesTheReasonWhenThereIsNothingToServe) {
  EXPECT_EQ(mcp_source(keys).reason,
            "Marlow has no data yet. Open the Marlow app once and import a statement first.");
  std::filesystem::create_directories(data);
  std::ofstream(data / "marlow.db") << "encrypted, supposedly";
  EXPECT_EQ(mcp_source(keys).reason,
            "Marlow could not open its database: The encryption key for your data is missing from "
            "the system keychain, so the existing database cannot be opened. Restore the key or "
            "move the file aside to start fresh.");
  ::unsetenv("HOME");
  EXPECT_EQ(mcp_source(keys).reason, "Marlow could not find its data folder on this computer.");
}

TEST_F(McpSourceTest, OpensTheStoreWithTheStoredKey) {
  std::filesystem::create_directories(data);
  ASSERT_TRUE(keystore::open_private(data / "marlow.db", keys));
  const McpSource source = mcp_source(keys);
  EXPECT_TRUE(source.db);
  EXPECT_EQ(source.reason, "");
}

}  // namespace
}  // namespace marlow_desktop_lib
