// scan_thread.cpp: the scan thread's passes, each step in its guard, and the quiet daily bank
// sync.
#include "scan_thread.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "bank_links.hpp"
#include "fin_app/banks/bank.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_app/library/receipt_watch.hpp"
#include "fin_app/library/watch.hpp"
#include "fin_core/scan_schedule.hpp"
#include "fin_log/log.hpp"

namespace marlow_desktop_lib::bank {

// Brings in documents and bank data in the background, and logs failures instead of returning
// them. `run` waits, asks the schedule which steps are due, runs the folder steps under one lock
// and then the bank sync without it. `program_steps` supplies the real steps, while the wait and
// the clock are passed in, so the loop can run without real time passing. The bank sync ends early
// when no linked bank is active, and otherwise logs a summary followed by each bank's failure.
void sync_quietly(const fin_app::bank::WithBooks& books, fin_app::bank::BankTransport& transport,
                  fin_app::bank::NamedSecrets& secrets) {
  const auto items = books([](fin_app::App& app) { return fin_app::bank::items(app); });
  if (!items) return;
  if (std::none_of(items->begin(), items->end(),
                   [](const auto& item) { return item.status == fin_plaid::kActive; }))
    return;
  const auto outcomes = fin_app::bank::sync_all(books, transport, secrets);
  if (!outcomes) {
    fin_log::warn(kLogTarget, "daily bank sync failed: {}", outcomes.error().text());
    return;
  }
  const auto failed = std::count_if(outcomes->begin(), outcomes->end(),
                                    [](const auto& outcome) { return outcome.error.has_value(); });
  fin_log::info(kLogTarget, "daily bank sync finished: {} linked, {} failed", outcomes->size(),
                failed);
  for (const auto& outcome : *outcomes) {
    if (outcome.error)
      fin_log::warn(kLogTarget, "sync failed for {}: {}", outcome.bank, *outcome.error);
  }
}

}  // namespace marlow_desktop_lib::bank

namespace marlow_desktop_lib::scan_thread {

namespace schedule = fin_core::scan_schedule;

// Answering true each time is what keeps `run` going for the life of the process.
bool sleep(std::chrono::seconds pause) {
  std::this_thread::sleep_for(pause);
  return true;
}

std::chrono::steady_clock::time_point steady_now() {
  return std::chrono::steady_clock::now();
}

namespace {

// Runs one step, logging what it throws, so that nothing ends the thread.
template <class StepOf, class Over>
void guarded(std::string_view what, const StepOf& step, Over& over) noexcept {
  try {
    // An empty step is skipped, so a `Steps` value may leave some unset; calling an empty
    // `std::function` would throw.
    if (step) step(over);
  } catch (const std::exception& e) {
    fin_log::error(kLogTarget, "{} stopped: {}", what, e.what());
  } catch (...) {
    fin_log::error(kLogTarget, "{} stopped", what);
  }
}

// For steps that report failure as a result instead of throwing; `guarded` sees only exceptions.
template <class T>
void log_failure(std::string_view what, const fin_app::Result<T>& result) {
  if (!result) fin_log::warn(kLogTarget, "{} failed: {}", what, result.error().text());
}

}  // namespace

// The bank step keeps a reference to `app`, so the shell must outlive the returned steps.
Steps program_steps(shell::Shell& app) {
  return Steps{
      [](fin_app::App& books) { log_failure("Inbox run", fin_app::inbox::scan_inbox(books)); },
      [](fin_app::App& books) { fin_app::watch::scan_watched_folders(books); },
      [](fin_app::App& books) {
        log_failure("Receipts folder run", fin_app::receipt_watch::scan_receipts(books));
      },
      [&app](Books& books) {
        const auto links = bank::links_of(app);
        bank::sync_quietly(bank::held(books), *links->transport, *links->secrets);
      },
  };
}

void run(Books& books, const Steps& steps, const Wait& wait, const Clock& clock) {
  std::uint64_t finished = 0;
  auto last_bank_sync = clock();
  while (wait(schedule::kPassInterval)) {
    // The count is passed before it is raised, so the first pass is number 0 and the second number
    // 1. The time since the last sync decides along with it whether the bank is due.
    const auto work = schedule::work_for(finished, clock() - last_bank_sync);
    ++finished;
    try {
      // The lock ends with this block, before the bank sync, which receives the books unlocked and
      // takes them itself when it needs them.
      auto held = books.lock();
      if (work.inbox) guarded("Inbox run", steps.inbox, *held);
      if (work.watched_folders) guarded("Watched folders run", steps.watched_folders, *held);
      if (work.receipts) guarded("Receipts folder run", steps.receipts, *held);
    } catch (const std::exception& e) {  // the lock itself; the next pass tries again
      fin_log::error(kLogTarget, "scan pass stopped: {}", e.what());
    }
    if (work.bank_sync) {
      // The time is noted before the sync starts, so a sync that fails also waits for the next day
      // instead of being retried on the coming passes.
      last_bank_sync = clock();
      guarded("Daily bank sync", steps.bank_sync, books);
    }
  }
}

void run(shell::Shell& app, Books& books, const Wait& wait, const Clock& clock) {
  run(books, program_steps(app), wait, clock);
}

void start(shell::Shell& app, std::shared_ptr<Books> books, Wait wait, Clock clock) {
  try {
    // The thread shares ownership of the books but only refers to `app`, which must therefore live
    // as long as the process.
    std::thread([&app, books = std::move(books), wait = std::move(wait), clock = std::move(clock)] {
      run(app, *books, wait, clock);
    }).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace marlow_desktop_lib::scan_thread
