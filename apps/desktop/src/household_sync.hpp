// household_sync.hpp: household sync on the desktop: the background thread that runs a sync
// cycle every few minutes, and the Household page's commands for membership, syncing on
// request, conflicts and what each partner sees. Log target "marlow_desktop_lib::household_sync".
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/sync.hpp"

namespace marlow_desktop_lib::household_sync {

inline constexpr std::string_view kLogTarget = "marlow_desktop_lib::household_sync";

// Milliseconds since the Unix epoch; 0 when the clock reads earlier.
std::uint64_t now_ms();

// One pass of the thread: a cycle under one hold of the lock, its failure or unmerged files
// logged as warnings.
void pass(Books& books, std::uint64_t now);

// The thread's pauses; answering false ends the thread (tests), the program's never does.
using Wait = std::function<bool(std::chrono::seconds)>;

// Starts the sync thread: 60 s, then a cycle 180 s after the end of each one, for the life of
// the process.
void start(std::shared_ptr<Books> books, Wait wait);
void start(std::shared_ptr<Books> books);

namespace sync = fin_app::sync;

Reply<sync::HouseholdStatus> household_status(Books& books);
Reply<std::vector<sync::PendingJoin>> household_pending(Books& books);
Reply<sync::InviteInfo> new_household_invite(Books& books);
Reply<sync::InviteInfo> start_household(Books& books, std::string folder);
Reply<sync::Joined> join_household(Books& books, std::string folder, std::string code);
Reply<void> accept_household_partner(Books& books, std::string device);
Reply<std::vector<sync::SyncConflict>> household_conflicts(Books& books);
Reply<void> settle_household_conflict(Books& books, std::int64_t id, bool use_lost);
Reply<void> remove_household_partner(Books& books, std::string device);
Reply<void> leave_household(Books& books);
Reply<void> set_account_visibility(Books& books, std::int64_t account_id, std::string visibility);
Reply<std::optional<sync::FolderReport>> household_sync_now(Books& books);

}  // namespace marlow_desktop_lib::household_sync
