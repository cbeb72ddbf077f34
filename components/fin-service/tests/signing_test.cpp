// The install key and request signing, and getting the key from its secret-store item.
#include "fin_service/signing.hpp"

#include <sodium.h>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "fin_core/testing/temp_folder.hpp"
#include "fin_log/log.hpp"
#include "fin_service/install_key.hpp"
#include "memory_slot.hpp"

namespace {

using namespace fin_service::feedback;
using fin_service::testing::MemorySlot;

// RFC 8032, section 7.1, test 1.
constexpr std::string_view rfc_seed =
    "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr std::string_view rfc_public =
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view rfc_signature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b4"
    "6bd25bf5f0595bbe24655141438e7a100b";

// Decodes the hex fields and calls libsodium directly, so a signature is checked without the code
// that made it. 64 hex digits give the 32-byte public key and 128 give the 64-byte signature.
bool verifies(const Signed& s, std::string_view text) {
  unsigned char pk[32];
  unsigned char sig[64];
  sodium_hex2bin(pk, 32, s.install_id.data(), s.install_id.size(), nullptr, nullptr, nullptr);
  sodium_hex2bin(sig, 64, s.signature.data(), s.signature.size(), nullptr, nullptr, nullptr);
  return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size(), pk) == 0;
}

// The signed text is the label, the install id, the time stamp and the body, joined by dots. One
// check rebuilds that text by hand; the next compares with a fixed signature, which also catches a
// change in signature_of that would shift both sides of the first.
TEST(Signing, TheLabelAndTheSignedTextArePinned) {
  EXPECT_EQ(signing_label, "marlowreq");
  const auto key = key_from_hex(rfc_seed);
  ASSERT_TRUE(key);
  const Signed s = sign(*key, 1'767'225'600, R"({"app":"marlow"})");
  EXPECT_EQ(s.install_id, rfc_public);
  EXPECT_EQ(s.signature, signature_of(*key, std::string("marlowreq.") + std::string(rfc_public) +
                                                ".1767225600." + R"({"app":"marlow"})"));
  EXPECT_EQ(s.signature,
            "841c6c9d6a270a5c954d73b953373e1039f0d2c488bce31109345457702a1136"
            "432cfdc210e9977922e7ad40cd9e02c46efe34da44784751e02a291924e44d0a");
}

// Covers the whole path from seed to public key to signature, with the empty message of that
// vector. Fixed values work here because Ed25519 signatures are deterministic.
TEST(Signing, MatchesTheFirstTestVectorOfRfc8032) {
  const auto key = key_from_hex(rfc_seed);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->install_id(), rfc_public);
  EXPECT_EQ(signature_of(*key, ""), rfc_signature);
  EXPECT_EQ(key_to_hex(*key).view(), rfc_seed);
}

TEST(Signing, ReadsAKeyFromExactlySixtyFourHexDigits) {
  const std::string upper = [] {
    std::string u(rfc_seed);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
  }();
  // Blank space around the digits is accepted, but 63 or 65 digits are not. The case with a space
  // inside is still 64 characters long (31 + 1 + 32), so a length check alone would let it
  // through.
  const std::pair<std::string, bool> cases[] = {
      {std::string(rfc_seed), true},
      {std::string(rfc_seed) + "\n", true},
      {"  " + std::string(rfc_seed) + "\t", true},
      {upper, true},
      {std::string(rfc_seed.substr(0, 63)), false},
      {std::string(rfc_seed) + "0", false},
      {std::string(rfc_seed.substr(0, 63)) + "g", false},
      {std::string(rfc_seed.substr(0, 31)) + " " + std::string(rfc_seed.substr(32)), false},
      {"", false},
  };
  for (const auto& [text, ok] : cases) {
    SCOPED_TRACE(text);
    const auto key = key_from_hex(text);
    ASSERT_EQ(key.has_value(), ok);
    if (key) {
      EXPECT_EQ(key_to_hex(*key).view(), rfc_seed);  // always written in lower case
    }
  }
}

