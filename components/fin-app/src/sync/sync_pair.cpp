// sync_pair.cpp: this computer's membership of a household: its device id and clock, the record
// of the household's keys, creating, inviting, joining and accepting, the status, removing a
// partner and leaving.
#include <fmt/format.h>

#include "fin_app/library/library.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_core/day.hpp"
#include "fin_db/outbox.hpp"
#include "fin_db/sync_apply.hpp"
#include "fin_sync/compact.hpp"
#include "fin_sync/json.hpp"
#include "fin_sync/keys.hpp"
#include "fin_sync/members.hpp"
#include "fin_sync/pair.hpp"
#include "fin_sync/settings.hpp"
#include "sync/sync_internal.hpp"

namespace fin_app::sync {

namespace fs = std::filesystem;
namespace hh = fin_sync::household;
using fin_sync::keys::hex;

namespace {

using namespace detail::keys;

constexpr std::string_view kNotInHousehold = "This computer isn't in a household.";
constexpr std::string_view kNotAPartner = "That device isn't in this household.";

// A path as text, bytes that are not UTF-8 replaced.
std::string path_text(const fs::path& path) {
  // Dumping with the replace handler swaps bytes that are not UTF-8 for the replacement character,
  // where the default handler would throw; parsing the quoted text back undoes the escaping, so a
  // path that is valid UTF-8 comes out unchanged.
  const std::string quoted =
      OrderedJson(path.string()).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  return OrderedJson::parse(quoted).get<std::string>();
}

}  // namespace

// ---- Records ----

void add(SyncReport& total, const SyncReport& more) {
  total.applied += more.applied;
  total.ignored += more.ignored;
  total.conflicts += more.conflicts;
  total.too_new += more.too_new;
  // Overwritten, not summed: it tells what still waits after the latest pass. Passes reporting 3
  // and then 1 leave 1, while their applied counts add up.
  total.waiting = more.waiting;
  // A setting changed in several passes is listed once, in the order first seen.
  for (const auto& key : more.settings_changed)
    if (std::find(total.settings_changed.begin(), total.settings_changed.end(), key) ==
        total.settings_changed.end())
      total.settings_changed.push_back(key);
}

OrderedJson to_json(const SyncReport& r) {
  return {{"applied", r.applied}, {"ignored", r.ignored}, {"conflicts", r.conflicts},
          {"too_new", r.too_new}, {"waiting", r.waiting}, {"settings_changed", r.settings_changed}};
}
OrderedJson to_json(const FolderReport& r) {
  return {{"sent", r.sent},
          {"files_read", r.files_read},
          {"merge", to_json(r.merge)},
          {"problems", r.problems}};
}
OrderedJson to_json(const LastSync& l) {
  // parse_last_sync reads these same key names back from the stored text, so a renamed key has to
  // change in both places; a stored text without one of the four counts is dropped whole.
  return {
      {"atMs", l.at_ms},        {"sent", l.sent},
      {"received", l.received}, {"conflicts", l.conflicts},
      {"problems", l.problems}, {"error", l.error ? OrderedJson(*l.error) : OrderedJson(nullptr)}};
}
OrderedJson to_json(const SyncConflict& c) {
  return {{"id", c.id},       {"table", c.table}, {"gid", c.gid},
          {"field", c.field}, {"kept", c.kept},   {"lost", c.lost}};
}
OrderedJson to_json(const InviteInfo& i) {
  return {{"code", i.code}, {"folder", i.folder}};
}
OrderedJson to_json(const PendingJoin& p) {
  return {{"device", p.device}, {"phrase", p.phrase}};
}
OrderedJson to_json(const Joined& j) {
  return {{"phrase", j.phrase}};
}
OrderedJson to_json(const HouseholdStatus& s) {
  // An absent text is written as null, so each key is present whatever the state of the household.
  const auto text_or_null = [](const std::optional<std::string>& t) {
    return t ? OrderedJson(*t) : OrderedJson(nullptr);
  };
  return {{"paired", s.paired},
          {"folder", text_or_null(s.folder)},
          {"partners", s.partners},
          {"partnersGone", s.partners_gone},
          {"phrase", text_or_null(s.phrase)},
          {"last", s.last ? to_json(*s.last) : OrderedJson(nullptr)}};
}

std::string last_sync_text(const LastSync& last) {
  return to_json(last).dump();
}

// All or nothing: the four counts are required, "problems" and "error" may be missing or null, and
// a wrong type in any of them gives none. household_status then shows no last sync and does not
// fail.
std::optional<LastSync> parse_last_sync(std::string_view text) {
  auto value = fin_sync::json::parse(text);  // refuses a key given twice
  if (!value || !value->is_object()) return std::nullopt;
  const auto count = [&](const char* key) -> std::optional<std::uint64_t> {
    const auto it = value->find(key);
    if (it == value->end() || !it->is_number_unsigned()) {
      // A whole number of zero or more is taken whether the parsed value holds it as signed or
      // unsigned: 5 is accepted either way, while -1, 2.5 or "5" gives none.
      if (it != value->end() && it->is_number_integer() && it->get<std::int64_t>() >= 0)
        return it->get<std::uint64_t>();
      return std::nullopt;
    }
    return it->get<std::uint64_t>();
  };
  LastSync last;
  const auto at = count("atMs"), sent = count("sent"), received = count("received"),
             conflicts = count("conflicts");
  if (!at || !sent || !received || !conflicts) return std::nullopt;
  last.at_ms = *at;
  last.sent = *sent;
  last.received = *received;
  last.conflicts = *conflicts;
  if (const auto it = value->find("problems"); it != value->end() && !it->is_null()) {
    if (!it->is_array()) return std::nullopt;
    for (const auto& p : *it) {
      if (!p.is_string()) return std::nullopt;
      last.problems.push_back(p.get<std::string>());
    }
  }
  if (const auto it = value->find("error"); it != value->end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    last.error = it->get<std::string>();
  }
  return last;
}

// ---- This device ----

Result<std::string> device_id(App& app) {
  // A new id is offered on every call but kept only when the setting is absent, so the id stays
  // the same from the first call on. This may write to the store, which is why household_status
  // reads the setting directly.
  return from_store(app.db().set_setting_if_absent(kDeviceSetting, hh::new_id()));
}

Result<fin_sync::clock::Clock> clock(App& app) {
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  MARLOW_ASSIGN_OR_RETURN(const auto text, app.db().get_setting(kClockSetting));
  if (text) {
    // A stored clock counts only while it carries the present device id. One that does not parse,
    // or that belongs to another id, is no error: a new clock for this device takes its place.
    auto stored = fin_sync::clock::parse_clock(*text);
    if (stored && stored->last.dev == dev) return std::move(*stored);
  }
  return fin_sync::clock::Clock(dev);
}

Result<void> save_clock(App& app, const fin_sync::clock::Clock& clock) {
  return from_store(app.db().set_setting(kClockSetting, fin_sync::clock::clock_text(clock)));
}

Result<void> set_capture(App& app, bool on) {
  std::vector<std::string> keys;
  // The list of synced settings is stored before the switch is turned, so capture does not start
  // with an outdated list. It is written again on each call, also when capture goes off.
  for (const auto& s : fin_sync::settings::kSyncedSettings) keys.emplace_back(s.key);
  MARLOW_TRY(fin_db::outbox::set_sync_setting_keys(app.db(), keys));
  return from_store(fin_db::outbox::set_sync_enabled(app.db(), on));
}

Result<std::uint64_t> turn_on(App& app) {
  // Capture goes on before the outbox is seeded with what the books already hold, so that a change
  // made between the two steps is not missed.
  MARLOW_TRY(set_capture(app, true));
  return from_store(fin_db::sync_apply::sync_seed_outbox(app.db()));
}

// ---- The record ----

Result<std::optional<Secrets>> secrets(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto text, app.db().get_setting(kHouseholdSetting));
  // No setting means that this computer is in no household, which is an answer and not an error; a
  // failed read of the store is an error, so callers can tell the two apart.
  if (!text) return std::optional<Secrets>();
  return hh::parse_secrets(*text);
}

