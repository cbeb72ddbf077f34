// The setup facts of the Assistants page and the edit of Claude Desktop's settings text.
#include "fin_app/assistants/mcp_setup.hpp"

#include <gtest/gtest.h>

#include "fin_core/json.hpp"

namespace fin_app::mcp {
namespace {

constexpr std::string_view kProgram = "/usr/bin/marlow";
// The three refusals follow the depth of the problem: text that does not parse, a top level that
// is not an object, and an mcpServers value that is not an object.
constexpr std::string_view kNotJson =
    "Claude Desktop's settings file isn't valid JSON, so Marlow left it alone. Fix or remove it, "
    "or add Marlow by hand.";
constexpr std::string_view kFileShape =
    "Claude Desktop's settings file isn't in the expected shape, so Marlow left it alone.";
constexpr std::string_view kServersShape =
    "Claude Desktop's mcpServers setting isn't in the expected shape, so Marlow left it alone.";

// Folds a refusal into the returned text behind "! ", so results and errors are compared the same
// way.
std::string added(std::optional<std::string_view> text) {
  auto out = add_to_claude_config(text, kProgram);
  return out ? *out : "! " + out.error();
}

TEST(ClaudeConfig, AddsTheEntryAndKeepsEverythingElse) {
  // Compared byte for byte: two-space indent, sorted keys and no newline at the end. A missing
  // file and one holding only whitespace both count as empty settings and give this text.
  const std::string alone =
      "{\n  \"mcpServers\": {\n    \"marlow\": {\n      \"args\": [\n        \"--mcp\"\n      ],\n"
      "      \"command\": \"/usr/bin/marlow\"\n    }\n  }\n}";
  EXPECT_EQ(added(std::nullopt), alone);
  EXPECT_EQ(added(" \n\t"), alone);

  // The old entry has its command replaced, while the other server and the theme stay. Parsing and
  // writing again compares content without the indentation; keys come out sorted, so theme moves
  // from first to last.
  const auto kept = fin_core::json::parse(
      added(R"({"theme":"dark","mcpServers":{"files":{"command":"/opt/f","args":[]},)"
            R"("marlow":{"command":"/old/marlow","args":["--mcp"]}}})"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(fin_core::json::write(*kept),
            R"({"mcpServers":{"files":{"args":[],"command":"/opt/f"},)"
            R"("marlow":{"args":["--mcp"],"command":"/usr/bin/marlow"}},"theme":"dark"})");

  // A null mcpServers is refused as a wrong shape, not treated as if the key were absent.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"[1,2]", kFileShape},
      {R"({"mcpServers":[]})", kServersShape},
      {R"({"mcpServers":null})", kServersShape},
      {R"({"mcpServers":{"a":)", kNotJson},
  };
  for (const auto& [text, message] : refused) EXPECT_EQ(added(text), "! " + std::string(message));
}

TEST(ClaudeConfig, ListsThisProgramUnderAnyNameWithTheArgument) {
  // The entry's name does not matter, but the command must equal the program path exactly, case
  // included, and one argument must be exactly "--mcp", at any position. A trailing space is
  // enough to miss. Text that cannot be read answers false, not an error.
  const std::pair<std::string_view, bool> cases[] = {
      {R"({"mcpServers":{"books":{"command":"/usr/bin/marlow","args":["-v","--mcp"]}}})", true},
      {R"({"mcpServers":{"marlow":{"command":"/usr/bin/marlow","args":["--mcp "]}}})", false},
      {R"({"mcpServers":{"marlow":{"command":"/usr/bin/Marlow","args":["--mcp"]}}})", false},
      {R"({"mcpServers":[{"command":"/usr/bin/marlow","args":["--mcp"]}]})", false},
      {R"({"mcpServers":{"marlow":{"command":"/usr/bin/marlow"}}})", false},
      {"not json", false},
  };
  for (const auto& [text, listed] : cases)
    EXPECT_EQ(claude_config_has(text, kProgram), listed) << text;
}

TEST(AssistantSetupFacts, WarningsSnippetAndWhetherTheFileListsIt) {
  // On macOS, /Volumes/ holds mounted disks and AppTranslocation is a temporary place apps are run
  // from, so a path recorded there can stop working. The bare "/Volumes" is not inside a mounted
  // disk and gives no warning.
  const struct {
    std::string_view program;
    bool warned;
  } paths[] = {{"/Volumes/Marlow/Marlow.app/Contents/MacOS/marlow", true},
               {"/private/var/folders/AppTranslocation/x/marlow", true},
               {"/Applications/Marlow.app/Contents/MacOS/marlow", false},
               {"/Volumes", false},
               {"/usr/bin/marlow", false}};
  for (const auto& c : paths)
    EXPECT_EQ(assistant_setup(c.program, std::nullopt, std::nullopt).warning.has_value(), c.warned)
        << c.program;

  // The text made for a missing file serves twice: as the current settings, which therefore list
  // the program, and as the expected configJson snippet.
  const auto listed = added(std::nullopt);
  const auto setup =
      assistant_setup(kProgram, "/home/a/.config/Claude/claude_desktop_config.json", listed);
  EXPECT_TRUE(setup.claude_has_marlow);
  // Unlike the settings text, these keys keep a fixed, unsorted order. The snippet is a JSON
  // string inside the JSON, so it is encoded once more to escape its quotes and newlines.
  EXPECT_EQ(fin_core::json::write(to_json(setup)),
            R"({"command":"/usr/bin/marlow","args":["--mcp"],"configJson":)" +
                fin_core::json::write(fin_core::json::Json(listed)) +
                R"(,"claudeConfigPath":"/home/a/.config/Claude/claude_desktop_config.json",)"
                R"("claudeHasMarlow":true,"warning":null})");
  // With no settings text there is nothing to find the program in, so the answer is false.
  EXPECT_FALSE(assistant_setup(kProgram, std::nullopt, std::nullopt).claude_has_marlow);
}

}  // namespace
}  // namespace fin_app::mcp
