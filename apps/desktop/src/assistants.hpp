// assistants.hpp: the Assistants page: what outside assistants may do, their call log, the
// suggestions waiting for the person, and the connection of Claude Desktop, whose settings file
// the page edits. The books are locked only for their own calls; the program's path and the
// settings file are read with the lock released.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "books.hpp"
#include "dispatch.hpp"
#include "fin_app/assistants/assistant_page.hpp"
#include "fin_app/assistants/mcp_setup.hpp"
#include "fin_core/json.hpp"

namespace marlow_desktop_lib::assistants {

struct AssistantsPage {
  fin_app::mcp::AssistantAccess access;
  fin_app::mcp::AssistantSetup setup;
};
// {"access","setup"}.
fin_core::json::OrderedJson to_json(const AssistantsPage& page);

// `$XDG_CONFIG_HOME/Claude/claude_desktop_config.json`, else under `~/.config`; none without
// either.
std::optional<std::filesystem::path> claude_path();
// The settings file's name with ".marlow-backup" after it.
std::filesystem::path backup_path(const std::filesystem::path& settings);

// The page from the access state: the running program's path (/proc/self/exe) and the settings
// file as it is now.
Reply<AssistantsPage> page(fin_app::mcp::AssistantAccess access);

Reply<AssistantsPage> assistants_page(Books& books);
Reply<AssistantsPage> set_assistant_access(Books& books, bool on);
Reply<AssistantsPage> set_assistant_suggestions(Books& books, bool on);
// Approves (carrying the change out) or declines the proposal, then the page.
Reply<AssistantsPage> decide_suggestion(Books& books, std::string_view id, bool approve);
Reply<AssistantsPage> clear_assistant_log(Books& books);
Reply<std::uint64_t> pending_suggestions(Books& books);
// Adds this program to Claude Desktop's settings, the old text first copied beside it; each file
// written to a hidden temporary name, synced and renamed, so a failure leaves the old one whole.
Reply<AssistantsPage> add_to_claude_desktop(Books& books);

}  // namespace marlow_desktop_lib::assistants
