// fin_service/usage_report.hpp: the process's one usage counter: the state behind its own
// mutex, "usage.json" in the data folder, and the daily report to the feedback service.
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fin_core/clock.hpp"
#include "fin_core/ports/http.hpp"
#include "fin_service/usage.hpp"

namespace fin_service::usage {

class Counter {
 public:
  // `clock` gives the UTC day of each count and report; it outlives the counter.
  explicit Counter(const fin_core::Clock& clock) : clock_(&clock) {}
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;

  // Sets the file to "usage.json" in `data_folder` (the first call only) and loads the state.
  void start(const std::filesystem::path& data_folder);

  // Counts one command. A name outside the table returns at once: no lock, no allocation.
  // Before `start` nothing is counted.
  void count(std::string_view command);

  // Writes the state to the file (temporary file, then rename; a new file is 0600). A failed
  // write is dropped; the next save tries again.
  void save();

  // A copy of the state, loading it when absent; none before `start`.
  std::optional<State> state();

  struct Report {
    Facts facts;
    std::string service_base;  // the feedback service's address
    // The accepted terms version, none when none are accepted or they cannot be read.
    std::function<std::optional<std::string>()> terms_version;
    bool our_machine = false;
  };
  // Sends today's report when none was delivered today, the terms allow it and this is not
  // one of the maker's computers. Delivered on 2xx or 400: then marked sent and saved at once.
  // Any other outcome changes nothing.
  void send_if_due(fin_core::ports::HttpClient& client, const Report& report);

 private:
  std::string today() const;
  State& loaded();  // REQUIRES: mutex_ held and the path set

  const fin_core::Clock* clock_;
  std::mutex mutex_;
  std::optional<std::filesystem::path> path_;  // written once, before `started_`
  std::atomic<bool> started_{false};
  std::optional<State> state_;
};

// Reads a usage file; an absent, unreadable or malformed file gives a fresh state of `today`.
State load_file(const std::filesystem::path& file, std::string_view today);

}  // namespace fin_service::usage
