// fin_sync/keys.hpp: the key material of household sync: the household key, each device's
// Ed25519 key pair, hex text and the operating system's random source.
//
// Secret bytes live only in these types, which overwrite them with zeros when they go away, and
// which have no way to be printed: a key never reaches a log line or an error text.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fin_sync::keys {

// Overwrites `size` bytes at `data` with zeros in a way the compiler keeps.
void wipe(void* data, std::size_t size);
void wipe(std::string& text);

// N secret bytes, zeroed on destruction.
template <std::size_t N>
class Secret {
 public:
  Secret() = default;
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  ~Secret() { wipe(bytes_.data(), N); }

  std::span<std::uint8_t, N> bytes() { return bytes_; }
  std::span<const std::uint8_t, N> bytes() const { return bytes_; }
  bool operator==(const Secret&) const = default;

 private:
  std::array<std::uint8_t, N> bytes_{};
};

// The household's XChaCha20-Poly1305 key.
class HouseholdKey {
 public:
  static constexpr std::size_t SIZE = 32;
  // A new key from the operating system's random source.
  [[nodiscard]] static HouseholdKey random();
  // A key from exactly 32 bytes, or none.
  [[nodiscard]] static std::optional<HouseholdKey> from_bytes(std::span<const std::uint8_t> bytes);
  // A key from 64 hex digits (either case), or none.
  [[nodiscard]] static std::optional<HouseholdKey> from_hex(std::string_view text);

  std::span<const std::uint8_t, SIZE> bytes() const { return key_.bytes(); }
  bool operator==(const HouseholdKey&) const = default;

 private:
  HouseholdKey() = default;
  Secret<SIZE> key_;
};

// An Ed25519 public key that reads as a point of the curve's prime-order group.
class VerifyingKey {
 public:
  static constexpr std::size_t SIZE = 32;
  // None when the bytes are not 32 or not a valid point (small-order points included).
  [[nodiscard]] static std::optional<VerifyingKey> from_bytes(std::span<const std::uint8_t> bytes);

  std::span<const std::uint8_t, SIZE> bytes() const { return key_; }
  // Ed25519 verification of a detached 64-byte signature over `message`.
  bool verify(std::string_view message, std::span<const std::uint8_t> signature) const;
  bool operator==(const VerifyingKey&) const = default;

 private:
  VerifyingKey() = default;
  std::array<std::uint8_t, SIZE> key_{};
};

// An Ed25519 signing key, kept as its 32-byte seed and the expanded key made from it.
class SigningKey {
 public:
  static constexpr std::size_t kSeedSize = 32;
  static constexpr std::size_t kSignatureSize = 64;
  // A new seed from the operating system's random source.
  [[nodiscard]] static SigningKey generate();
  [[nodiscard]] static SigningKey from_seed(std::span<const std::uint8_t, kSeedSize> seed);
  // From 64 hex digits of the seed (either case), or none.
  [[nodiscard]] static std::optional<SigningKey> from_hex(std::string_view text);

  std::span<const std::uint8_t, kSeedSize> seed() const { return seed_.bytes(); }
  const VerifyingKey& verifying_key() const { return public_; }
  std::array<std::uint8_t, kSignatureSize> sign(std::string_view message) const;
  bool operator==(const SigningKey& o) const { return seed_ == o.seed_; }

 private:
  SigningKey(const Secret<kSeedSize>& seed, const Secret<64>& expanded, const VerifyingKey& pk)
      : seed_(seed), expanded_(expanded), public_(pk) {}
  Secret<kSeedSize> seed_;
  Secret<64> expanded_;
  VerifyingKey public_;
};

// `count` bytes from the operating system's random source.
std::vector<std::uint8_t> random_bytes(std::size_t count);
// Fills `out` from the random source.
void fill_random(std::span<std::uint8_t> out);

// Two lower-case hex digits per byte; empty input gives empty text.
std::string hex(std::span<const std::uint8_t> bytes);
// Reads hex digits of either case; none for an odd length or a character that is not a hex digit.
std::optional<std::vector<std::uint8_t>> unhex(std::string_view text);
// Reads exactly out.size() bytes of hex into `out`; false (and `out` zeroed) otherwise.
[[nodiscard]] bool unhex_into(std::string_view text, std::span<std::uint8_t> out);
// The public key written as hex, when it has an even length, gives 32 bytes and is a point.
std::optional<VerifyingKey> verifying_key(std::string_view text);

}  // namespace fin_sync::keys
