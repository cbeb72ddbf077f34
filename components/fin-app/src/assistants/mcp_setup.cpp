// mcp_setup.cpp: see mcp_setup.hpp.
#include "fin_app/assistants/mcp_setup.hpp"

#include "fin_core/text.hpp"

namespace fin_app::mcp {

namespace {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

// server_entry writes this argument and claude_config_has looks for it, so with another value the
// entries already saved would no longer be recognised.
constexpr std::string_view kArg = "--mcp";
constexpr std::string_view kWarning =
    "Marlow is running from the disk image or a temporary place. Move Marlow to your "
    "Applications folder and open it from there, so the assistant can find it after a restart.";

// Drops the parser's error detail; callers learn only whether the text is JSON and word their own
// message.
std::optional<Json> parsed(std::string_view text) {
  auto value = fin_core::json::parse(text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// Indents by two spaces and writes non-ASCII characters as they are. The replace handler puts a
// replacement character where a string holds invalid UTF-8; the default handler would throw, for
// instance on a program path with stray bytes.
std::string indented(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Absent optional texts are written as null, not left out, so a reader finds the same six keys
// every time.
OrderedJson to_json(const AssistantSetup& s) {
  auto opt = [](const std::optional<std::string>& v) {
    return v ? OrderedJson(*v) : OrderedJson(nullptr);
  };
  return {{"command", s.command},
          {"args", s.args},
          {"configJson", s.config_json},
          {"claudeConfigPath", opt(s.claude_config_path)},
          {"claudeHasMarlow", s.claude_has_marlow},
          {"warning", opt(s.warning)}};
}

Json server_entry(std::string_view program) {
  return Json{{"args", Json::array({kArg})}, {"command", program}};
}

AssistantSetup assistant_setup(std::string_view program, std::optional<std::string> claude_path,
                               std::optional<std::string_view> claude_text) {
  AssistantSetup s;
  // macOS mounts disk images under /Volumes and can run a downloaded app from a temporary
  // AppTranslocation path. Such a path may be gone after a restart, and the saved command would
  // then point nowhere.
  if (program.starts_with("/Volumes/") ||
      program.find("AppTranslocation") != std::string_view::npos)
    s.warning = std::string(kWarning);
  s.command = std::string(program);
  s.args = {std::string(kArg)};
  s.config_json = indented(Json{{"mcpServers", {{kServerName, server_entry(s.command)}}}});
  s.claude_config_path = std::move(claude_path);
  // With no settings text this is false, the same answer as for a text that lacks the entry.
  s.claude_has_marlow = claude_text && claude_config_has(*claude_text, program);
  return s;
}

// Goes by command and argument, not by the name an entry is filed under, so a renamed entry still
// counts. The command must equal the program path exactly, so an entry for a copy in another
// folder doesn't. Text that isn't JSON or has another shape gives false, not an error.
bool claude_config_has(std::string_view text, std::string_view program) {
  const auto value = parsed(text);
  if (!value || !value->is_object()) return false;
  const auto servers = value->find("mcpServers");
  if (servers == value->end() || !servers->is_object()) return false;
  for (const auto& [name, server] : servers->items()) {
    if (!server.is_object()) continue;
    const auto command = server.find("command");
    const auto args = server.find("args");
    if (command == server.end() || !command->is_string() || *command != program) continue;
    if (args == server.end() || !args->is_array()) continue;
    // The flag may stand anywhere among the arguments, so an entry with extra ones still matches.
    for (const auto& arg : *args)
      if (arg.is_string() && arg == kArg) return true;
  }
  return false;
}

// Returns the new text and writes no file, so on an error the caller has nothing to save and the
// old settings stay as they were.
tl::expected<std::string, std::string> add_to_claude_config(std::optional<std::string_view> text,
                                                            std::string_view program) {
  Json doc = Json::object();
  // No text, empty text and text of only white space all start from an empty object. Anything else
  // must parse as an object, so settings that can't be read are not replaced by fresh ones.
  const std::string_view trimmed = text ? fin_core::text::trim_view(*text) : std::string_view();
  if (!trimmed.empty()) {
    auto value = parsed(trimmed);
    if (!value)
      return tl::unexpected(std::string(
          "Claude Desktop's settings file isn't valid JSON, so Marlow left it alone. Fix or "
          "remove it, or add Marlow by hand."));
    if (!value->is_object())
      return tl::unexpected(std::string(
          "Claude Desktop's settings file isn't in the expected shape, so Marlow left it alone."));
    doc = std::move(*value);
  }
  // Added only when the key is absent. A key that holds null or a list is left in place and
  // refused by the check below.
  if (!doc.contains("mcpServers")) doc["mcpServers"] = Json::object();
  auto& servers = doc["mcpServers"];
  if (!servers.is_object())
    return tl::unexpected(
        std::string("Claude Desktop's mcpServers setting isn't in the expected shape, so Marlow "
                    "left it alone."));
  // Replaces the whole entry of this name, so adding twice leaves one entry. Other servers and the
  // remaining settings stay in doc and are written back with it.
  servers[std::string(kServerName)] = server_entry(program);
  return indented(doc);
}

}  // namespace fin_app::mcp
