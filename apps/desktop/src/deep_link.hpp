// deep_link.hpp: `marlow:` links delivered to the running copy, and the second-start callback.
#pragma once
#include <string>
#include <vector>

namespace marlow_desktop_lib::shell {
class Shell;
}

namespace marlow_desktop_lib::deep_link {

// Listens for the shell's open-URL event and handles at once the links the program was started
// with. Called once by the setup step, after the application is in managed state.
void setup(shell::Shell& app);

// The page's event of a bank-link return: {"publicToken","institution"}.
inline constexpr const char* plaid_link_event = "plaid-link";

// Handles one delivery of links: brings the window "main" forward; a bank-link return whose
// state matches the link in progress then goes to the page, and is no longer expected.
void dispatch(shell::Shell& app, const std::vector<std::string>& links);

// A second start of the program: its `marlow:` links reach the open-URL event, and the window
// "main" comes forward. Runs on the main thread.
void on_second_start(shell::Shell& app, const std::vector<std::string>& args,
                     const std::string& cwd);

}  // namespace marlow_desktop_lib::deep_link
