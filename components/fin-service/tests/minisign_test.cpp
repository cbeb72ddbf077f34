// The minisign verifier against keys and signatures made by the minisign tool.
#include "fin_service/minisign.hpp"

#include <gtest/gtest.h>

#include "minisign_signer.hpp"

namespace {

using namespace fin_service::minisign;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;
using fin_service::testing::MinisignSigner;
using fin_service::testing::to_base64;

std::string verdict(const std::string& key_text, const std::string& sig_text,
                    const std::filesystem::path& file) {
  const auto key = read_public_key(key_text);
  if (!key) return key.error();
  const auto sig = read_signature(sig_text);
  if (!sig) return sig.error();
  const auto ok = verify_file(*key, *sig, file);
  return ok ? "verified" : ok.error();
}

// Replaces the trusted comment line of a signature file.
std::string with_comment(std::string sig, const std::string& comment) {
  const auto at = sig.find("\ntrusted comment: ") + 1;
  const auto end = sig.find('\n', at);
  return sig.replace(at, end - at, "trusted comment: " + comment);
}

class MinisignTest : public ::testing::Test {
 protected:
  MinisignTest() {
    write_file(package, std::string(3'000'000, 'm') + "end");
    write_file(tampered, std::string(3'000'000, 'm') + "enD");
  }
  TempFolder folder;
  std::filesystem::path package = folder / "marlow.deb";
  std::filesystem::path tampered = folder / "tampered.deb";
  MinisignSigner signer;
  MinisignSigner other;
};

TEST_F(MinisignTest, VerifiesBothFormsAndRefusesEachKindOfMismatch) {
  const std::string prehashed = signer.sign(package);
  const std::string legacy = signer.sign(package, true);
  ASSERT_EQ(read_signature(prehashed)->prehashed, true);
  ASSERT_EQ(read_signature(legacy)->prehashed, false);
  const std::string key = signer.update_key();

  const std::tuple<const char*, std::string, std::string, std::filesystem::path, std::string>
      cases[] = {
          {"prehashed", key, prehashed, package, "verified"},
          {"legacy", key, legacy, package, "verified"},
          {"key file text", signer.public_key_file(), prehashed, package, "verified"},
          {"signature in Base64", key, to_base64(prehashed), package, "verified"},
          {"tampered prehashed", key, prehashed, tampered,
           "the package does not match its signature"},
          {"tampered legacy", key, legacy, tampered, "the package does not match its signature"},
          {"another key", other.update_key(), prehashed, package,
           "the package was signed with another key"},
          {"edited trusted comment", key, with_comment(prehashed, "timestamp:2 file:package"),
           package, "the signature's trusted comment does not match it"},
          {"missing file", key, prehashed, folder / "absent.deb",
           "the package could not be read: No such file or directory"},
      };
  for (const auto& [name, k, s, file, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(verdict(k, s, file), want);
  }
}

TEST_F(MinisignTest, ReadsKeysAndSignaturesStrictly) {
  const std::string key = signer.update_key();
  const std::string sig = signer.sign(package);
  std::string short_key_line = signer.public_key_file();
  short_key_line.erase(short_key_line.size() - 5, 4);  // four characters of the key line
  const std::pair<std::string, std::string> bad_keys[] = {
      {key + "=", "the update key is not a minisign public key"},
      {to_base64(short_key_line), "the update key is not a minisign public key"},
      {"not base64 at all", "the update key is not a minisign public key"},
      {to_base64("untrusted comment: x\n"), "the update key is not a minisign public key"},
  };
  for (const auto& [text, want] : bad_keys) {
    SCOPED_TRACE(text);
    const auto got = read_public_key(text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), want);
  }
  // The signature line with its algorithm changed from "ED" to "EE".
  std::string unknown = sig;
  const auto line = unknown.find('\n') + 1;
  unknown.replace(line, 3, "RUX");
  const std::pair<std::string, std::string> bad_sigs[] = {
      {sig.substr(0, sig.find("trusted comment")), "the signature is not a minisign signature"},
      {"RWQ" + std::string(97, 'A'), "the signature is not a minisign signature"},
      {unknown, "the signature uses an algorithm Marlow doesn't know"},
  };
  for (const auto& [text, want] : bad_sigs) {
    SCOPED_TRACE(text);
    const auto got = read_signature(text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), want);
  }
}

}  // namespace
