// fin_service/signing.hpp: the install key (one Ed25519 key per installation) and the
// signature of requests to the maker's services. The install id is the public key in hex.
//
// The seed is secret: it lives in the secret store and in `InstallKey`, which wipes it when it
// goes; nothing here logs it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/ports/http.hpp"

namespace fin_service::feedback {

// Opens every signed text, tying a signature to this program's requests; the service that
// checks signatures uses the same label.
inline constexpr std::string_view signing_label = "marlowreq";

// Text holding a secret, wiped when it goes. Never copied.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::size_t capacity) { text_.reserve(capacity); }
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText();

  std::string_view view() const { return text_; }
  std::string& text() { return text_; }

 private:
  void wipe();
  std::string text_;
};

struct Signed {
  std::string install_id;  // 64 hex digits
  std::string signature;   // 128 hex digits
  friend bool operator==(const Signed&, const Signed&) = default;
};

class InstallKey {
 public:
  // The key of a 32-byte seed.
  static InstallKey from_seed(const std::array<unsigned char, 32>& seed);
  InstallKey(InstallKey&& other) noexcept;
  InstallKey& operator=(InstallKey&& other) noexcept;
  InstallKey(const InstallKey&) = delete;
  InstallKey& operator=(const InstallKey&) = delete;
  ~InstallKey();

  // The public key as 64 lower-case hex digits.
  std::string install_id() const;

 private:
  InstallKey() = default;
  friend SecretText key_to_hex(const InstallKey& key);
  friend std::string signature_of(const InstallKey& key, std::string_view bytes);
  std::array<unsigned char, 64> secret_{};  // seed, then public key
};

// A new key from the operating system's random source; the error is the sentence to show.
[[nodiscard]] tl::expected<InstallKey, std::string> new_key();

// The seed as 64 lower-case hex digits, as the secret store keeps it.
SecretText key_to_hex(const InstallKey& key);

// The key whose seed the trimmed text holds as exactly 64 hex digits (either case); else none.
std::optional<InstallKey> key_from_hex(std::string_view text);

// The Ed25519 signature of `bytes` as 128 hex digits (deterministic, as RFC 8032 defines it).
std::string signature_of(const InstallKey& key, std::string_view bytes);

// Ed25519 over "{label}.{install id}.{timestamp}.{body}", the body byte for byte as sent.
Signed sign(const InstallKey& key, std::int64_t timestamp, std::string_view body);

// The headers of a signed request, in the order they are sent: content-type, x-bw-app,
// x-bw-install, x-bw-timestamp, x-bw-signature.
std::vector<fin_core::ports::HttpHeader> signed_headers(const Signed& s, std::int64_t timestamp);

}  // namespace fin_service::feedback
