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

// Runs key, signature and file in that order and returns the first error, so a row expecting a
// file error also shows that its key and signature were readable.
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
  // The leading line break matters: "untrusted comment: " on the first line also contains "trusted
  // comment: ". Adding 1 steps past the break, so it stays in place.
  const auto at = sig.find("\ntrusted comment: ") + 1;
  const auto end = sig.find('\n', at);
  return sig.replace(at, end - at, "trusted comment: " + comment);
}

class MinisignTest : public ::testing::Test {
 protected:
  MinisignTest() {
    // Both files are 3,000,003 bytes long and differ only in the last byte, so a verifier that
    // stopped early or compared sizes would not tell them apart.
    write_file(package_, std::string(3'000'000, 'm') + "end");
    write_file(tampered_, std::string(3'000'000, 'm') + "enD");
  }
  // Declared before the two paths, which are built from it; members are initialised in this order.
  TempFolder folder_;
  std::filesystem::path package_ = folder_ / "marlow.deb";
  std::filesystem::path tampered_ = folder_ / "tampered.deb";
  MinisignSigner signer_;
  // A second key pair, used for a key that is well formed but did not make the signature.
  MinisignSigner other_;
};

TEST_F(MinisignTest, VerifiesBothFormsAndRefusesEachKindOfMismatch) {
  const std::string prehashed = signer_.sign(package_);
  const std::string legacy = signer_.sign(package_, true);
  // Confirms that the tool produced the two different forms; otherwise the prehashed and legacy
  // rows could test the same one twice.
  ASSERT_EQ(read_signature(prehashed)->prehashed, true);
  ASSERT_EQ(read_signature(legacy)->prehashed, false);
  const std::string key = signer_.update_key();

  // The edited comment leaves the package and its own signature untouched, so that row passes only
  // if the comment is checked separately.
  const std::tuple<const char*, std::string, std::string, std::filesystem::path, std::string>
      cases[] = {
          {"prehashed", key, prehashed, package_, "verified"},
          {"legacy", key, legacy, package_, "verified"},
          {"key file text", signer_.public_key_file(), prehashed, package_, "verified"},
          {"signature in Base64", key, to_base64(prehashed), package_, "verified"},
          {"tampered prehashed", key, prehashed, tampered_,
           "the package does not match its signature"},
          {"tampered legacy", key, legacy, tampered_, "the package does not match its signature"},
          {"another key", other_.update_key(), prehashed, package_,
           "the package was signed with another key"},
          {"edited trusted comment", key, with_comment(prehashed, "timestamp:2 file:package"),
           package_, "the signature's trusted comment does not match it"},
          {"missing file", key, prehashed, folder_ / "absent.deb",
           "the package could not be read: No such file or directory"},
      };
  for (const auto& [name, k, s, file, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(verdict(k, s, file), want);
  }
}

TEST_F(MinisignTest, ReadsKeysAndSignaturesStrictly) {
  const std::string key = signer_.update_key();
  const std::string sig = signer_.sign(package_);
  std::string short_key_line = signer_.public_key_file();
  // Stops short of the final line break. Dropping four characters, one whole Base64 group, leaves
  // the line decodable, so it is the key's length that gives it away.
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
  // Three Base64 characters hold 18 bits, the two algorithm bytes and the top two bits of the byte
  // after them. The line keeps its length, so the refusal has to come from the algorithm.
  unknown.replace(line, 3, "RUX");
  // In turn: a signature cut off before its trusted comment, a lone line of 100 Base64 characters
  // without the comment lines, and the unknown algorithm, which has its own message.
  const std::pair<std::string, std::string> bad_sigs[] = {
      {sig.substr(0, sig.find("trusted comment")), "the signature is not a minisign signature"},
      {"RWQ" + std::string(97, 'A'), "the signature is not a minisign signature"},
      {unknown, "the signature uses an algorithm Marlow doesn't know"},
  };
  for (const auto& [text, want] : bad_sigs) {
    SCOPED_TRACE(text);
    const auto got = read_signature(text);
    // Must stop the test on failure, because error() may not be read from a result that holds a
    // value.
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), want);
  }
}

}  // namespace
