// household.cpp: the membership record and the store-free steps of pairing.
#include "fin_sync/household.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "fin_core/file_io.hpp"
#include "fin_sync/json.hpp"
#include "read.hpp"

namespace fin_sync::household {

namespace fs = std::filesystem;

// Turns a household's stored secrets into JSON text and back, derives working keys from them, and
// carries out the folder steps by which a second computer joins. The inviting side makes the
// household folder and publishes an invite; the joining side finds, opens and checks it, then
// publishes a join that the inviter lists and accepts. Afterwards roster_of builds the membership
// record a computer shares, and take_roster merges a partner's record into Secrets. Keys stay as
// hex text inside Secrets and are decoded on use, and the destructor here wipes the two secret
// ones.
Secrets::~Secrets() {
  keys::wipe(key);
  keys::wipe(signer);
}

// The result holds the household key and the signing seed as readable hex, so the returned string
// is itself a secret. parse_secrets reads the same member names back, so a name changed here must
// change there too.
std::string secrets_text(const Secrets& secrets) {
  using detail::key;
  std::string out = "{";
  key(out, "household", true);
  json::append_string(out, secrets.household);
  key(out, "key");
  json::append_string(out, secrets.key);
  key(out, "signer");
  json::append_string(out, secrets.signer);
  key(out, "partners");
  out += '{';
  bool first = true;
  for (const auto& [device, public_key] : secrets.partners) {
    if (!first) out += ',';
    first = false;
    json::append_string(out, device);
    out += ':';
    json::append_string(out, public_key);
  }
  out += '}';
  key(out, "folder");
  json::append_string(out, secrets.folder);
  // A zero generation is left out, as are empty note maps below, so a household without them
  // writes only the five basic members. parse_secrets accepts their absence.
  if (secrets.gen > 0) {
    key(out, "gen");
    out += std::to_string(secrets.gen);
  }
  for (const auto& [name, notes] :
       {std::pair{"accepted", &secrets.accepted}, std::pair{"removed", &secrets.removed}}) {
    if (notes->empty()) continue;
    key(out, name);
    members::append_notes(out, *notes);
  }
  out += '}';
  return out;
}

// Household, key, signer, folder and partners must be present, while gen, accepted and removed may
// be missing. An optional member that is present but does not read still fails the whole record,
// so a damaged removal list is not mistaken for an empty one. Key texts are not decoded here; that
// happens in keys_of, household_key and signer, which have their own error texts.
std::optional<Secrets> parse_secrets(std::string_view text) {
  auto value = json::parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  Secrets s;
  // Pointers to members let one loop check and fill the four text fields, and `s.*field` picks the
  // field to store into.
  for (auto [name, field] :
       {std::pair{"household", &Secrets::household}, std::pair{"key", &Secrets::key},
        std::pair{"signer", &Secrets::signer}, std::pair{"folder", &Secrets::folder}}) {
    auto got = detail::text_member(*value, name);
    if (!got) return std::nullopt;
    s.*field = std::move(*got);
  }
  const json::Json* partners = detail::member(*value, "partners");
  if (partners == nullptr || !partners->is_object()) return std::nullopt;
  for (const auto& [device, public_key] : partners->items()) {
    if (!public_key.is_string()) return std::nullopt;
    s.partners.emplace(device, public_key.get<std::string>());
  }
  if (const json::Json* gen = detail::member(*value, "gen")) {
    auto n = detail::unsigned_value(*gen, "gen", std::numeric_limits<std::uint64_t>::max());
    if (!n) return std::nullopt;
    s.gen = *n;
  }
  for (auto [name, notes] :
       {std::pair{"accepted", &s.accepted}, std::pair{"removed", &s.removed}}) {
    const json::Json* listed = detail::member(*value, name);
    if (listed == nullptr) continue;
    auto read = members::read_notes(*listed);
    if (!read) return std::nullopt;
    *notes = std::move(*read);
  }
  return s;
}

Result<HouseholdKey> household_key(const Secrets& secrets) {
  auto key = HouseholdKey::from_hex(secrets.key);
  if (!key) return tl::unexpected(std::string(kHouseholdKeyDamaged));
  return std::move(*key);
}

Result<SigningKey> signer(const Secrets& secrets) {
  auto key = SigningKey::from_hex(secrets.signer);
  if (!key) return tl::unexpected(std::string(kSignerDamaged));
  return std::move(*key);
}

// Partner keys are decoded before the household's own, so with several damaged keys the partner
// error is the one reported. One unreadable partner key fails the whole call; no partner is
// silently dropped.
Result<Keys> keys_of(const Secrets& secrets) {
  std::map<std::string, VerifyingKey> partners;
  for (const auto& [device, text] : secrets.partners) {
    auto key = keys::verifying_key(text);
    if (!key) return tl::unexpected(std::string(kPartnerKeyDamaged));
    partners.emplace(device, *key);
  }
  auto key = household_key(secrets);
  if (!key) return tl::unexpected(key.error());
  auto own = signer(secrets);
  if (!own) return tl::unexpected(own.error());
  return Keys{secrets.household, std::move(*key), std::move(*own), std::move(partners)};
}

// Eight random bytes become 16 lowercase hex digits.
std::string new_id() {
  return keys::hex(keys::random_bytes(8));
}

// The returned Folder is rooted at the chosen folder, then the households folder, then the
// household id. Both opens pass true so that missing folders are made, and their handles are
// closed again on return because only the path object is kept.
Result<folder::Folder> make_household_folder(const fs::path& chosen, std::string_view household,
                                             std::string_view device) {
  folder::Folder made(chosen / std::string(kHouseholdsFolder) / std::string(household));
  auto dir = made.device_dir(device);
  if (!dir) return tl::unexpected(std::string(kMakeFolderFailed) + dir.error().text());
  // Made where the chosen folder leads now, with no link followed below it.
  auto top = fin_core::file_io::open_chosen_folder(chosen, true);
  if (!top)
    return tl::unexpected(std::string(kMakeFolderFailed) +
                          fin_core::file_io::errno_text(top.error()));
  // The path is made relative by its text alone, without consulting the disk, so that open_below
  // can walk it from the handle already open on the chosen folder.
  auto below = fin_core::file_io::open_below(top->get(), dir->lexically_relative(chosen), true);
  if (!below)
    return tl::unexpected(std::string(kMakeFolderFailed) +
                          fin_core::file_io::errno_text(below.error()));
  return made;
}

Result<void> publish_invite(const folder::Folder& folder, const pair::Invite& invite,
                            const pair::Code& code) {
  auto written = folder.write_invite(pair::seal_invite(invite, code));
  if (!written) return tl::unexpected(std::string(kWriteInviteFailed) + written.error().text());
  return {};
}

namespace {

// The folders of `dir` (links followed), in listing order; nothing when it cannot be listed.
std::vector<fs::path> folders_in(const fs::path& dir) {
  std::vector<fs::path> out;
  const auto opened = fin_core::file_io::open_chosen_folder(dir);
  if (!opened) return out;
  const auto names = fin_core::file_io::entry_names(opened->get());
  if (!names) return out;
  for (const auto& name : *names) {
    struct stat st {};
    // Flag 0 makes fstatat follow links, so a link to a folder counts as a folder. Looking names
    // up through the open handle keeps the test on the folder that was listed, even if its path is
    // renamed meanwhile. Entries that cannot be examined are skipped.
    if (::fstatat(opened->get(), name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode))
      out.push_back(dir / name);
  }
  return out;
}

}  // namespace

// Looks in the chosen folder itself, then in its direct subfolders, then in those of its
// households folder, so the user may pick the household's own folder or one above it. The first
// invite that the code opens wins, and the folder it was in is returned with it.
Result<FoundInvite> find_invite(const fs::path& chosen, const pair::Code& code) {
  std::vector<fs::path> candidates{chosen};
  for (auto& p : folders_in(chosen)) candidates.push_back(std::move(p));
  for (auto& p : folders_in(chosen / std::string(kHouseholdsFolder)))
    candidates.push_back(std::move(p));
  // Set once an invite file was read but did not open. It separates the two failures: a code that
  // fits none of the invites found, and no readable invite at all.
  bool seen = false;
  for (const auto& candidate : candidates) {
    auto bytes = folder::read_file(candidate / std::string(folder::kInviteFile),
                                   folder::kMaxPairingFileBytes);
    if (!bytes) continue;
    if (auto invite = pair::open_invite(*bytes, code))
      return FoundInvite{candidate, std::move(*invite)};
    seen = true;
  }
  return tl::unexpected(std::string(seen ? kCodeDoesNotOpen : kNoInvite));
}

// Age is checked before the keys, so an old invite reports expiry even if its keys are damaged
// too. The comparison is strict: an invite exactly kInviteDays old is still accepted and one a day
// older is refused.
Result<InviteKeys> check_invite(const pair::Invite& invite, fin_core::day::Day today) {
  const auto made = fin_core::day::parse_day(invite.made);
  if (!made) return tl::unexpected(std::string(kInviteDamaged));
  if ((today - *made).count() > kInviteDays) return tl::unexpected(std::string(kInviteExpired));
  auto key = HouseholdKey::from_hex(invite.key);
  if (!key) return tl::unexpected(std::string(kInviteDamaged));
  auto inviter = keys::verifying_key(invite.device_key);
  if (!inviter) return tl::unexpected(std::string(kInviteDamaged));
  return InviteKeys{std::move(*key), *inviter};
}

Result<void> publish_join(const folder::Folder& folder, const pair::Join& join,
                          const HouseholdKey& key, const SigningKey& signer) {
  auto written =
      folder.write_named(join.device, folder::kJoinFile, pair::seal_join(join, key, signer));
  if (!written) return tl::unexpected(std::string(kWriteFolderFailed) + written.error().text());
  return {};
}

// Lists the joins waiting for a decision, each with the safety phrase for this computer and the
// joining one. Nothing is stored, and joins that are missing, unreadable or sealed for another
// household are passed over, so one bad file does not hide the others.
std::vector<PendingJoin> pending_joins(const folder::Folder& folder, const Secrets& secrets,
                                       const HouseholdKey& key, const SigningKey& own_signer,
                                       std::string_view own_device) {
  std::vector<PendingJoin> out;
  for (const auto& device : folder.devices()) {
    if (device == own_device || secrets.partners.contains(device)) continue;
    auto bytes = folder.read_named(device, folder::kJoinFile);
    if (!bytes) continue;
    auto opened = pair::open_join(*bytes, secrets.household, key);
    // The device named inside the join must match the folder it was read from; otherwise a join
    // copied into another device's folder would be listed under the wrong id.
    if (!opened || opened->join.device != device) continue;
    const std::vector<pair::Member> pairing{{std::string(own_device), own_signer.verifying_key()},
                                            {device, opened->signer}};
    out.push_back({device, pair::safety_phrase(secrets.household, key, pairing)});
  }
  return out;
}

// Reads one device's join again with the same checks as pending_joins, but says why it fails
// instead of skipping. It returns the joiner's verifying key and leaves Secrets unchanged, so
// recording the partner is up to the caller.
Result<VerifyingKey> answered_join(const folder::Folder& folder, const Secrets& secrets,
                                   const HouseholdKey& key, std::string_view device) {
  if (secrets.partners.contains(std::string(device)))
    return tl::unexpected(std::string(kAlreadyPartner));
  auto bytes = folder.read_named(device, folder::kJoinFile);
  if (!bytes) return tl::unexpected(std::string(kNotAnswered));
  auto opened = pair::open_join(*bytes, secrets.household, key);
  if (!opened || opened->join.device != device) return tl::unexpected(std::string(kAnswerDamaged));
  return opened->signer;
}

// This computer comes first, followed by the partners in the order of their map.
Result<std::vector<pair::Member>> members(const Secrets& secrets, const SigningKey& own_signer,
                                          std::string_view own_device) {
  std::vector<pair::Member> out{{std::string(own_device), own_signer.verifying_key()}};
  for (const auto& [device, text] : secrets.partners) {
    auto key = keys::verifying_key(text);
    if (!key) return tl::unexpected(std::string(kPartnerKeyDamaged));
    out.push_back({device, *key});
  }
  return out;
}

members::Roster roster_of(const Secrets& secrets, std::string_view own_device,
                          const SigningKey& own_signer) {
  // A device without an acceptance note gets an empty one. take_roster treats an empty `by` as no
  // note, so the gap is not copied over a real note elsewhere.
  const auto note = [&](const std::string& device) {
    const auto it = secrets.accepted.find(device);
    return it == secrets.accepted.end() ? members::Note{} : it->second;
  };
  members::Roster roster{secrets.household, secrets.gen, std::string(own_device), {}, {}};
  roster.members[std::string(own_device)] = {keys::hex(own_signer.verifying_key().bytes()),
                                             note(std::string(own_device))};
  for (const auto& [device, key] : secrets.partners) roster.members[device] = {key, note(device)};
  roster.removed = secrets.removed;
  return roster;
}

// Every refusal comes before the first change, so a refused roster leaves Secrets as they were.
// `rekeyed` tells the caller that the household key itself became another one, and `changed` that
// something was added, removed or replaced and needs saving.
Result<Taken> take_roster(Secrets& secrets, const members::Opened& theirs,
                          std::string_view own_device) {
  const members::Roster& r = theirs.roster;
  const auto refuse = [](std::string why) { return tl::unexpected(std::move(why)); };
  if (r.gen < secrets.gen) return refuse("it was made before the household key last changed");
  for (const auto& [device, m] : r.members) {
    if (secrets.removed.contains(device))
      return refuse(fmt::format("it names a computer that was taken out ({})", device));
    // Keys are compared decoded, not as text, because hex is read in either case. open_roster lets
    // through only member keys that decode, so a stored key that no longer does counts as
    // different and the roster is refused.
    const auto known = secrets.partners.find(device);
    if (known != secrets.partners.end() &&
        keys::verifying_key(known->second) != keys::verifying_key(m.key))
      return refuse(fmt::format("it names {} with another key", device));
  }
  // Two computers that each changed the key from generation 2 both arrive at 3 with different
  // keys, and neither outranks the other, so the roster is refused. If the stored key is damaged
  // there is nothing to compare, and the roster's key replaces it below even at an equal
  // generation.
  auto mine = household_key(secrets);
  if (r.gen == secrets.gen && mine && !(*mine == theirs.key))
    return refuse("another computer changed the household key at the same time");

  Taken taken;
  if (r.gen > secrets.gen || !mine) {
    // A computer that joined after a key change holds that key already, under no generation.
    taken.rekeyed = !mine || !(*mine == theirs.key);
    keys::wipe(secrets.key);
    secrets.key = keys::hex(theirs.key.bytes());
    secrets.gen = r.gen;
    taken.changed = true;
  }
  // Removals are merged before members, so that a device leaves both the partners and the notes
  // before the next loop decides whom to add. This computer's own id is passed over.
  for (const auto& [device, note] : r.removed) {
    if (device == own_device || secrets.removed.contains(device)) continue;
    secrets.removed[device] = note;
    secrets.partners.erase(device);
    secrets.accepted.erase(device);
    taken.changed = true;
  }
  for (const auto& [device, m] : r.members) {
    // A device the roster lists both as member and as removed stays removed; without this test it
    // would be added straight back.
    if (r.removed.contains(device)) continue;
    if (device != own_device && !secrets.partners.contains(device)) {
      secrets.partners[device] = m.key;
      taken.changed = true;
    }
    if (m.accepted.by.empty()) continue;
    const auto note = secrets.accepted.find(device);
    // A note already held is kept. The roster's note only fills a gap, so merging the same roster
    // twice changes nothing the second time.
    if (note == secrets.accepted.end() || note->second.by.empty()) {
      secrets.accepted[device] = m.accepted;
      taken.changed = true;
    }
  }
  // Drops notes for devices that are neither this computer nor a partner, so that accepted does
  // not outlive the partners it describes.
  std::erase_if(secrets.accepted, [&](const auto& entry) {
    return entry.first != own_device && !secrets.partners.contains(entry.first);
  });
  return taken;
}

}  // namespace fin_sync::household
