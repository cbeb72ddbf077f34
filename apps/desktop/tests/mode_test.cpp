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

// An argument counts only when it equals the flag as a whole: a value after it, other case or a
// leading space all make it a different argument.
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
  // A null pointer is a permitted input and means off, like the empty text.
  EXPECT_FALSE(debug_logging(nullptr));
}

// Points the data folder into a temporary home. XDG_DATA_HOME has to be cleared, since a value
// from the tester's session could lead the lookup away from HOME and to real data.
class McpSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", home_.path().c_str(), 1);
  }
  TempFolder home_;
  MemoryKeys keys_;
  // Built from home_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::filesystem::path data_ = home_.path() / ".local/share" / MARLOW_BUNDLE_IDENTIFIER;
};

TEST_F(McpSourceTest, GivesTheReasonWhenThereIsNothingToServe) {
  EXPECT_EQ(mcp_source(keys_).reason,
            "Marlow has no data yet. Open the Marlow app once and import a statement first.");
  std::filesystem::create_directories(data_);
  // The text is no SQLite header, so the file counts as encrypted, and with keys_ still empty the
  // missing key is the reason given.
  std::ofstream(data_ / "marlow.db") << "encrypted, supposedly";
  EXPECT_EQ(mcp_source(keys_).reason,
            "Marlow could not open its database: The encryption key for your data is missing from "
            "the system keychain, so the existing database cannot be opened. Restore the key or "
            "move the file aside to start fresh.");
  ::unsetenv("HOME");
  EXPECT_EQ(mcp_source(keys_).reason, "Marlow could not find its data folder on this computer.");
}

TEST_F(McpSourceTest, OpensTheStoreWithTheStoredKey) {
  std::filesystem::create_directories(data_);
  // The first opening creates the file and puts its key into keys_, so mcp_source below finds a
  // matching pair.
  ASSERT_TRUE(keystore::open_private(data_ / "marlow.db", keys_));
  const McpSource source = mcp_source(keys_);
  EXPECT_TRUE(source.db);
  EXPECT_EQ(source.reason, "");
}

}  // namespace
}  // namespace marlow_desktop_lib