// The raw string holds a backslash and an n, not a line break, and the signature has to cover
// those characters as they stand. Dots in the body cause no confusion: the label, the hex id and
// the number contain none, so the first three dots are always the separators.
TEST(Signing, SignsTheBodyByteForByteWithTheTimeStampAsSent) {
  const auto key = new_key();
  ASSERT_TRUE(key);
  const auto other = new_key();
  EXPECT_NE(key->install_id(), other->install_id());
  const std::pair<std::int64_t, std::string> cases[] = {
      {1'767'225'600, R"({"message":"Dots... and\nline breaks.\r\n"})"},
      {-5, "{}"},
      {0, ""},
  };
  for (const auto& [stamp, body] : cases) {
    SCOPED_TRACE(body);
    const Signed s = sign(*key, stamp, body);
    // Signing the same input twice gives the same result, since no random value enters the
    // signature.
    EXPECT_EQ(s, sign(*key, stamp, body));
    EXPECT_TRUE(
        verifies(s, "marlowreq." + s.install_id + "." + std::to_string(stamp) + "." + body));
    // Compares the full list, so the order, the lower-case names and the number of headers are all
    // fixed. The time stamp in the header must be the same text that was signed, or the signature
    // would not verify.
    const auto headers = signed_headers(s, stamp);
    std::vector<std::string> lines;
    for (const auto& h : headers) lines.push_back(h.name + ": " + h.value);
    EXPECT_EQ(lines, (std::vector<std::string>{"content-type: application/json", "x-bw-app: marlow",
                                               "x-bw-install: " + s.install_id,
                                               "x-bw-timestamp: " + std::to_string(stamp),
                                               "x-bw-signature: " + s.signature}));
  }
  // Index 3 is the time stamp header; a negative stamp keeps its sign.
  EXPECT_EQ(signed_headers(sign(*key, -5, "{}"), -5)[3].value, "-5");
}

// A stored key that can be read is used without writing to the slot. Text that is no key is
// replaced by a new one, while a failed read is an error and makes no key.
TEST(InstallKey, UsesTheStoredKeyOrStoresANewOne) {
  MemorySlot slot;
  slot.text = std::string(rfc_seed) + "\n";
  EXPECT_EQ(install_key(slot)->install_id(), rfc_public);
  EXPECT_TRUE(slot.written.empty());

  for (const std::string& bad : {std::string(rfc_seed.substr(0, 63)), std::string("not a key")}) {
    SCOPED_TRACE(bad);
    slot.text = bad;
    slot.written.clear();
    const auto key = install_key(slot);
    ASSERT_TRUE(key);
    ASSERT_EQ(slot.written.size(), 1u);
    // Reading the slot's text back must give the returned key; otherwise the next start would have
    // a different install id.
    EXPECT_EQ(key_from_hex(*slot.text)->install_id(), key->install_id());
  }

  // The slot still holds the good key written in the last round, so the refusal comes from the
  // read error alone.
  slot.read_error = "the keyring is locked";
  const auto refused = install_key(slot);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Couldn't read this computer's key from the keychain: the keyring is locked");
}

// A failed write costs only persistence: the caller still gets a working key. The slot records
// each attempted write, so its two entries are the seeds to look for in the log.
TEST(InstallKey, AnUnsavedKeyIsUsedAndItsSeedNeverLogged) {
  fin_core::testing::TempFolder logs;
  ASSERT_TRUE(fin_log::init(logs.path(), false));
  MemorySlot slot;
  slot.write_error = "no secret service";
  const auto first = install_key(slot);
  const auto second = install_key(slot);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->install_id(), second->install_id());  // nothing kept: each call makes a key
  ASSERT_EQ(slot.written.size(), 2u);
  const std::string log = fin_log::tail(100);
  // The log's own sanitiser words the store's message as it sees fit; the line is there.
  EXPECT_NE(
      log.find(
          "WARN  marlow_desktop_lib::feedback could not save the feedback key to the keychain: "),
      std::string::npos);
  // The seed is the private half of the key, so its hex text must not appear even in the warning
  // about the failed save.
  for (const auto& seed : slot.written) EXPECT_EQ(log.find(seed), std::string::npos);
}

// All threads start with an empty slot. If reading and storing were not one step under a lock, two
// threads could both find it empty and make different keys. Errors go into the same set as ids, so
// one failed call beside a successful one would also make its size 2.
TEST(InstallKey, ConcurrentFirstUsesMakeOneKey) {
  MemorySlot slot;
  std::mutex m;
  std::set<std::string> ids;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      const auto key = install_key(slot);
      // The lock is taken after install_key returns and guards only the set, so the calls
      // themselves are free to overlap.
      const std::lock_guard lock(m);
      ids.insert(key ? key->install_id() : key.error());
    });
  // Once all threads are joined, ids and slot.written can be read without the lock.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(slot.written.size(), 1u);
}

}  // namespace
