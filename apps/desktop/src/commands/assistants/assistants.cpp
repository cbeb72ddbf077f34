// commands/assistants/assistants.cpp: the Assistants page: the two switches, the call log, the
// suggestions waiting for the person and the Claude Desktop connection. Each answers the whole
// page, but the count for the navigation.
#include "assistants.hpp"
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

Table assistants() {
  static constexpr Command kRows[] = {
      quick<&assistants::assistants_page>("assistants_page"),
      quick<&assistants::set_assistant_access>("set_assistant_access", "on"),
      quick<&assistants::set_assistant_suggestions>("set_assistant_suggestions", "on"),
      quick<&assistants::decide_suggestion>("decide_suggestion", "id", "approve"),
      quick<&assistants::clear_assistant_log>("clear_assistant_log"),
      quick<&assistants::pending_suggestions>("pending_suggestions"),
      quick<&assistants::add_to_claude_desktop>("add_to_claude_desktop"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
