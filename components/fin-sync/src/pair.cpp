// pair.cpp: codes, the safety phrase, and the invite and join files.
#include "fin_sync/pair.hpp"

#include <algorithm>

#include "fin_sync/json.hpp"
#include "fin_sync/labels.hpp"
#include "read.hpp"
#include "sodium.hpp"

namespace fin_sync::pair {

namespace {

// Makes and reads pairing codes, derives the safety phrase, and seals and opens invite and join
// files. encrypt lays a file out as magic, nonce, ciphertext and tag. An invite's key is a hash of
// the code, so seal_invite and open_invite must be given the same one. A join is encrypted under
// the household key, with the household as associated data, and then signed; open_join decrypts it
// first and checks the signature with the device key found inside. The alphabet here has no I, L,
// O or U.
constexpr std::string_view ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// 26 symbols of 5 bits make 130 bits, two more than a 16-byte code has, so the first symbol
// carries 3 bits and is at most 7.
constexpr std::size_t SYMBOLS = 26;
constexpr std::size_t HEAD = 4;
constexpr std::size_t NONCE = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TAG = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t SIG = crypto_sign_BYTES;
// These are the sizes with an empty plaintext. Callers of decrypt check them first, because its
// subtraction of TAG would wrap on a shorter input.
constexpr std::size_t kMinInvite = HEAD + NONCE + TAG;  // 44
constexpr std::size_t kMinJoin = kMinInvite + SIG;      // 108

const unsigned char* u8(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

int symbol(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'O') return 0;
  if (c == 'I' || c == 'L') return 1;
  const auto at = ALPHABET.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The plaintext under `key`, or none when it does not authenticate.
std::optional<std::string> decrypt(std::string_view sealed, std::string_view nonce,
                                   std::span<const std::uint8_t, 32> key,
                                   std::string_view associated) {
  // `sealed` ends with the tag, so the plaintext is TAG bytes shorter.
  std::string plain(sealed.size() - TAG, '\0');
  unsigned long long size = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.data()), &size, nullptr, u8(sealed), sealed.size(),
          u8(associated), associated.size(), u8(nonce), key.data()) != 0)
    return std::nullopt;
  return plain;
}

// The key is the SHA-256 of the label, a bar and the 16 code bytes. The hash state has taken in
// the code, so it is wiped before returning.
keys::Secret<32> invite_key(const Code& code) {
  detail::sodium_ready();
  keys::Secret<32> key;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, u8(labels::kInviteKeyLabel), labels::kInviteKeyLabel.size());
  const unsigned char bar = '|';
  crypto_hash_sha256_update(&state, &bar, 1);
  crypto_hash_sha256_update(&state, code.bytes().data(), code.bytes().size());
  crypto_hash_sha256_final(&state, key.bytes().data());
  keys::wipe(&state, sizeof state);
  return key;
}

// Names and fields are paired by position, so both lists must have the same length and order. Text
// that isn't a JSON object, or a member that is missing or not a string, gives nullopt.
template <class Record>
std::optional<Record> read_texts(std::string_view text,
                                 std::initializer_list<std::string_view> names,
                                 std::initializer_list<std::string Record::*> fields) {
  auto value = json::parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  Record record;
  auto field = fields.begin();
  for (const auto name : names) {
    auto got = detail::text_member(*value, name);
    if (!got) return std::nullopt;
    record.** field++ = std::move(*got);
  }
  return record;
}

// Values are escaped but names are written as they are, so a name must need no escaping.
void append_texts(std::string& out,
                  std::initializer_list<std::pair<std::string_view, const std::string*>> fields) {
  out += '{';
  bool first = true;
  for (const auto& [name, value] : fields) {
    detail::key(out, name, first);
    first = false;
    json::append_string(out, *value);
  }
  out += '}';
}

}  // namespace

Code new_code() {
  Code code;
  keys::fill_random(code.bytes());
  return code;
}

