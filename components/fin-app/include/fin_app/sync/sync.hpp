// fin_app/sync/sync.hpp: household sync on this computer: membership of a household (create,
// invite, join, accept, status, remove a partner, leave), the sync cycle that seals local changes
// into the shared folder and applies the partners' files, what each partner may see, and conflicts.
//
// An operation over `App&` or `const App&` runs under the caller's hold of the books and takes no
// lock itself; the forms over `WithBooks` take the books themselves, only for the store's part.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/days.hpp"
#include "fin_app/with_books.hpp"
#include "fin_core/json.hpp"
#include "fin_db/outbox.hpp"
#include "fin_sync/clock.hpp"
#include "fin_sync/folder.hpp"
#include "fin_sync/household.hpp"
#include "fin_sync/op.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::sync {

using fin_core::json::OrderedJson;
using fin_sync::household::Secrets;
using fin_sync::op::Op;

// ---- Records ----

// What one apply did.
struct SyncReport {
  std::uint64_t applied = 0;
  std::uint64_t ignored = 0;
  std::uint64_t conflicts = 0;
  std::uint64_t too_new = 0;
  std::uint64_t waiting = 0;  // rows known to the household that can't be created here yet
  std::vector<std::string> settings_changed;
  bool operator==(const SyncReport&) const = default;
};
// Folds `more` into `total`: counts add up, `waiting` is the later count, keys are kept once.
void add(SyncReport& total, const SyncReport& more);

// What one cycle did.
struct FolderReport {
  std::uint64_t sent = 0;
  std::uint64_t files_read = 0;
  SyncReport merge;
  std::vector<std::string> problems;
  bool operator==(const FolderReport&) const = default;
};

// The outcome of the last cycle, as the setting "sync.last" keeps it.
struct LastSync {
  std::uint64_t at_ms = 0;
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  std::uint64_t conflicts = 0;
  std::vector<std::string> problems;
  std::optional<std::string> error;
  bool operator==(const LastSync&) const = default;
};
std::string last_sync_text(const LastSync& last);
std::optional<LastSync> parse_last_sync(std::string_view text);

struct SyncConflict {
  std::int64_t id = 0;
  std::string table;
  std::string gid;
  std::string field;
  fin_core::json::Json kept;  // the partner's value, now in place
  fin_core::json::Json lost;  // the local value it overwrote
  bool operator==(const SyncConflict&) const = default;
};

struct InviteInfo {
  std::string code;    // 30 characters, dashes included
  std::string folder;  // the household folder
};
struct PendingJoin {
  std::string device;
  std::string phrase;
};
struct Joined {
  std::string phrase;
};

struct HouseholdStatus {
  bool paired = false;
  std::optional<std::string> folder;
  std::vector<std::string> partners;
  std::vector<std::string> partners_gone;  // partners whose device folder is gone
  std::optional<std::string> phrase;
  std::optional<LastSync> last;
};

OrderedJson to_json(const SyncReport& report);
OrderedJson to_json(const FolderReport& report);
OrderedJson to_json(const LastSync& last);
OrderedJson to_json(const SyncConflict& conflict);
OrderedJson to_json(const InviteInfo& info);
OrderedJson to_json(const PendingJoin& join);
OrderedJson to_json(const Joined& joined);
OrderedJson to_json(const HouseholdStatus& status);

// What a cycle needs of the household record.
struct SyncKeys {
  fin_sync::folder::Folder folder;
  fin_sync::household::Keys keys;
};

// ---- This device ----

// The device id, fixed on first use until sync state is reset.
Result<std::string> device_id(App& app);
Result<fin_sync::clock::Clock> clock(App& app);
Result<void> save_clock(App& app, const fin_sync::clock::Clock& clock);
// Registers the synced setting keys and switches the store's change capture.
Result<void> set_capture(App& app, bool on);
// Capture on, and everything never exchanged queued; the number queued.
Result<std::uint64_t> turn_on(App& app);

// ---- Membership ----

// None when this computer is in no household (or the record does not read).
Result<std::optional<Secrets>> secrets(const App& app);
Result<void> save_secrets(App& app, const Secrets& secrets);
Result<std::optional<SyncKeys>> keys(const App& app);

