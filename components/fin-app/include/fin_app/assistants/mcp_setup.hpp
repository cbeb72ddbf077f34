// fin_app/assistants/mcp_setup.hpp: what an outside assistant needs to start the program's server,
// and the edit of Claude Desktop's settings file that adds it. Texts in, texts out: the desktop
// reads and writes the files.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_app::mcp {

// The member of "mcpServers" that starts this program.
inline constexpr std::string_view kServerName = "marlow";

struct AssistantSetup {
  std::string command;            // the program's full path, as given
  std::vector<std::string> args;  // ["--mcp"]
  std::string config_json;        // {"mcpServers":{"marlow":entry}}, indented two spaces
  std::optional<std::string> claude_config_path;
  bool claude_has_marlow = false;
  std::optional<std::string> warning;  // a program run from a disk image or a moved copy
  bool operator==(const AssistantSetup&) const = default;
};
// {"command","args","configJson","claudeConfigPath","claudeHasMarlow","warning"}, nulls written.
fin_core::json::OrderedJson to_json(const AssistantSetup& setup);

// {"args":["--mcp"],"command":path}.
fin_core::json::Json server_entry(std::string_view program);
// Never fails; `claude_text` is the settings file's text when it could be read.
AssistantSetup assistant_setup(std::string_view program, std::optional<std::string> claude_path,
                               std::optional<std::string_view> claude_text);
// Whether some member of "mcpServers", under any name, has exactly this command and "--mcp"
// among its arguments; false for text that is not JSON.
bool claude_config_has(std::string_view text, std::string_view program);
// The settings text with "mcpServers"."marlow" set to this program's entry, every other member
// kept, indented two spaces with keys in ascending order; or the sentence for the person when
// the file is not JSON or not of the expected shape.
tl::expected<std::string, std::string> add_to_claude_config(std::optional<std::string_view> text,
                                                            std::string_view program);

}  // namespace fin_app::mcp