Result<void> save_secrets(App& app, const Secrets& secrets) {
  std::string text = hh::secrets_text(secrets);
  // The result is held until the text, which carries the household key and the signing seed, has
  // been wiped; returning it directly would skip the wipe.
  auto saved = from_store(app.db().set_setting(kHouseholdSetting, text));
  fin_sync::keys::wipe(text);
  return saved;
}

// Built from the stored record, not from one a caller is still editing: a changed key shows here
// only after save_secrets.
Result<std::optional<SyncKeys>> keys(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto record, secrets(app));
  if (!record) return std::optional<SyncKeys>();
  MARLOW_ASSIGN_OR_RETURN(auto k, detail::app(hh::keys_of(*record)));
  return std::optional<SyncKeys>(SyncKeys{fin_sync::folder::Folder(record->folder), std::move(k)});
}

// ---- Pairing ----

namespace {

InviteInfo publish_new_invite_info(const fin_sync::pair::Code& code, std::string folder) {
  return InviteInfo{fin_sync::pair::format_code(code), std::move(folder)};
}

}  // namespace

// The folder and the invite come first and the record after them, so a failure up to that point
// leaves this computer in no household. Capture starts last, once there is a record for it to
// serve.
Result<InviteInfo> create_household(App& app, const fs::path& chosen, Day today) {
  MARLOW_ASSIGN_OR_RETURN(const auto record, secrets(app));
  if (record) return fail(std::string(hh::kAlreadyIn));
  if (!chosen.is_absolute()) return fail(std::string(fin_app::library::kFullPathNeeded));
  const std::string id = hh::new_id();
  const auto key = fin_sync::keys::HouseholdKey::random();
  const auto signer = fin_sync::keys::SigningKey::generate();
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  MARLOW_ASSIGN_OR_RETURN(const auto folder,
                          detail::app(hh::make_household_folder(chosen, id, dev)));
  const auto code = fin_sync::pair::new_code();
  // The invite holds all that join_household copies into the new computer's record: the household,
  // its key, and the inviter's id and verifying key. Of the signing key only the public half goes
  // in.
  const fin_sync::pair::Invite invite(id, hex(key.bytes()), dev,
                                      hex(signer.verifying_key().bytes()),
                                      fin_core::day::format_day(today));
  MARLOW_TRY(detail::app(hh::publish_invite(folder, invite, code)));
  Secrets made;
  made.household = id;
  made.key = hex(key.bytes());
  // Only the seed is kept; the signing key and its verifying key are derived from it again
  // whenever the record is used.
  made.signer = hex(signer.seed());
  // The root of the household folder just made is kept, not the folder the user chose, because
  // later calls open the stored path as it is.
  made.folder = path_text(folder.root());
  MARLOW_TRY(save_secrets(app, made));
  MARLOW_TRY(turn_on(app));
  return publish_new_invite_info(code, made.folder);
}

