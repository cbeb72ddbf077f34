// commands/sync/household_sync.cpp: the Household page's sharing commands: starting, inviting,
// joining and accepting, the status, conflicts, removing a partner and leaving, what the partner
// sees of an account, and a sync cycle on request, which runs on the worker pool.
#include "household_sync.hpp"
#include "bank_links.hpp"
#include "commands/registry.hpp"
#include "dialog_commands.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/sync/sync.hpp"

namespace marlow_desktop_lib::commands {

namespace {

namespace sync = fin_app::sync;
using fin_app::App;
using fin_app::Result;

// The three that date an invite take today's local date.
Result<sync::InviteInfo> start_household(App& app, std::string_view folder) {
  return sync::create_household(app, folder, app.today());
}
Result<sync::InviteInfo> new_household_invite(App& app) {
  return sync::new_invite(app, app.today());
}
Result<sync::Joined> join_household(App& app, std::string_view folder, std::string_view code) {
  return sync::join_household(app, folder, code, app.today());
}

// The cycle holds the books' lock only to capture and to apply, as the sync thread's does.
Reply<std::optional<sync::FolderReport>> household_sync_now(Books& books) {
  return reply(sync::sync_now(bank::held(books), household_sync::now_ms()));
}

}  // namespace

Table household_sync() {
  static constexpr Command kRows[] = {
      quick_read<&sync::household_status>("household_status"),
      quick<&sync::pending_joins>("household_pending"),
      quick<&new_household_invite>("new_household_invite"),
      quick<&start_household>("start_household", "folder"),
      quick<&join_household>("join_household", "folder", "code"),
      quick<&sync::accept_join>("accept_household_partner", "device"),
      quick_read<&sync::conflicts>("household_conflicts"),
      quick<&sync::settle_conflict>("settle_household_conflict", "id", "useLost"),
      quick<&sync::remove_partner>("remove_household_partner", "device"),
      quick<&sync::leave_household>("leave_household"),
      quick<&fin_app::accounts::set_account_visibility>("set_account_visibility", "accountId",
                                                        "visibility"),
      blocking_large<&household_sync_now>("household_sync_now"),
      own<&marlow_desktop_lib::choose_household_folder>("choose_household_folder",
                                                        Thread::Blocking),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
