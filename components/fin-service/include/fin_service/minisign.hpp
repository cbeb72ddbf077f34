// fin_service/minisign.hpp: checking a file against a detached minisign signature.
//
// A key or signature is taken as the minisign file's text or as the Base64 of that text (the
// form an update feed and the build's update key carry). Base64 is read strictly: the
// standard alphabet with its padding.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_service::minisign {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the file's BLAKE2b-512 was signed; "Ed": the file itself
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;                       // without its "trusted comment: " label
  std::array<unsigned char, 64> global_signature{};  // over signature + trusted comment
};

[[nodiscard]] tl::expected<PublicKey, std::string> read_public_key(std::string_view text);
[[nodiscard]] tl::expected<Signature, std::string> read_signature(std::string_view text);

// Checks that the signature is this key's, that it covers the file's bytes, and that its
// trusted comment is covered too. The error says which failed.
[[nodiscard]] tl::expected<void, std::string> verify_file(const PublicKey& key,
                                                          const Signature& signature,
                                                          const std::filesystem::path& file);

}  // namespace fin_service::minisign