// Takes the 16 bytes as one big-endian number and writes it from the top in groups of 5, 5, 5, 5
// and 6 symbols.
std::string format_code(const Code& code) {
  unsigned __int128 number = 0;
  for (const auto b : code.bytes()) number = number << 8 | b;
  std::string out;
  out.reserve(30);
  for (std::size_t i = 0; i < SYMBOLS; ++i) {
    if (i == 5 || i == 10 || i == 15 || i == 20) out += '-';
    // The shift runs from 125 for the first symbol, which leaves the top 3 bits, down to 0 for the
    // last.
    const unsigned shift = static_cast<unsigned>((SYMBOLS - 1 - i) * 5);
    out += ALPHABET[static_cast<std::size_t>((number >> shift) & 0x1f)];
  }
  keys::wipe(&number, sizeof number);
  return out;
}

// Spaces, tabs and dashes are skipped wherever they stand, so the grouping is free, but exactly 26
// symbols must remain.
std::optional<Code> parse_code(std::string_view text) {
  unsigned __int128 number = 0;
  std::size_t count = 0;
  bool ok = true;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '-') continue;
    const int value = symbol(c);
    // Besides unknown characters and a 27th symbol, this refuses a first symbol above 7. An 8
    // there would have its one set bit shifted out of the 128, and the text would read as the same
    // code as one starting with 0.
    if (value < 0 || count == SYMBOLS || (count == 0 && value > 7)) {
      ok = false;
      // Leaves the loop instead of returning, so that the number is wiped for bad input too.
      break;
    }
    number = number << 5 | static_cast<unsigned>(value);
    ++count;
  }
  std::optional<Code> code;
  if (ok && count == SYMBOLS) {
    code.emplace();
    // The lowest byte goes last, which undoes the big-endian order used by format_code.
    for (std::size_t i = 0; i < 16; ++i)
      code->bytes()[15 - i] = static_cast<std::uint8_t>(number >> (8 * i));
  }
  keys::wipe(&number, sizeof number);
  return code;
}

// Hashes the household, its key and each member's device and key, and turns the start of the
// digest into six words. Members are sorted by device and then by key bytes, so the order they are
// passed in doesn't change the phrase.
std::string safety_phrase(std::string_view household, const HouseholdKey& key,
                          const std::vector<Member>& members) {
  std::vector<const Member*> sorted;
  for (const auto& m : members) sorted.push_back(&m);
  std::sort(sorted.begin(), sorted.end(), [](const Member* a, const Member* b) {
    if (a->device != b->device) return a->device < b->device;
    return std::lexicographical_compare(a->key.bytes().begin(), a->key.bytes().end(),
                                        b->key.bytes().begin(), b->key.bytes().end());
  });
  detail::sodium_ready();
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, u8(labels::kSafetyLabel), labels::kSafetyLabel.size());
  const unsigned char bar = '|';
  crypto_hash_sha256_update(&state, &bar, 1);
  crypto_hash_sha256_update(&state, u8(household), household.size());
  crypto_hash_sha256_update(&state, key.bytes().data(), key.bytes().size());
  for (const Member* m : sorted) {
    crypto_hash_sha256_update(&state, u8(m->device), m->device.size());
    crypto_hash_sha256_update(&state, m->key.bytes().data(), m->key.bytes().size());
  }
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  keys::wipe(&state, sizeof state);
  std::string phrase;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i != 0) phrase += ' ';
    // One digest byte picks one word, so the list needs an entry for every value from 0 to 255.
    // The same word can come up twice.
    phrase += labels::kSafetyWords[digest[i]];
  }
  return phrase;
}

Invite::Invite(std::string household_id, std::string key_hex, std::string device_id,
               std::string device_key_hex, std::string made_day)
    : household(std::move(household_id)),
      key(std::move(key_hex)),
      device(std::move(device_id)),
      device_key(std::move(device_key_hex)),
      made(std::move(made_day)) {}

// Runs for each Invite that goes away, including a half-filled one when read_texts gives up early.
Invite::~Invite() {
  keys::wipe(key);
}

std::string invite_text(const Invite& invite) {
  std::string out;
  append_texts(out, {{"household", &invite.household},
                     {"key", &invite.key},
                     {"device", &invite.device},
                     {"device_key", &invite.device_key},
                     {"made", &invite.made}});
  return out;
}

std::optional<Invite> parse_invite(std::string_view text) {
  // The names and member pointers must line up one to one; a new field has to go into both lists
  // here and into invite_text.
  return read_texts<Invite>(
      text, {"household", "key", "device", "device_key", "made"},
      {&Invite::household, &Invite::key, &Invite::device, &Invite::device_key, &Invite::made});
}

