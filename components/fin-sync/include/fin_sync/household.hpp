// fin_sync/household.hpp: this computer's membership of a household, and the store-free steps
// of creating, inviting, joining and accepting: the record and its JSON, the keys it yields,
// finding and checking an invite, and the files of the household folder. The application keeps
// the record in its settings and calls these under its lock.
//
// Every failure is one of the sentences below, or one of them followed by the file system's
// text; no key, seed or code ever appears in one.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_sync/folder.hpp"
#include "fin_sync/keys.hpp"
#include "fin_sync/members.hpp"
#include "fin_sync/pair.hpp"

namespace fin_sync::household {

using keys::HouseholdKey;
using keys::SigningKey;
using keys::VerifyingKey;

template <class T>
using Result = tl::expected<T, std::string>;

inline constexpr std::string_view kAlreadyIn = "This computer is already in a household.";
inline constexpr std::string_view kNotInYet = "This computer isn't in a household yet.";
inline constexpr std::string_view kCodeNotRight =
    "That code isn't right: it has 26 letters and numbers.";
inline constexpr std::string_view kCodeDoesNotOpen =
    "That code doesn't open the invite in this folder. Check it with your partner.";
inline constexpr std::string_view kNoInvite =
    "No invite here yet. Choose the folder your partner chose (it holds \"Marlow Household\").";
inline constexpr std::string_view kInviteDamaged = "The invite is damaged.";
inline constexpr std::string_view kInviteExpired =
    "This invite has expired. Ask your partner for a new code.";
inline constexpr std::string_view kInviteFromHere = "That invite was made on this computer.";
inline constexpr std::string_view kNotAnswered = "That device hasn't answered the invite.";
inline constexpr std::string_view kAnswerDamaged = "That answer is damaged.";
inline constexpr std::string_view kPartnerKeyDamaged = "A partner's key is damaged.";
inline constexpr std::string_view kHouseholdKeyDamaged = "The household key is damaged.";
inline constexpr std::string_view kSignerDamaged = "This computer's household key is damaged.";
inline constexpr std::string_view kAlreadyPartner = "That device is already a partner.";
inline constexpr std::string_view kMakeFolderFailed = "Couldn't make the household folder: ";
inline constexpr std::string_view kWriteInviteFailed = "Couldn't write the invite: ";
inline constexpr std::string_view kWriteFolderFailed = "Couldn't write to the household folder: ";

// The subfolder of the chosen shared folder that holds households.
inline constexpr std::string_view kHouseholdsFolder = "Marlow Household";
// An invite can be used on the day it was made and the 7 days after.
inline constexpr int kInviteDays = 7;

// This computer's membership, as the setting "sync.household" holds it.
struct Secrets {
  std::string household;                        // the household id
  std::string key;                              // the household key, 64 hex digits
  std::string signer;                           // this computer's Ed25519 seed, 64 hex digits
  std::map<std::string, std::string> partners;  // device id -> public key, 64 hex digits
  std::string folder;                           // the household folder
  // How many times the household key has changed while this computer was in it.
  std::uint64_t gen = 0;
  // Who let each member (this computer too) in and when, where that is known.
  std::map<std::string, members::Note> accepted;
  // The computers taken out of the household: never let back in under the same id.
  std::map<std::string, members::Note> removed;