Result<InviteInfo> new_invite(App& app, Day today) {
  MARLOW_ASSIGN_OR_RETURN(const auto record, secrets(app));
  if (!record) return fail(std::string(hh::kNotInYet));
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  const auto code = fin_sync::pair::new_code();
  MARLOW_ASSIGN_OR_RETURN(const auto signer, detail::app(hh::signer(*record)));
  // The household key and this computer's signing key are reused and only the code is new, so
  // existing partners notice nothing. The key is the record's present one, so an invite made after
  // a removal carries the replaced key.
  const fin_sync::pair::Invite invite(record->household, record->key, dev,
                                      hex(signer.verifying_key().bytes()),
                                      fin_core::day::format_day(today));
  MARLOW_TRY(
      detail::app(hh::publish_invite(fin_sync::folder::Folder(record->folder), invite, code)));
  return publish_new_invite_info(code, record->folder);
}

// In no household the list is empty, not an error. Listing adds no partner; accept_join does that
// for one chosen device.
Result<std::vector<PendingJoin>> pending_joins(App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto record, secrets(app));
  if (!record) return std::vector<PendingJoin>();
  MARLOW_ASSIGN_OR_RETURN(const auto key, detail::app(hh::household_key(*record)));
  MARLOW_ASSIGN_OR_RETURN(const auto signer, detail::app(hh::signer(*record)));
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  std::vector<PendingJoin> out;
  for (auto& p :
       hh::pending_joins(fin_sync::folder::Folder(record->folder), *record, key, signer, dev))
    out.push_back(PendingJoin{std::move(p.device), std::move(p.phrase)});
  return out;
}

