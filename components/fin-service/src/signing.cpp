// signing.cpp: install keys and request signatures over libsodium's Ed25519.
#include "fin_service/signing.hpp"

#include <sodium.h>

#include <fmt/format.h>

#include "fin_core/text.hpp"
#include "sodium_init.hpp"

namespace fin_service::feedback {

namespace {

// sodium_bin2hex ends its output with a NUL, so the buffer is one longer than the digits and the
// NUL is dropped afterwards: two bytes 0x0a 0xff need 5 characters and come back as "0aff".
std::string hex(const unsigned char* bytes, std::size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

// Takes either case and answers -1 for anything else, which key_from_hex tests before it combines
// digits: 'c' and 'C' both give 12.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Copies the characters instead of taking over the buffer, because the source must still own its
// memory when wipe() zeroes it. A plain string move could leave a short text behind in the source
// object.
SecretText::SecretText(SecretText&& other) noexcept {
  text_.reserve(other.text_.capacity());
  text_.assign(other.text_);
  other.wipe();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe();
    text_.reserve(other.text_.capacity());
    text_.assign(other.text_);
    other.wipe();
  }
  return *this;
}

SecretText::~SecretText() {
  wipe();
}

void SecretText::wipe() {
  // Zeroes the whole capacity, not just the size: a text that was shortened, as in key_to_hex,
  // still has old characters past its end.
  if (text_.capacity() > 0) sodium_memzero(text_.data(), text_.capacity());
  text_.clear();
}

// The same seed gives the same key pair. libsodium fills the 64 secret bytes with the seed
// followed by the public key, so the separate pk is needed just for the call.
InstallKey InstallKey::from_seed(const std::array<unsigned char, 32>& seed) {
  static_cast<void>(sodium_ready());
  InstallKey key;
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  crypto_sign_seed_keypair(pk, key.secret_.data(), seed.data());
  return key;
}

// Moving an array copies its bytes, so the source has to be zeroed by hand or the secret would
// exist twice.
InstallKey::InstallKey(InstallKey&& other) noexcept : secret_(other.secret_) {
  sodium_memzero(other.secret_.data(), other.secret_.size());
}

InstallKey& InstallKey::operator=(InstallKey&& other) noexcept {
  if (this != &other) {
    secret_ = other.secret_;
    sodium_memzero(other.secret_.data(), other.secret_.size());
  }
  return *this;
}

InstallKey::~InstallKey() {
  sodium_memzero(secret_.data(), secret_.size());
}

std::string InstallKey::install_id() const {
  // The second half of the secret is the public key, so the id is that public key in 64 hex digits
  // and gives away nothing of the seed in the first half.
  return hex(secret_.data() + 32, 32);
}

tl::expected<InstallKey, std::string> new_key() {
  if (!sodium_ready())
    return tl::unexpected(
        std::string("Couldn't make this computer's key: the system's random source failed."));
  std::array<unsigned char, 32> seed{};
  randombytes_buf(seed.data(), seed.size());
  InstallKey key = InstallKey::from_seed(seed);
  // from_seed has copied the seed into the key, so this stack copy is wiped as soon as it has
  // served.
  sodium_memzero(seed.data(), seed.size());
  return key;
}

// Writes just the 32 seed bytes, from which key_from_hex can rebuild the whole key. The 65th
// character is room for the NUL that sodium_bin2hex adds, removed again before returning.
SecretText key_to_hex(const InstallKey& key) {
  SecretText out(65);
  out.text().resize(65);
  sodium_bin2hex(out.text().data(), 65, key.secret_.data(), 32);
  out.text().pop_back();
  return out;
}

std::optional<InstallKey> key_from_hex(std::string_view text) {
  const std::string_view t = fin_core::text::trim_view(text);
  if (t.size() != 64) return std::nullopt;
  std::array<unsigned char, 32> seed{};
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = hex_digit(t[2 * i]);
    const int lo = hex_digit(t[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      // Digits decoded before the bad one are already part of a real seed, so this early return
      // wipes them too.
      sodium_memzero(seed.data(), seed.size());
      return std::nullopt;
    }
    // The first digit is the high half: "af" becomes 10 << 4 | 15, which is 175.
    seed[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  InstallKey key = InstallKey::from_seed(seed);
  sodium_memzero(seed.data(), seed.size());
  return key;
}

std::string signature_of(const InstallKey& key, std::string_view bytes) {
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), key.secret_.data());
  return hex(sig, sizeof sig);
}

// The signed text is label, install id, timestamp and body joined by dots. signed_headers must be
// given the same timestamp, or the header will not match what was signed.
Signed sign(const InstallKey& key, std::int64_t timestamp, std::string_view body) {
  Signed s{key.install_id(), {}};
  s.signature =
      signature_of(key, fmt::format("{}.{}.{}.{}", signing_label, s.install_id, timestamp, body));
  return s;
}

std::vector<fin_core::ports::HttpHeader> signed_headers(const Signed& s, std::int64_t timestamp) {
  return {{"content-type", "application/json"},
          {"x-bw-app", "marlow"},
          {"x-bw-install", s.install_id},
          {"x-bw-timestamp", std::to_string(timestamp)},
          {"x-bw-signature", s.signature}};
}

}  // namespace fin_service::feedback
