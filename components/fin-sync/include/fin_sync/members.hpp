// fin_sync/members.hpp: who belongs to a household of any size. Each member keeps its view of
// the household (every member with its public key, who let it in and when, every computer taken
// out, and how many times the key has changed) in "members.mcm" in its own device folder, and
// rewrites it whenever that view changes. Every other member reads it, checks it against the
// writer's key and takes in what it did not know, so a computer let in by one member is known
// to all, and a new household key after a removal reaches every remaining member.
//
//   "MCM1", the envelope's JSON, then an Ed25519 signature by the writer over all before it.
//   envelope {"household","gen","writer","keys","body"}: "keys" holds the household key sealed
//   to each member but the writer (a libsodium sealed box to the X25519 form of its Ed25519
//   key), "body" the hex of the roster's JSON sealed with that key (XChaCha20-Poly1305, bound to
//   the members label, household, writer and gen).
//
// A removed computer gets no share of the new key, so it opens neither the roster nor any file
// sealed afterwards.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_sync/json.hpp"
#include "fin_sync/keys.hpp"

namespace fin_sync::members {

using keys::HouseholdKey;
using keys::SigningKey;
using keys::VerifyingKey;

inline constexpr std::string_view kMembersFile = "members.mcm";

// Who let a computer in, or took it out, and on which day; empty texts where that was never
// recorded (pairings made before rosters were kept).
struct Note {
  std::string by;  // a device id
  std::string at;  // "YYYY-MM-DD"
  bool operator==(const Note&) const = default;
};

struct Member {
  std::string key;  // Ed25519 public key, 64 lower-case hex digits
  Note accepted;
  bool operator==(const Member&) const = default;
};

struct Roster {
  std::string household;
  std::uint64_t gen = 0;  // how many times the household key has changed
  std::string writer;
  std::map<std::string, Member> members;  // every member, the writer included
  std::map<std::string, Note> removed;    // every computer taken out
  bool operator==(const Roster&) const = default;
};

// Notes by device id as JSON {id:{"by","at"},…} in id order, as rosters and the household
// record keep them; and back, none when it does not read or names an invalid device id.
void append_notes(std::string& out, const std::map<std::string, Note>& notes);
std::optional<std::map<std::string, Note>> read_notes(const json::Json& value);

enum class RosterError { NotARoster, BadSignature, WrongKey, Mismatch };
// "not a Marlow membership record", "signature doesn't match the partner's device", "can't be
// opened with this household's key", "contents don't match the file's name".
std::string_view error_text(RosterError error);

// The file for `roster`: its body sealed with `key`, which goes sealed to every member but the
// writer, and all of it signed by the writer.
std::string seal_roster(const Roster& roster, const HouseholdKey& key, const SigningKey& signer);

struct Opened {
  Roster roster;
  HouseholdKey key;  // the key the body opened with: the household key of the roster's gen
};
// The roster the expected writer signed for this household: the signature first, then the body
// with this computer's share of the key when the roster holds one, else with `current`; then
// the body must read, name the same household, writer and gen, list the writer under the key
// that signed it, and list only valid device ids with keys that read.
[[nodiscard]] tl::expected<Opened, RosterError> open_roster(
    std::string_view file, std::string_view household, std::string_view writer,
    const VerifyingKey& writer_key, std::string_view own_device, const SigningKey& own,
    const HouseholdKey& current);

}  // namespace fin_sync::members