Result<void> accept_join(App& app, std::string_view device) {
  MARLOW_ASSIGN_OR_RETURN(auto record, secrets(app));
  if (!record) return fail(std::string(hh::kNotInYet));
  MARLOW_ASSIGN_OR_RETURN(const auto key, detail::app(hh::household_key(*record)));
  const fin_sync::folder::Folder folder(record->folder);
  // The join is looked up again in the folder and has to yield a verifying key under the household
  // key; a device id alone, even one taken from pending_joins, is not enough to become a partner.
  MARLOW_ASSIGN_OR_RETURN(const auto vk,
                          detail::app(hh::answered_join(folder, *record, key, device)));
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  // Keyed by device id, so accepting the same device again replaces its key and its acceptance
  // entry and adds no second partner.
  record->partners[std::string(device)] = hex(vk.bytes());
  record->accepted[std::string(device)] = {dev, fin_core::day::format_day(app.today())};
  // Saved before the invite is removed, so a failed save leaves the invite in place. The partners
  // do not include this computer: after the first acceptance the count is 1 and no roster is
  // written, after the second it is 2, meaning three computers, and one is.
  MARLOW_TRY(save_secrets(app, *record));
  (void)folder.remove_invite();
  // With two computers each knows the other from pairing; a third must be told of the rest.
  if (record->partners.size() > 1) MARLOW_TRY(publish_roster(*record, dev));
  return {};
}

Result<Joined> join_household(App& app, const fs::path& chosen, std::string_view typed, Day today) {
  MARLOW_ASSIGN_OR_RETURN(const auto record, secrets(app));
  if (record) return fail(std::string(hh::kAlreadyIn));
  const auto code = fin_sync::pair::parse_code(typed);
  if (!code) return fail(std::string(hh::kCodeNotRight));
  if (!chosen.is_absolute()) return fail(std::string(fin_app::library::kFullPathNeeded));
  // The typed code has to parse before the folder is searched with it, and the invite found is
  // checked against today's date before anything is written.
  MARLOW_ASSIGN_OR_RETURN(const auto found, detail::app(hh::find_invite(chosen, *code)));
  MARLOW_ASSIGN_OR_RETURN(const auto invite_keys,
                          detail::app(hh::check_invite(found.invite, today)));
  const auto signer = fin_sync::keys::SigningKey::generate();
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  // Without this check an invite written under this same device id would make the computer its own
  // partner.
  if (dev == found.invite.device) return fail(std::string(hh::kInviteFromHere));
  const fin_sync::pair::Join join{found.invite.household, dev, hex(signer.verifying_key().bytes())};
  // The answer is published before the record is saved, so a failure to write to the folder leaves
  // this computer outside the household.
  MARLOW_TRY(detail::app(
      hh::publish_join(fin_sync::folder::Folder(found.folder), join, invite_keys.key, signer)));
  // The phrase covers the household, its key, and the ids and verifying keys of both computers, so
  // a different key on either side gives a different phrase to compare.
  Joined joined{fin_sync::pair::safety_phrase(
      found.invite.household, invite_keys.key,
      {{found.invite.device, invite_keys.inviter}, {dev, signer.verifying_key()}})};
  Secrets made;
  made.household = found.invite.household;
  made.key = found.invite.key;
  made.signer = hex(signer.seed());
  // The inviter is a partner here at once, whereas the inviter lists this computer only after
  // accept_join; until then the two records differ.
  made.partners[found.invite.device] = found.invite.device_key;
  made.folder = path_text(found.folder);
  MARLOW_TRY(save_secrets(app, made));
  MARLOW_TRY(turn_on(app));
  return joined;
}

// ---- Status, removal, leaving ----

Result<HouseholdStatus> household_status(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto record, secrets(app));
  HouseholdStatus status;
  if (!record) return status;
  MARLOW_ASSIGN_OR_RETURN(const auto key, detail::app(hh::household_key(*record)));
  // Starting or joining stored this computer's id before the record, and a reset drops both, so
  // the id is read, never made, here: the status is read beside the writer.
  MARLOW_ASSIGN_OR_RETURN(const auto dev, from_store(app.db().get_setting(kDeviceSetting)));
  MARLOW_ASSIGN_OR_RETURN(const auto signer, detail::app(hh::signer(*record)));
  MARLOW_ASSIGN_OR_RETURN(const auto members,
                          detail::app(hh::members(*record, signer, dev.value_or(""))));
  const fin_sync::folder::Folder folder(record->folder);
  // A partner whose files are gone from the folder stays a partner and is listed in both: with
  // partners A and B and only A in the folder, the partners are A and B and the gone ones B.
  for (const auto& [id, _] : record->partners) {
    status.partners.push_back(id);
    if (!folder.has_device(id)) status.partners_gone.push_back(id);
  }
  // The phrase names this computer's id: none without one.
  if (!record->partners.empty() && dev)
    status.phrase = fin_sync::pair::safety_phrase(record->household, key, members);
  MARLOW_ASSIGN_OR_RETURN(const auto last, app.db().get_setting(kLastSetting));
  // A stored text that cannot be read leaves the last sync empty and the rest of the status
  // intact.
  if (last) status.last = parse_last_sync(*last);
  status.folder = record->folder;
  // Having a record is not being paired: after create_household the folder is set, but this stays
  // false until a first join is accepted.
  status.paired = !record->partners.empty();
  return status;
}

