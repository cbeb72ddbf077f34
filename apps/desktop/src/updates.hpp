// updates.hpp: the desktop side of self-update: the waiting update, the check on request and on
// a schedule, and the download that stages a verified package for the package manager.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_app/services/updates.hpp"
#include "fin_core/ports/http.hpp"
#include "fin_service/update_feed.hpp"
#include "fin_service/update_package.hpp"
#include "lib.hpp"
#include "shell/shell.hpp"

namespace marlow_desktop_lib::updates {

// The update the last check found, in the shell's managed state.
struct Found {
  std::mutex mutex;
  std::optional<fin_service::updates::Release> release;
};

// What a check and the download need, apart from the shell: the client, the feed base and key,
// the running version and the folder packages are staged in.
struct Setup {
  fin_core::ports::HttpClient* client = nullptr;
  std::string base;
  std::string key;
  std::string running_version;
  std::filesystem::path folder;  // "Updates" in the data folder
};
// This build's set-up, without the staging folder; `setup_of` adds the data folder's.
Setup build_setup();
Setup setup_of(shell::Shell& app);

// Waits the given time; false ends the loop (tests stop it so).
using Wait = std::function<bool(std::chrono::seconds)>;
using Now = std::function<std::chrono::system_clock::time_point()>;

// The update thread's loop: wait 60 s; then each pass checks when the schedule says a check is
// due and automatic checks are on, and waits 300 s.
void run_loop(shell::Shell& app, const Setup& setup, const Wait& wait, const Now& now);

// Places `Found` (in every build), clears stale staged packages, and starts the update thread
// when the build has updates.
void start(shell::Shell& app);

// One check: the UpdateInfo offered, none, or the sentence to show. `books` gives the rollout
// seed to an automatic check.
[[nodiscard]] tl::expected<std::optional<nlohmann::ordered_json>, std::string> check(
    shell::Shell& app, const Setup& setup, Books& books, bool on_request);

// Downloads and verifies the waiting update: {version, file} of the staged package.
[[nodiscard]] tl::expected<nlohmann::ordered_json, std::string> install(shell::Shell& app,
                                                                        const Setup& setup);

// The waiting update's UpdateInfo, or none.
std::optional<nlohmann::ordered_json> pending_update(shell::Shell& app);

// The settings page, and switching automatic checks.
[[nodiscard]] tl::expected<fin_app::updates::UpdateSettings, std::string> settings(
    Books& books, const Setup& setup);
[[nodiscard]] tl::expected<fin_app::updates::UpdateSettings, std::string> set_update_auto_check(
    Books& books, const Setup& setup, bool on);

}  // namespace marlow_desktop_lib::updates
