// lib.hpp: the program's entry and start-up.
//
// `run` chooses the mode: with "--mcp" among the arguments the headless assistant server,
// otherwise the desktop application: crash hook, one running copy per data folder, the shell,
// the setup step, then the page in its window (or the ready line) until the window closes or
// the process is interrupted. There is no shut-down step.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "books.hpp"
#include "fin_app/app.hpp"
#include "fin_core/guarded.hpp"
#include "fin_db/db.hpp"
#include "keystore.hpp"
#include "shell/ipc.hpp"
#include "shell/shell.hpp"
#include "shell/state.hpp"

namespace marlow_desktop_lib {

// Runs the program with the process arguments; gives the exit status.
int run(int argc, char** argv);

// True when one argument (the program path included) is exactly "--mcp".
bool wants_mcp(const std::vector<std::string>& args);

// The headless assistant server. Status 0 at the end of input, 1 on an input or output error.
int run_mcp();

// What the headless mode serves: the open store, or the reason it has none.
struct McpSource {
  std::optional<fin_db::Db> db;
  std::string reason;  // empty when `db` is there
};
// Opens only an existing encrypted store with the stored key (never makes a key, never converts
// a plain file).
McpSource mcp_source(fin_core::ports::KeyStore& keys);

// Where an assistant started with a bare environment (no DBUS_SESSION_BUS_ADDRESS, no
// XDG_RUNTIME_DIR) finds the user's session bus: "unix:path=<root>/<uid>/bus" when that folder is
// plainly this user's alone (a folder of theirs, mode 0700 or narrower) and the bus a socket of
// theirs; otherwise none, and the secrets are read from the file.
std::optional<std::string> bare_session_bus(
    const std::function<std::optional<std::string>(std::string_view)>& env,
    const std::filesystem::path& root, unsigned uid);

// Whether `MARLOW_LOG` asks for debug records: exactly "debug".
bool debug_logging(const char* value);

// "Marlow could not start: {}", the start-up note of a failed start.
std::string could_not_start(std::string_view error);

// The setup step: data folder, log, marker path, store, application, threads, deep links. On
// failure the start-up note says "Marlow could not start: {}" and the error is given back.
[[nodiscard]] tl::expected<void, std::string> setup(shell::Shell& app,
                                                    fin_core::ports::KeyStore& keys);

// The application step of `setup`: builds the application over the open store, with the
// computer's clock and the document library ("Marlow" in the documents folder, else in the data
// folder), takes in the statements of the data folder's older layout, and places it behind its
// one lock in managed state.
void place_application(shell::Shell& app, fin_db::Db db, const std::filesystem::path& data_folder);

// A clean stop (a quit signal, the window closed): stores what the books keep for the next start
// (the account sums) and folds the write-ahead log into the file, so that the file alone holds
// them. A change under way finishes first. Answers the writer's lock, which the caller holds until
// the process ends: nothing writes after.
[[nodiscard]] Books::Guard stop_cleanly(Books& books);

// The handler of every page request, wrapped for logging and counting (commands/list.cpp). A name
// not in the command list is left to the shell, which answers "Command {} not found".
shell::InvokeHandler command_handler(shell::Shell& app);

}  // namespace marlow_desktop_lib
