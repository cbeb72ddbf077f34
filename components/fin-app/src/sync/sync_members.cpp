// sync_members.cpp: a household of any size: this computer's roster in the shared folder, and
// the partners' rosters taken in at the start of each cycle, so that every member knows every
// other and follows a new household key after a removal.
#include <set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_sync/members.hpp"
#include "sync/sync_internal.hpp"

namespace fin_app::sync {

namespace hh = fin_sync::household;
namespace members = fin_sync::members;

Result<void> publish_roster(const Secrets& record, std::string_view device) {
  MARLOW_ASSIGN_OR_RETURN(const auto key, detail::app(hh::household_key(record)));
  MARLOW_ASSIGN_OR_RETURN(const auto own, detail::app(hh::signer(record)));
  const auto written =
      fin_sync::folder::Folder(record.folder)
          .write_named(device, members::kMembersFile,
                       members::seal_roster(hh::roster_of(record, device, own), key, own));
  if (!written) return fail(std::string(hh::kWriteFolderFailed) + written.error().text());
  return {};
}

namespace {

// Whether this computer's roster in the folder says what its record says; one is wanted once
// the household has more than two computers, or once one was written.
bool roster_current(const fin_sync::folder::Folder& folder, const Secrets& record,
                    std::string_view device, const fin_sync::keys::SigningKey& own) {
  const auto bytes = folder.read_named(device, members::kMembersFile);
  if (!bytes) return record.partners.size() < 2;
  const auto key = hh::household_key(record);
  if (!key) return true;
  const auto opened = members::open_roster(*bytes, record.household, device, own.verifying_key(),
                                           device, own, *key);
  return opened && opened->roster == hh::roster_of(record, device, own);
}

}  // namespace

Result<std::vector<std::string>> follow_members(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto record, secrets(app));
  if (!record) return std::vector<std::string>();
  MARLOW_ASSIGN_OR_RETURN(const std::string dev, device_id(app));
  MARLOW_ASSIGN_OR_RETURN(const auto own, detail::app(hh::signer(*record)));
  const fin_sync::folder::Folder folder(record->folder);
  std::map<std::string, std::string> problems;
  std::set<std::string> done;
  hh::Taken total;
  // A roster may name members whose rosters can only be checked once they are known, and a new
  // key may open a roster that the old one could not: read until nothing more is learnt.
  for (bool learnt = true; learnt;) {
    learnt = false;
    for (const auto& device : folder.devices()) {
      if (device == dev || done.contains(device)) continue;
      const auto known = record->partners.find(device);
      if (known == record->partners.end()) continue;
      done.insert(device);
      const auto bytes = folder.read_named(device, members::kMembersFile);
      if (!bytes) {
        if (bytes.error().kind() != fin_sync::folder::FolderError::Kind::NotFound)
          problems[device] = detail::ended(fmt::format("A membership record ({}) was not read: {}",
                                                       device, bytes.error().text()));
        continue;
      }
      const auto writer = fin_sync::keys::verifying_key(known->second);
      if (!writer) return fail(std::string(hh::kPartnerKeyDamaged));
      MARLOW_ASSIGN_OR_RETURN(const auto key, detail::app(hh::household_key(*record)));
      const auto opened =
          members::open_roster(*bytes, record->household, device, *writer, dev, own, key);
      const auto refused = [&](std::string_view why) {
        problems[device] =
            detail::ended(fmt::format("A membership record ({}) was left alone: {}", device, why));
      };
      if (!opened) {
        refused(members::error_text(opened.error()));
        continue;
      }
      const auto taken = hh::take_roster(*record, *opened, dev);
      if (!taken) {
        refused(taken.error());
        continue;
      }
      problems.erase(device);
      if (!taken->changed) continue;
      total.changed = learnt = true;
      total.rekeyed = total.rekeyed || taken->rekeyed;
      for (const auto& [left, _] : problems) done.erase(left);
    }
  }
  // Resealed before the new key is stored, so a failure here is met again next cycle.
  if (total.rekeyed) {
    MARLOW_ASSIGN_OR_RETURN(auto k, detail::app(hh::keys_of(*record)));
    MARLOW_TRY(rekey_files(app, SyncKeys{folder, std::move(k)}, dev));
  }
  if (total.changed) MARLOW_TRY(save_secrets(app, *record));
  if (total.changed || !roster_current(folder, *record, dev, own))
    MARLOW_TRY(publish_roster(*record, dev));
  std::vector<std::string> out;
  for (auto& [_, sentence] : problems) out.push_back(std::move(sentence));
  return out;
}

}  // namespace fin_app::sync
