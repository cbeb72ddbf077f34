// usage.cpp: the day's feature count, its file and the usage thread.
#include "usage.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "build_info.hpp"
#include "dispatch.hpp"
#include "fin_app/services/terms.hpp"
#include "fin_core/clock.hpp"
#include "services.hpp"

namespace marlow_desktop_lib::usage {

// Requests add to one process-wide counter, which a detached thread saves and reports. `start`
// loads the counter before it launches that thread, so no save can come ahead of the load. The
// thread holds the shell by reference and never ends by itself, so the shell must last as long as
// the process.
fin_service::usage::Counter& counter() {
  // Declared before the counter built on it; statics are destroyed in reverse order, so the clock
  // also outlasts it.
  static const fin_core::SystemClock clock;
  static fin_service::usage::Counter counter(clock);
  return counter;
}

void count(std::string_view command) {
  counter().count(command);
}

fin_service::usage::Counter::Report report_of(shell::Shell& app) {
  fin_service::usage::Counter::Report report;
  report.facts = fin_service::usage::this_computer(std::string(build::version));
  report.service_base = services::current().feedback_url;
  // A function, not a value: the books are read only when it is called.
  report.terms_version = [&app]() -> std::optional<std::string> {
    const auto books = books_of(app);
    if (!books) return std::nullopt;
    auto accepted = books->read(
        [](const fin_app::App& books_app) { return fin_app::terms::terms_acceptance(books_app); });
    // A failed read and terms not yet accepted both give no version.
    if (!accepted || !*accepted) return std::nullopt;
    return (*accepted)->version;
  };
  report.our_machine = fin_service::usage::our_machine();
  return report;
}

void run_loop(fin_service::usage::Counter& counter, const Wait& wait,
              const std::function<void()>& send) {
  if (!wait(std::chrono::seconds(90))) return;
  for (unsigned pass = 0;; ++pass) {
    counter.save();
    // Pass 0 comes at about 90 s and pass 12 at 90 + 12 × 300 = 3690 s, each after a save.
    if (pass % 12 == 0) send();
    if (!wait(std::chrono::seconds(300))) return;
  }
}

void start(shell::Shell& app, const std::filesystem::path& data_folder) {
  counter().start(data_folder);
  try {
    std::thread([&app] {
      run_loop(
          counter(),
          [](std::chrono::seconds time) {
            std::this_thread::sleep_for(time);
            return true;
          },
          [&app] { counter().send_if_due(services::http_client(), report_of(app)); });
    }).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace marlow_desktop_lib::usage
