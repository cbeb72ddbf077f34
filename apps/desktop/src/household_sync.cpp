// household_sync.cpp: the household sync thread and the Household page's sync commands; each
// command makes one call into the application under its lock.
#include "household_sync.hpp"

#include <cstdio>
#include <thread>

#include "fin_log/log.hpp"
#include "lib.hpp"

namespace marlow_desktop_lib::household_sync {

std::uint64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void pass(Books& books, std::uint64_t now) {
  auto app = books.lock();
  const auto outcome = sync::sync_now(*app, now);
  if (!outcome)
    fin_log::warn(kLogTarget, "Household sync failed: {}", outcome.error().text());
  else if (*outcome && !(*outcome)->problems.empty())
    fin_log::warn(kLogTarget, "Household sync: {} file(s) not merged", (*outcome)->problems.size());
}

void start(std::shared_ptr<Books> books, Wait wait) {
  try {
    std::thread([books = std::move(books), wait = std::move(wait)] {
      if (!wait(std::chrono::seconds(60))) return;
      do {
        pass(*books, now_ms());
      } while (wait(std::chrono::seconds(180)));
    }).detach();
  } catch (const std::system_error&) {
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

Reply<sync::HouseholdStatus> household_status(Books& books) {
  return reply(sync::household_status(*books.lock()));
}

Reply<std::vector<sync::PendingJoin>> household_pending(Books& books) {
  return reply(sync::pending_joins(*books.lock()));
}

Reply<sync::InviteInfo> new_household_invite(Books& books) {
  auto app = books.lock();
  return reply(sync::new_invite(*app, app->today()));
}

Reply<sync::InviteInfo> start_household(Books& books, std::string folder) {
  auto app = books.lock();
  return reply(sync::create_household(*app, folder, app->today()));
}

Reply<sync::Joined> join_household(Books& books, std::string folder, std::string code) {
  auto app = books.lock();
  return reply(sync::join_household(*app, folder, code, app->today()));
}

Reply<void> accept_household_partner(Books& books, std::string device) {
  return reply(sync::accept_join(*books.lock(), device));
}

Reply<std::vector<sync::SyncConflict>> household_conflicts(Books& books) {
  return reply(sync::conflicts(*books.lock()));
}

Reply<void> settle_household_conflict(Books& books, std::int64_t id, bool use_lost) {
  return reply(sync::settle_conflict(*books.lock(), id, use_lost));
}

Reply<void> remove_household_partner(Books& books, std::string device) {
  return reply(sync::remove_partner(*books.lock(), device));
}

Reply<void> leave_household(Books& books) {
  return reply(sync::leave_household(*books.lock()));
}

Reply<void> set_account_visibility(Books& books, std::int64_t account_id, std::string visibility) {
  return reply(books.lock()->set_account_visibility(account_id, visibility));
}

Reply<std::optional<sync::FolderReport>> household_sync_now(Books& books) {
  auto app = books.lock();
  return reply(sync::sync_now(*app, now_ms()));
}

}  // namespace marlow_desktop_lib::household_sync
