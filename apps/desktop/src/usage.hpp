// usage.hpp: the count of which product features are used each day, and its daily report.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

#include "fin_service/usage_report.hpp"
#include "shell/shell.hpp"

namespace marlow_desktop_lib::usage {

// Offers one request's command name to the day's feature count; names that map to no feature
// return at once. Every request passes here, known names or not.
void count(std::string_view command);

// The process's one counter.
fin_service::usage::Counter& counter();

// Waits the given time; false ends the loop (tests stop it so).
using Wait = std::function<bool(std::chrono::seconds)>;

// The usage thread's loop: wait 90 s; then each pass saves the counts, tries the report on
// passes 0, 12, 24, … (`send`), and waits 300 s.
void run_loop(fin_service::usage::Counter& counter, const Wait& wait,
              const std::function<void()>& send);

// Loads "usage.json" of the data folder and starts the usage thread: after 90 s, a save every
// 300 s, and the day's report tried on the first pass and then hourly.
void start(shell::Shell& app, const std::filesystem::path& data_folder);

// The report of this computer: its facts, the feedback service, and the accepted terms read on
// a reader of the books' last commit, beside the writer.
fin_service::usage::Counter::Report report_of(shell::Shell& app);

}  // namespace marlow_desktop_lib::usage