std::string join_text(const Join& join) {
  std::string out;
  append_texts(
      out,
      {{"household", &join.household}, {"device", &join.device}, {"device_key", &join.device_key}});
  return out;
}

std::optional<Join> parse_join(std::string_view text) {
  return read_texts<Join>(text, {"household", "device", "device_key"},
                          {&Join::household, &Join::device, &Join::device_key});
}

// The result is 44 bytes longer than the plaintext: 4 of magic, 24 of nonce and 16 of tag.
std::string encrypt(std::string_view magic, std::span<const std::uint8_t, 32> key,
                    std::string_view associated, std::string_view plaintext) {
  detail::sodium_ready();
  std::string out(HEAD + NONCE + plaintext.size() + TAG, '\0');
  // At most 4 bytes of magic are copied; a shorter one leaves zero bytes in the rest of the head.
  std::copy(magic.begin(),
            magic.begin() + static_cast<std::ptrdiff_t>(std::min(magic.size(), HEAD)), out.begin());
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  // Each call draws a new nonce, because repeating one under the same key would break the cipher;
  // at 24 bytes a chance repeat is negligible.
  randombytes_buf(bytes + HEAD, NONCE);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(
          bytes + HEAD + NONCE, &written, u8(plaintext), plaintext.size(), u8(associated),
          associated.size(), nullptr, bytes + HEAD, key.data()) != 0)
    detail::fatal("in-memory encryption");
  return out;
}

std::optional<std::string> open_encrypted(std::string_view sealed, std::string_view magic,
                                          std::span<const std::uint8_t, 32> key,
                                          std::string_view associated) {
  // The size is checked first, so the cuts below stay within the file.
  if (sealed.size() < kMinInvite || sealed.substr(0, HEAD) != magic) return std::nullopt;
  return decrypt(sealed.substr(HEAD + NONCE), sealed.substr(HEAD, NONCE), key, associated);
}

std::string seal_invite(const Invite& invite, const Code& code) {
  std::string plain = invite_text(invite);
  const auto key = invite_key(code);
  std::string file = encrypt(labels::kInviteMagic, key.bytes(), labels::kInviteDataLabel, plain);
  // The plaintext holds the key in hex, so it is wiped as soon as it has been encrypted.
  keys::wipe(plain);
  return file;
}

// A wrong code derives another key and fails to authenticate, which gives the same nullopt as a
// damaged file.
std::optional<Invite> open_invite(std::string_view bytes, const Code& code) {
  const auto key = invite_key(code);
  auto plain = open_encrypted(bytes, labels::kInviteMagic, key.bytes(), labels::kInviteDataLabel);
  if (!plain) return std::nullopt;
  auto invite = parse_invite(*plain);
  keys::wipe(*plain);
  return invite;
}

// The signature covers the whole encrypted file, magic and nonce included, and is appended as the
// last 64 bytes.
std::string seal_join(const Join& join, const HouseholdKey& key, const SigningKey& signer) {
  std::string file = encrypt(labels::kJoinMagic, key.bytes(), join.household, join_text(join));
  const auto signature = signer.sign(file);
  file.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  return file;
}

std::optional<OpenedJoin> open_join(std::string_view bytes, std::string_view household,
                                    const HouseholdKey& key) {
  if (bytes.size() < kMinJoin || bytes.substr(0, HEAD) != labels::kJoinMagic) return std::nullopt;
  const std::string_view signed_part = bytes.substr(0, bytes.size() - SIG);
  // Decryption has to come before the signature check, because the key that checks it is part of
  // the plaintext.
  auto plain =
      decrypt(signed_part.substr(HEAD + NONCE), bytes.substr(HEAD, NONCE), key.bytes(), household);
  if (!plain) return std::nullopt;
  auto join = parse_join(*plain);
  if (!join) return std::nullopt;
  auto signer = verifying_key(join->device_key);
  if (!signer) return std::nullopt;
  // Shows that the sender holds the private half of the device key it named.
  if (!signer->verify(signed_part,
                      std::span<const std::uint8_t>(u8(bytes) + signed_part.size(), SIG)))
    return std::nullopt;
  // The associated data already ties the file to this household; the one named inside the JSON
  // must agree as well.
  if (join->household != household) return std::nullopt;
  return OpenedJoin{std::move(*join), *signer};
}

}  // namespace fin_sync::pair
