// members.cpp: the roster file: sealing and opening it, and the key shares inside it.
#include "fin_sync/members.hpp"

#include <fmt/format.h>

#include "fin_sync/folder.hpp"
#include "fin_sync/json.hpp"
#include "fin_sync/labels.hpp"
#include "fin_sync/pair.hpp"
#include "read.hpp"
#include "sodium.hpp"

namespace fin_sync::members {

namespace {

// Seals the household's membership record into a signed file and opens such a file again. The file
// is a short magic, a JSON envelope and a raw signature over both. The envelope carries household,
// generation and writer in the open, the household key sealed separately to each other member, and
// the encrypted list of members and removals. Opening runs the other way: signature, envelope, key
// share, body, then a check that the writer is listed under the key that signed.
constexpr std::size_t HEAD = 4;
constexpr std::size_t SIG = crypto_sign_BYTES;
// A sealed box adds an ephemeral public key and an authentication tag to the key it carries.
constexpr std::size_t SHARE = crypto_box_SEALBYTES + HouseholdKey::SIZE;

const unsigned char* u8(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Sealing and opening must build this string identically. With the generation and writer in it,
// the body is tied to the envelope around it; changing the format makes existing files unreadable.
std::string body_data(std::string_view household, std::string_view writer, std::uint64_t gen) {
  return fmt::format("{}|{}|{}|{}", labels::kMembersLabel, household, writer, gen);
}

// The household key sealed to the holder of `to`'s signing key.
std::string share_for(const VerifyingKey& to, const HouseholdKey& key) {
  std::array<unsigned char, crypto_box_PUBLICKEYBYTES> curve{};
  // Members publish only an Ed25519 signing key, while sealed boxes need a Curve25519 one, so the
  // key is converted. open_share makes the matching conversion from the seed.
  if (crypto_sign_ed25519_pk_to_curve25519(curve.data(), to.bytes().data()) != 0)
    detail::fatal("key conversion");
  std::string out(SHARE, '\0');
  if (crypto_box_seal(reinterpret_cast<unsigned char*>(out.data()), key.bytes().data(),
                      key.bytes().size(), curve.data()) != 0)
    detail::fatal("in-memory encryption");
  return keys::hex(std::span(u8(out), out.size()));
}

// Gives nothing when the share has the wrong length, is not hex or was sealed to another key.
// open_roster then falls back on the current household key.
std::optional<HouseholdKey> open_share(std::string_view share_hex, const SigningKey& own) {
  keys::Secret<SHARE> share;
  if (!keys::unhex_into(share_hex, share.bytes())) return std::nullopt;
  keys::Secret<crypto_sign_SECRETKEYBYTES> expanded;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  keys::Secret<crypto_box_SECRETKEYBYTES> curve_sk;
  std::array<unsigned char, crypto_box_PUBLICKEYBYTES> curve_pk{};
  if (crypto_sign_seed_keypair(pk.data(), expanded.bytes().data(), own.seed().data()) != 0 ||
      crypto_sign_ed25519_sk_to_curve25519(curve_sk.bytes().data(), expanded.bytes().data()) != 0 ||
      crypto_sign_ed25519_pk_to_curve25519(curve_pk.data(), pk.data()) != 0)
    return std::nullopt;
  keys::Secret<HouseholdKey::SIZE> plain;
  if (crypto_box_seal_open(plain.bytes().data(), share.bytes().data(), SHARE, curve_pk.data(),
                           curve_sk.bytes().data()) != 0)
    return std::nullopt;
  return HouseholdKey::from_bytes(plain.bytes());
}

// Writes the two members without braces, so that the caller decides which object they go into.
// `first` is false when something already stands before them and a comma is needed.
void append_note(std::string& out, const Note& note, bool first) {
  detail::key(out, "by", first);
  json::append_string(out, note.by);
  detail::key(out, "at");
  json::append_string(out, note.at);
}

// {id:{…},…} in id order, `inner` writing the members of each entry's object.
template <class Map, class Inner>
void append_entries(std::string& out, const Map& entries, Inner inner) {
  out += '{';
  bool first = true;
  for (const auto& [device, entry] : entries) {
    if (!first) out += ',';
    first = false;
    json::append_string(out, device);
    out += ":{";
    inner(entry);
    out += '}';
  }
  out += '}';
}

// Holds only members and removals; household, writer and generation travel in the envelope and are
// tied in through body_data. A member's note sits beside its key in one object, as in
// {"key":…,"by":…,"at":…}, which is why read_body passes the whole member to read_note.
std::string body_text(const Roster& roster) {
  std::string out = "{";
  detail::key(out, "members", true);
  append_entries(out, roster.members, [&](const Member& m) {
    detail::key(out, "key", true);
    json::append_string(out, m.key);
    append_note(out, m.accepted, false);
  });
  detail::key(out, "removed");
  append_notes(out, roster.removed);
  out += '}';
  return out;
}

std::optional<Note> read_note(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto by = detail::text_member(value, "by");
  auto at = detail::text_member(value, "at");
  if (!by || !at) return std::nullopt;
  return Note{std::move(*by), std::move(*at)};
}

// The members and removals of a body; none when it does not read or names an invalid id or key.
bool read_body(std::string_view text, Roster& into) {
  auto value = json::parse(text);
  if (!value || !value->is_object()) return false;
  const json::Json* members = detail::member(*value, "members");
  const json::Json* removed = detail::member(*value, "removed");
  if (members == nullptr || !members->is_object()) return false;
  for (const auto& [device, m] : members->items()) {
    if (!folder::valid_device(device) || !m.is_object()) return false;
    auto key = detail::text_member(m, "key");
    auto note = read_note(m);
    // Requiring each key to decode here lets later code, such as the comparison in take_roster,
    // rely on it. On failure `into` may already hold some members, so the caller must discard it.
    if (!key || !note || !keys::verifying_key(*key)) return false;
    into.members[device] = Member{std::move(*key), std::move(*note)};
  }
  // A body without a removal list is accepted and leaves the removals empty, but a list that is
  // present must read in full.
  if (removed != nullptr) {
    auto notes = read_notes(*removed);
    if (!notes) return false;
    into.removed = std::move(*notes);
  }
  return true;
}

}  // namespace

// Also used by secrets_text, so the stored secrets and the roster body share one form for notes,
// which read_notes reads for both.
void append_notes(std::string& out, const std::map<std::string, Note>& notes) {
  append_entries(out, notes, [&](const Note& note) { append_note(out, note, true); });
}

std::optional<std::map<std::string, Note>> read_notes(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::map<std::string, Note> out;
  for (const auto& [device, n] : value.items()) {
    auto note = read_note(n);
    if (!folder::valid_device(device) || !note) return std::nullopt;
    out[device] = std::move(*note);
  }
  return out;
}

// The switch has no default, which lets the compiler point out an enumerator added without a text.
// The last return covers values outside the enumeration.
std::string_view error_text(RosterError error) {
  switch (error) {
    case RosterError::NotARoster:
      return "not a Marlow membership record";
    case RosterError::BadSignature:
      return "signature doesn't match the partner's device";
    case RosterError::WrongKey:
      return "can't be opened with this household's key";
    case RosterError::Mismatch:
      return "contents don't match the file's name";
  }
  return "not a Marlow membership record";
}

// The signature is made last and covers the magic and the whole envelope, so nothing may be added
// to `out` after signing except the signature itself. The roster's writer should be the holder of
// `signer`, because open_roster looks the writer up among the members and compares keys.
std::string seal_roster(const Roster& roster, const HouseholdKey& key, const SigningKey& signer) {
  detail::sodium_ready();
  std::string plain = body_text(roster);
  const std::string body =
      pair::encrypt(labels::kMembersMagic, key.bytes(),
                    body_data(roster.household, roster.writer, roster.gen), plain);
  keys::wipe(plain);
  std::string out(labels::kMembersMagic);
  out += '{';
  detail::key(out, "household", true);
  json::append_string(out, roster.household);
  detail::key(out, "gen");
  out += std::to_string(roster.gen);
  detail::key(out, "writer");
  json::append_string(out, roster.writer);
  detail::key(out, "keys");
  out += '{';
  bool first = true;
  for (const auto& [device, m] : roster.members) {
    // The writer gets no share, as it already holds the key it is sealing with.
    if (device == roster.writer) continue;
    const auto to = keys::verifying_key(m.key);
    if (!to) continue;  // a roster is only made from keys that read
    if (!first) out += ',';
    first = false;
    json::append_string(out, device);
    out += ':';
    json::append_string(out, share_for(*to, key));
  }
  out += '}';
  detail::key(out, "body");
  // The ciphertext is arbitrary bytes, so it is written as hex to fit in a JSON string.
  json::append_string(out, keys::hex(std::span(u8(body), body.size())));
  out += '}';
  const auto signature = signer.sign(out);
  out.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  return out;
}

tl::expected<Opened, RosterError> open_roster(std::string_view file, std::string_view household,
                                              std::string_view writer,
                                              const VerifyingKey& writer_key,
                                              std::string_view own_device, const SigningKey& own,
                                              const HouseholdKey& current) {
  // The smallest file worth reading is the magic, an empty object and a signature: 4 + 2 + 64 = 70
  // bytes. This also keeps the subtraction below from wrapping around.
  if (file.size() < HEAD + 2 + SIG || file.substr(0, HEAD) != labels::kMembersMagic)
    return tl::unexpected(RosterError::NotARoster);
  const std::string_view signed_part = file.substr(0, file.size() - SIG);
  // Verified before any JSON is parsed, so only text signed by the expected writer reaches the
  // parser. In a 500-byte file the signed part is the first 436 bytes and the signature the last
  // 64.
  if (!writer_key.verify(signed_part, std::span(u8(file) + signed_part.size(), SIG)))
    return tl::unexpected(RosterError::BadSignature);
  auto envelope = json::parse(signed_part.substr(HEAD));
  if (!envelope || !envelope->is_object()) return tl::unexpected(RosterError::NotARoster);
  auto got_household = detail::text_member(*envelope, "household");
  auto got_writer = detail::text_member(*envelope, "writer");
  auto gen = detail::u64_member(*envelope, "gen");
  auto body_hex = detail::text_member(*envelope, "body");
  const json::Json* shares = detail::member(*envelope, "keys");
  if (!got_household || !got_writer || !gen || !body_hex || shares == nullptr ||
      !shares->is_object())
    return tl::unexpected(RosterError::NotARoster);
  // A correctly signed roster of another household, or one found under another writer's name, is
  // turned down here.
  if (*got_household != household || *got_writer != writer)
    return tl::unexpected(RosterError::Mismatch);

  // The share is tried first because after a key change `current` no longer opens the body.
  // Without a usable share `current` is tried, and if the body was sealed with another key the
  // result is WrongKey.
  std::optional<HouseholdKey> key;
  if (const auto mine = shares->find(std::string(own_device));
      mine != shares->end() && mine->is_string())
    key = open_share(mine->get<std::string>(), own);
  if (!key) key = current;
  const auto body = keys::unhex(*body_hex);
  if (!body) return tl::unexpected(RosterError::NotARoster);
  auto plain = pair::open_encrypted(
      std::string_view(reinterpret_cast<const char*>(body->data()), body->size()),
      labels::kMembersMagic, key->bytes(), body_data(household, writer, *gen));
  if (!plain) return tl::unexpected(RosterError::WrongKey);
  Roster roster{std::string(household), *gen, std::string(writer), {}, {}};
  const bool read = read_body(*plain, roster);
  // The decrypted text is wiped before the result is looked at, so both outcomes clear it.
  keys::wipe(*plain);
  if (!read) return tl::unexpected(RosterError::Mismatch);
  // The writer must appear in its own roster with the very key that verified the file; a record
  // that leaves its writer out or gives it another key is refused.
  const auto self = roster.members.find(std::string(writer));
  if (self == roster.members.end() || keys::verifying_key(self->second.key) != writer_key)
    return tl::unexpected(RosterError::Mismatch);
  // The key that opened the body is returned along with the roster, so that take_roster can
  // compare it with the stored one and adopt it.
  return Opened{std::move(roster), std::move(*key)};
}

}  // namespace fin_sync::members