  Secrets() = default;
  Secrets(const Secrets&) = default;
  Secrets(Secrets&&) = default;
  Secrets& operator=(const Secrets&) = default;
  Secrets& operator=(Secrets&&) = default;
  ~Secrets();  // wipes `key` and `signer`
  bool operator==(const Secrets&) const = default;
};

// Compact JSON {"household","key","signer","partners","folder"} in that order, partners by id,
// then "gen", "accepted" and "removed" only when they hold something, so the record of a
// household that never grew past two computers reads as it always did.
std::string secrets_text(const Secrets& secrets);
// None when the text does not read: such a record counts as no household.
std::optional<Secrets> parse_secrets(std::string_view text);

Result<HouseholdKey> household_key(const Secrets& secrets);  // kHouseholdKeyDamaged
Result<SigningKey> signer(const Secrets& secrets);           // kSignerDamaged

// What a sync cycle needs of the record, besides its folder.
struct Keys {
  std::string household;
  HouseholdKey key;
  SigningKey signer;
  std::map<std::string, VerifyingKey> partners;
};
// The partners' keys first (kPartnerKeyDamaged), then the household key, then the signer.
Result<Keys> keys_of(const Secrets& secrets);

// 8 random bytes as 16 lower-case hex digits: a new household id, or a new device id.
std::string new_id();

// Makes chosen/"Marlow Household"/<household>/devices/<device> with its missing parents and
// answers the household folder; kMakeFolderFailed + the error otherwise.
Result<folder::Folder> make_household_folder(const std::filesystem::path& chosen,
                                             std::string_view household, std::string_view device);

// Seals the invite with the code into the household folder's "invite.mci", replacing the last
// one; kWriteInviteFailed + the error otherwise.
Result<void> publish_invite(const folder::Folder& folder, const pair::Invite& invite,
                            const pair::Code& code);

struct FoundInvite {
  std::filesystem::path folder;  // the household folder: where "invite.mci" lay
  pair::Invite invite;
};
// Looks for an invite the code opens in the chosen folder, then in each of its folders, then in
// each folder of its "Marlow Household" (links followed, in listing order). kCodeDoesNotOpen
// when invites were found but none opened, kNoInvite when there was none.
Result<FoundInvite> find_invite(const std::filesystem::path& chosen, const pair::Code& code);

struct InviteKeys {
  HouseholdKey key;
  VerifyingKey inviter;
};
// The keys of an opened invite: kInviteDamaged for a `made` that is no date or a key that does
// not read, kInviteExpired more than kInviteDays after `made` (a later `made` is fine).
Result<InviteKeys> check_invite(const pair::Invite& invite, fin_core::day::Day today);

// Seals the join answer and puts it as "join.mcj" into its device's folder; kWriteFolderFailed
// + the error otherwise.
Result<void> publish_join(const folder::Folder& folder, const pair::Join& join,
                          const HouseholdKey& key, const SigningKey& signer);

struct PendingJoin {
  std::string device;
  std::string phrase;  // the safety phrase of this pairing
};
// The devices of the household folder that answered an invite for this household and are
// neither this device nor a partner yet, ascending, each with the phrase both screens show.
// Answers that cannot be read or opened are left out.
std::vector<PendingJoin> pending_joins(const folder::Folder& folder, const Secrets& secrets,
                                       const HouseholdKey& key, const SigningKey& own_signer,
                                       std::string_view own_device);

// The key that signed `device`'s answer: kAlreadyPartner for a device that is a partner already
// (its key is never replaced), kNotAnswered when no answer can be read, kAnswerDamaged when it
// does not open or names another device.
Result<VerifyingKey> answered_join(const folder::Folder& folder, const Secrets& secrets,
                                   const HouseholdKey& key, std::string_view device);

// The members of the household as this computer knows them (itself first, then the partners by
// id) for the household's safety phrase; kPartnerKeyDamaged when a stored key does not read.
Result<std::vector<pair::Member>> members(const Secrets& secrets, const SigningKey& own_signer,
                                          std::string_view own_device);

// This computer's roster: itself and its partners, with who let each in where it is known.
members::Roster roster_of(const Secrets& secrets, std::string_view own_device,
                          const SigningKey& own_signer);

// What a partner's roster changed here.
struct Taken {
  bool changed = false;  // the record differs and must be stored (and this roster rewritten)
  bool rekeyed = false;  // the household key changed: this computer's files need resealing
};
// Takes in a partner's opened roster: members this computer did not know, who let them in,
// removals, and a newer household key. Refused, with the reason as the end of a sentence, when
// it is older than the key this computer holds, names a computer that was taken out, names a
// member under another key, or holds another key of the same generation (two computers changed
// it at once). A refused roster changes nothing.
Result<Taken> take_roster(Secrets& secrets, const members::Opened& theirs,
                          std::string_view own_device);

}  // namespace fin_sync::household