Result<void> remove_partner(App& app, std::string_view device) {
  MARLOW_ASSIGN_OR_RETURN(auto record, secrets(app));
  if (!record) return fail(std::string(kNotInHousehold));
  const auto it = record->partners.find(std::string(device));
  if (it == record->partners.end()) return fail(std::string(kNotAPartner));
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  record->partners.erase(it);
  record->accepted.erase(std::string(device));
  record->removed[std::string(device)] = {dev, fin_core::day::format_day(app.today())};
  // The removed computer still knows the old key, so what is written from now on needs a new one.
  // The generation rises by one with each replacement made here.
  const auto key = fin_sync::keys::HouseholdKey::random();
  // The old key's text is wiped before the assignment, which could otherwise free its buffer with
  // the key still in it.
  fin_sync::keys::wipe(record->key);
  record->key = hex(key.bytes());
  ++record->gen;
  // This has to come before the call to keys below, which reads the stored record and would
  // otherwise hand rekey_files the old key.
  MARLOW_TRY(save_secrets(app, *record));
  const fin_sync::folder::Folder folder(record->folder);
  (void)folder.remove_invite();
  MARLOW_ASSIGN_OR_RETURN(const auto k, keys(app));
  if (!k) return fail(std::string(kNotInHousehold));
  // The id names what is deleted in the shared folder, so its form is checked first. A failed
  // deletion is passed over: the partner is already out of the record and the key replaced.
  if (fin_sync::folder::valid_device(device)) (void)folder.remove_device(device);
  MARLOW_TRY(app.db().set_setting(fmt::format("{}{}", kReadByPrefix, device), ""));
  // The new key reaches the remaining members sealed to each in the roster; a household that
  // never had more than two computers has no roster and needs none.
  if (!record->partners.empty() ||
      folder.read_named(dev, fin_sync::members::kMembersFile).has_value())
    MARLOW_TRY(publish_roster(*record, dev));
  return rekey_files(app, *k, dev);
}

Result<void> rekey_files(App& app, const SyncKeys& k, std::string_view device) {
  // A folder that cannot be listed counts as holding no files, so the number then rests on the
  // stored setting alone.
  const auto listed = k.folder.seqs(device);
  MARLOW_ASSIGN_OR_RETURN(const auto stored, app.db().get_setting(kSeqSetting));
  // The snapshot takes the number just before the next free one, so it stands for everything up to
  // the last file: if the next would be 8, it is 7, and files up to 7 go. With nothing written yet
  // the next is 1, which gives 0 and is raised to 1.
  std::uint64_t n = fin_sync::compact::next_file_number(
                        stored ? std::optional<std::string_view>(*stored) : std::nullopt,
                        listed ? *listed : std::vector<std::uint64_t>{}) -
                    1;
  if (n == 0) n = 1;
  MARLOW_TRY(app.db().set_setting(kSeqSetting, std::to_string(n)));
  MARLOW_TRY(write_snapshot(app, k, n));
  // Last on purpose: the old files go only once the snapshot under the new key is written, so a
  // failed snapshot leaves them in the folder.
  MARLOW_TRY(detail::app(k.folder.remove_upto(device, n)));
  return {};
}

Result<void> leave_household(App& app) {
  // Record and device id are read before the reset, which drops both; afterwards nothing would
  // tell which folder and which files to clear.
  MARLOW_ASSIGN_OR_RETURN(const auto record, secrets(app));
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  MARLOW_TRY(fin_db::sync_apply::sync_reset(app.db()));
  if (record && fin_sync::folder::valid_device(dev)) {
    // The books are reset first, so an unreachable folder cannot keep this computer in the
    // household. A failure here is still answered as an error, worded to say that leaving itself
    // succeeded.
    const auto removed = fin_sync::folder::Folder(record->folder).remove_device(dev);
    if (!removed)
      return fail(fmt::format(
          "Left the household, but couldn't remove this computer's files from the folder: {}",
          removed.error().text()));
  }
  return {};
}

}  // namespace fin_app::sync
