// household_sync.cpp: the household sync thread.
#include "household_sync.hpp"

#include <cstdio>
#include <thread>

#include "bank_links.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_log/log.hpp"
#include "give_back.hpp"

namespace marlow_desktop_lib::household_sync {

std::uint64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // Without the check, a clock set before 1970 would wrap in the cast: -1 would become
  // 18446744073709551615.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void pass(Books& books, std::uint64_t now) {
  const auto outcome = fin_app::sync::sync_now(bank::held(books), now);
  // A cycle can also succeed with no report; that case, like a report without problems, logs
  // nothing.
  if (!outcome)
    fin_log::warn(kLogTarget, "Household sync failed: {}", outcome.error().text());
  else if (*outcome && !(*outcome)->problems.empty())
    fin_log::warn(kLogTarget, "Household sync: {} file(s) not merged", (*outcome)->problems.size());
}

// The thread is detached and never joined, so it owns its share of the books and its own `wait`. A
// `wait` that answers false at the first pause ends it before any pass has run.
void start(std::shared_ptr<Books> books, Wait wait) {
  try {
    std::thread([books = std::move(books), wait = std::move(wait)] {
      if (!wait(std::chrono::seconds(60))) return;
      do {
        pass(*books, now_ms());
        // A first exchange of large books takes hundreds of megabytes for a moment.
        give_back_memory();
      } while (wait(std::chrono::seconds(180)));
    }).detach();
  } catch (const std::system_error&) {
    // `std::thread` throws when the system cannot start a thread; the program then stops rather
    // than running on without household sync.
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

void start(std::shared_ptr<Books> books) {
  start(std::move(books), [](std::chrono::seconds pause) {
    std::this_thread::sleep_for(pause);
    return true;
  });
}

}  // namespace marlow_desktop_lib::household_sync
