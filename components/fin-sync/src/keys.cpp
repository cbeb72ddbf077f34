// keys.cpp: key material over libsodium.
#include "fin_sync/keys.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "sodium.hpp"

namespace fin_sync {

namespace detail {

// Wraps libsodium for random bytes, household keys, Ed25519 signing and verifying, and the hex
// form keys are stored in. The library is initialised once, on the first call that needs it, and a
// failure there ends the process, since no key could be made without randomness. Text or bytes
// from outside that do not form a key give an empty result, while a failing library operation goes
// to fatal.
void sodium_ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) fatal("system randomness");
  });
}

// Aborts without unwinding, so callers may treat what follows as unreachable.
void fatal(std::string_view what) {
  std::fprintf(stderr, "fin_sync: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace detail

namespace keys {

void wipe(void* data, std::size_t size) {
  // sodium_memzero is not optimised away as a plain memset before release may be. The size test
  // keeps the null pointer of an empty buffer out of the call.
  if (size != 0) sodium_memzero(data, size);
}

void wipe(std::string& text) {
  // The bytes are zeroed before clear, which only resets the length and would leave them in
  // memory.
  wipe(text.data(), text.size());
  text.clear();
}

void fill_random(std::span<std::uint8_t> out) {
  detail::sodium_ready();
  randombytes_buf(out.data(), out.size());
}

std::vector<std::uint8_t> random_bytes(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  fill_random(out);
  return out;
}

HouseholdKey HouseholdKey::random() {
  HouseholdKey key;
  fill_random(key.key_.bytes());
  return key;
}

std::optional<HouseholdKey> HouseholdKey::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != SIZE) return std::nullopt;
  HouseholdKey key;
  std::copy(bytes.begin(), bytes.end(), key.key_.bytes().begin());
  return key;
}

std::optional<HouseholdKey> HouseholdKey::from_hex(std::string_view text) {
  HouseholdKey key;
  if (!unhex_into(text, key.key_.bytes())) return std::nullopt;
  return key;
}

std::optional<VerifyingKey> VerifyingKey::from_bytes(std::span<const std::uint8_t> bytes) {
  detail::sodium_ready();
  // The length is tested first because the point check reads a fixed number of bytes. It refuses
  // encodings that are not canonical points of the main subgroup, so a key can be of the right
  // length and still be turned down.
  if (bytes.size() != SIZE || crypto_core_ed25519_is_valid_point(bytes.data()) != 1)
    return std::nullopt;
  VerifyingKey key;
  std::copy(bytes.begin(), bytes.end(), key.key_.begin());
  return key;
}

bool VerifyingKey::verify(std::string_view message, std::span<const std::uint8_t> signature) const {
  // libsodium reads a full signature without being told its length, so a shorter one must be
  // stopped here.
  if (signature.size() != crypto_sign_BYTES) return false;
  detail::sodium_ready();
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key_.data()) == 0;
}

// The seed is the only input; the expanded secret key and the public key are both derived from it,
// so the same seed gives the same pair each time. That is why storing the seed's hex is enough for
// from_hex to restore the signer.
SigningKey SigningKey::from_seed(std::span<const std::uint8_t, kSeedSize> seed) {
  detail::sodium_ready();
  Secret<kSeedSize> s;
  std::copy(seed.begin(), seed.end(), s.bytes().begin());
  Secret<crypto_sign_SECRETKEYBYTES> expanded;
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  if (crypto_sign_seed_keypair(pk.data(), expanded.bytes().data(), s.bytes().data()) != 0)
    detail::fatal("signature operation failed");
  const auto vk = VerifyingKey::from_bytes(pk);
  if (!vk) detail::fatal("signature operation failed");
  return SigningKey(s, expanded, *vk);
}

SigningKey SigningKey::generate() {
  Secret<kSeedSize> seed;
  fill_random(seed.bytes());
  return from_seed(seed.bytes());
}

std::optional<SigningKey> SigningKey::from_hex(std::string_view text) {
  Secret<kSeedSize> seed;
  if (!unhex_into(text, seed.bytes())) return std::nullopt;
  return from_seed(seed.bytes());
}

std::array<std::uint8_t, SigningKey::kSignatureSize> SigningKey::sign(
    std::string_view message) const {
  std::array<std::uint8_t, kSignatureSize> sig{};
  if (crypto_sign_detached(sig.data(), nullptr,
                           reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                           expanded_.bytes().data()) != 0)
    detail::fatal("signature operation failed");
  return sig;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const auto b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 0x0f];
  }
  return out;
}

namespace {

int digit(char c) {
  // Both cases are accepted although hex writes lowercase, so two different texts can name the
  // same key.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text must have an even length and `out` room for half of it; both callers check this first.
// For "3f", hi is 3 and lo is 15, giving 3 << 4 | 15 = 63.
bool read_hex(std::string_view text, std::uint8_t* out) {
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]);
    const int lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i / 2] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out(text.size() / 2);
  if (!read_hex(text, out.data())) return std::nullopt;
  return out;
}

bool unhex_into(std::string_view text, std::span<std::uint8_t> out) {
  // The length must match exactly: a 32-byte target takes 64 digits. On failure the target is
  // zeroed, so digits decoded before a bad one do not stay behind.
  if (text.size() != out.size() * 2 || !read_hex(text, out.data())) {
    wipe(out.data(), out.size());
    return false;
  }
  return true;
}

std::optional<VerifyingKey> verifying_key(std::string_view text) {
  std::array<std::uint8_t, VerifyingKey::SIZE> bytes{};
  if (!unhex_into(text, bytes)) return std::nullopt;
  return VerifyingKey::from_bytes(bytes);
}

}  // namespace keys
}  // namespace fin_sync