Result<InviteInfo> create_household(App& app, const std::filesystem::path& folder, Day today);
Result<InviteInfo> new_invite(App& app, Day today);
Result<std::vector<PendingJoin>> pending_joins(App& app);
Result<void> accept_join(App& app, std::string_view device);
Result<Joined> join_household(App& app, const std::filesystem::path& folder, std::string_view code,
                              Day today);

Result<HouseholdStatus> household_status(const App& app);
// Takes the computer out: a new household key, sealed to every remaining member in this
// computer's roster, and this computer's files resealed with it.
Result<void> remove_partner(App& app, std::string_view device);
Result<void> rekey_files(App& app, const SyncKeys& keys, std::string_view device);
// Resets the store's sync state and removes this device's folder from the household folder.
Result<void> leave_household(App& app);

// Writes this computer's roster ("members.mcm") into its device folder.
Result<void> publish_roster(const Secrets& record, std::string_view device);
// Takes in the rosters of the partners: members let in by another member, removals and a new
// household key (this computer's files are then resealed with it), storing the record and
// rewriting this computer's roster when anything changed. The sentences of rosters left alone.
Result<std::vector<std::string>> follow_members(App& app);

// ---- What partners see ----

// One item of the sending plan: a field's value to send, or a row to take back.
struct Planned {
  bool take_back = false;
  std::string table;
  std::string gid;
  std::string field;  // empty for a take-back
  fin_core::json::Json value;
  // For a take-back: the newest stamp recorded for the row, which its deletion must follow.
  std::optional<fin_sync::clock::Hlc> after;
  bool operator==(const Planned&) const = default;
};
Result<std::vector<Planned>> plan(App& app, const std::vector<fin_db::outbox::Change>& changes);
// Whether a partner's write of `field` (none: a deletion) of the row may reach this computer's
// books. `value` is the written value, for a line's `account`.
Result<bool> may_write(const App& app, std::string_view table, std::string_view gid,
                       std::optional<std::string_view> field,
                       const fin_core::json::Json* value = nullptr);

// Refuses new lines in an account that a partner shares as its balance only: they would stay
// on this computer, and the two would disagree on its balance without a word.
Result<void> ensure_lines_here(const App& app, std::int64_t account_id);

// ---- The cycle ----

// The captured local changes of the outbox's oldest `entries` entries as operations, recorded as
// sent; those entries leave the outbox. The caller runs it inside a store transaction together
// with keeping the operations as unsent.
struct Outgoing {
  std::vector<Op> ops;
  bool more = false;  // the outbox holds entries past this part
};
Result<Outgoing> outgoing(App& app, std::uint64_t now, std::size_t entries);
// A cycle sends the outbox this many entries at a time (0: as it does by itself). Not for use
// outside tests.
void set_send_part_for_tests(std::size_t entries);
// A partner file of any size is read and applied in pieces of this many operations (0: only a
// large one, as a cycle does by itself). Not for use outside tests.
void set_read_pieces_for_tests(std::size_t ops);
Result<SyncReport> apply(App& app, std::vector<Op> ops, std::uint64_t now);
Result<std::vector<SyncConflict>> conflicts(const App& app);
Result<void> settle_conflict(App& app, std::int64_t id, bool use_lost);

Result<std::map<std::string, std::uint64_t>> read_cursors(const App& app, const SyncKeys& keys);
// Both take the books only to read the store and write the folder without them; the forms with
// `App&` are for callers that hold the books anyway.
Result<void> write_snapshot(const WithBooks& books, const SyncKeys& keys, std::uint64_t seq);
Result<void> write_snapshot(App& app, const SyncKeys& keys, std::uint64_t seq);
Result<std::uint64_t> compact(const WithBooks& books, const SyncKeys& keys, std::uint64_t keep);
Result<std::uint64_t> compact(App& app, const SyncKeys& keys, std::uint64_t keep);

Result<FolderReport> sync_with_folder(App& app, const SyncKeys& keys, std::uint64_t now);
// One cycle; none when this computer is in no household. The outcome, errors included, is
// kept in "sync.last". The books are held only to capture the local changes and to apply each
// partner file, never while the shared folder (perhaps slow, or on a network) is read or
// written; one cycle runs at a time.
Result<std::optional<FolderReport>> sync_now(const WithBooks& books, std::uint64_t now);
Result<std::optional<FolderReport>> sync_now(App& app, std::uint64_t now);

}  // namespace fin_app::sync
