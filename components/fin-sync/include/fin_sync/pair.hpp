// fin_sync/pair.hpp: pairing two computers through the shared folder alone. The inviting
// computer seals an invite that only the code it shows opens; the joining one answers with a
// join file sealed with the household key and signed with its own new device key; both show a
// six-word safety phrase made from the household, its key and both devices' public keys.
//
//   invite "MCI1": magic, nonce, XChaCha20-Poly1305 of the invite's JSON with its tag, under
//                  SHA-256(invite key label | code); additional data the invite data label.
//   join   "MCJ1": magic, nonce, the join's JSON sealed with the household key and the household
//                  id as additional data, then an Ed25519 signature over all of it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_sync/keys.hpp"

namespace fin_sync::pair {

using keys::hex;
using keys::HouseholdKey;
using keys::random_bytes;
using keys::SigningKey;
using keys::unhex;
using keys::verifying_key;
using keys::VerifyingKey;

// An invite code: 16 random bytes, zeroed when it goes away.
using Code = keys::Secret<16>;

// A fresh code from the operating system's random source.
Code new_code();
// 26 Crockford base-32 symbols in groups of 5, 5, 5, 5 and 6 joined by "-" (30 characters); the
// first symbol carries the top 3 bits, so it is 0 to 7.
std::string format_code(const Code& code);
// Reads a typed code: space, tab and "-" skipped anywhere; lower case as upper; "O" as 0; "I"
// and "L" as 1. None unless exactly 26 symbols with a first one of 0 to 7 ("U" is never one).
std::optional<Code> parse_code(std::string_view text);

struct Member {
  std::string device;
  VerifyingKey key;
};
// Six words of the safety list joined by spaces: SHA-256 over the safety label, "|", the
// household id, the key and each member's id and public key, members sorted by id then key, so
// the order they are given in does not matter.
std::string safety_phrase(std::string_view household, const HouseholdKey& key,
                          const std::vector<Member>& members);

// The contents of "invite.mci".
struct Invite {
  std::string household;   // 16 hex digits
  std::string key;         // the household key, 64 hex digits
  std::string device;      // the inviting computer's device id
  std::string device_key;  // its Ed25519 public key, 64 hex digits
  std::string made;        // "YYYY-MM-DD"

  Invite() = default;
  Invite(std::string household_id, std::string key_hex, std::string device_id,
         std::string device_key_hex, std::string made_day);
  Invite(const Invite&) = default;
  Invite(Invite&&) = default;
  Invite& operator=(const Invite&) = default;
  Invite& operator=(Invite&&) = default;
  ~Invite();  // wipes `key`
  bool operator==(const Invite&) const = default;
};

// The contents of "join.mcj".
struct Join {
  std::string household;
  std::string device;
  std::string device_key;  // the joining computer's public key, 64 hex digits
  bool operator==(const Join&) const = default;
};

// Compact JSON in the field order above; reading needs every key.
std::string invite_text(const Invite& invite);
std::optional<Invite> parse_invite(std::string_view text);
std::string join_text(const Join& join);
std::optional<Join> parse_join(std::string_view text);

std::string seal_invite(const Invite& invite, const Code& code);
// None for a file shorter than 44 bytes, another magic, another code, damage, or contents that
// do not read. The values are not checked here.
std::optional<Invite> open_invite(std::string_view bytes, const Code& code);

std::string seal_join(const Join& join, const HouseholdKey& key, const SigningKey& signer);
struct OpenedJoin {
  Join join;
  VerifyingKey signer;  // the key that signed it, which is the one it names
};
// None unless the file is at least 108 bytes with the magic, decrypts for `household`, reads,
// names a public key that signed it, and names `household` itself.
std::optional<OpenedJoin> open_join(std::string_view bytes, std::string_view household,
                                    const HouseholdKey& key);

// Magic, a fresh nonce, and the plaintext sealed under `key` with `associated` data.
std::string encrypt(std::string_view magic, std::span<const std::uint8_t, 32> key,
                    std::string_view associated, std::string_view plaintext);
// The plaintext of what `encrypt` made with the same magic, key and associated data; none for a
// shorter text, another magic, or one that does not authenticate.
std::optional<std::string> open_encrypted(std::string_view sealed, std::string_view magic,
                                          std::span<const std::uint8_t, 32> key,
                                          std::string_view associated);

}  // namespace fin_sync::pair
