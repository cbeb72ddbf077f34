// Golden values: every copy of the program must agree on these bytes, or households break.
#include "fin_sync/labels.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <set>

#include "fin_sync/pair.hpp"
#include "fin_sync/seal.hpp"
#include "fixtures.hpp"

namespace {

namespace labels = fin_sync::labels;
namespace pair = fin_sync::pair;
using fin_sync::testing::household_key;
using fin_sync::testing::signer;

// Turns hex into a raw byte string, the form the open functions take. The hex must be valid, as
// the result is dereferenced unchecked.
std::string bytes_of(std::string_view hex) {
  const auto raw = *fin_sync::keys::unhex(hex);
  return {raw.begin(), raw.end()};
}

// The expected values are spelled out here instead of being taken from the constants, so an edit
// to a label fails in this test before it reaches files that other computers must read.
TEST(Golden, LabelsAndMagics) {
  EXPECT_EQ(labels::kChangeMagic, "MCH2");
  EXPECT_EQ(labels::kChangeMagicV1, "MCH1");
  EXPECT_EQ(labels::kInviteMagic, "MCI1");
  EXPECT_EQ(labels::kJoinMagic, "MCJ1");
  EXPECT_EQ(labels::kMembersMagic, "MCM1");
  EXPECT_EQ(labels::kMembersLabel, "marlow-members-v1");
  EXPECT_EQ(labels::kChangeLabel, "marlow-change-v1");
  EXPECT_EQ(labels::kChangeLabelV2, "marlow-change-v2");
  EXPECT_EQ(labels::kInviteKeyLabel, "marlow-invite-v1");
  EXPECT_EQ(labels::kInviteDataLabel, "marlow-mci-v1");
  EXPECT_EQ(labels::kSafetyLabel, "marlow-safety-v1");
  // 16, 13 and 16 count the visible characters alone; a label that took in the terminating NUL of
  // its literal would be one longer.
  EXPECT_EQ(labels::kInviteKeyLabel.size(), 16u);
  EXPECT_EQ(labels::kInviteDataLabel.size(), 13u);
  EXPECT_EQ(labels::kSafetyLabel.size(), 16u);
  // The first form ties a file to its household, device and sequence number, the second to the
  // household text alone. The "#snapshot" suffix is simply part of the household argument and
  // passes through unchanged.
  EXPECT_EQ(fin_sync::seal::additional_data("0123456789abcdef#snapshot", "aa", 1234567),
            "marlow-change-v1|0123456789abcdef#snapshot|aa|1234567");
  EXPECT_EQ(fin_sync::seal::additional_data_v2("0123456789abcdef#snapshot"),
            "marlow-change-v2|0123456789abcdef#snapshot");
}

TEST(Golden, SafetyWords) {
  // With 256 distinct words, each value of a byte can stand for exactly one word, without gaps or
  // repeats. A duplicate would make two different values read alike.
  std::set<std::string_view> distinct;
  std::string joined;
  for (const auto word : labels::kSafetyWords) {
    SCOPED_TRACE(word);
    EXPECT_GE(word.size(), 3u);
    EXPECT_LE(word.size(), 8u);
    EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    distinct.insert(word);
    // The separator goes between words, never after the last one. The digest below depends on
    // that, and also on the order of the list: swapping two words keeps the set at 256 but changes
    // the hash.
    if (!joined.empty()) joined += '\n';
    joined += word;
  }
  EXPECT_EQ(distinct.size(), 256u);
  EXPECT_EQ(labels::kSafetyWords.front(), "acorn");
  EXPECT_EQ(labels::kSafetyWords.back(), "zipper");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(joined.data()), joined.size());
  EXPECT_EQ(fin_sync::keys::hex(digest),
            "6a60cac39bd2add14e4b080edd41a33b6e1b3e01923451a6046ce9ed665431e3");
}

TEST(Golden, SafetyPhraseOfAFixedPairing) {
  // The public keys are checked before the phrase, so a failure shows whether the signers changed
  // or the phrase calculation did.
  EXPECT_EQ(pair::hex(signer('a').verifying_key().bytes()),
            "e734ea6c2b6257de72355e472aa05a4c487e6b463c029ed306df2f01b5636b58");
  EXPECT_EQ(pair::hex(signer('b').verifying_key().bytes()),
            "7d59c5623dd40a74aa4d5a32ac645d3b3f95daeae4c22be25476dd6a486f7382");
  // Both sides of a pairing compute this phrase separately for people to compare. A change to the
  // calculation or the word list would make computers on different builds show different words for
  // the same keys.
  EXPECT_EQ(pair::safety_phrase(
                "0123456789abcdef", household_key(),
                {{"aa", signer('a').verifying_key()}, {"bb", signer('b').verifying_key()}}),
            "cedar winter carpet arrow planet lizard");
}

// Files written by an earlier build still open: the format, labels and JSON forms hold.
TEST(Golden, FilesOfAnEarlierBuildOpen) {
  // These bytes are the point of the test. Sealing them anew with the current code would only
  // prove that the code agrees with itself, so if a check fails, the format has to be restored,
  // not the bytes.
  const std::string change = bytes_of(
      "4d434831e66986f3e2a5d564f735c8945f5e93a4e12f80f3a1cbe347cce59860fd4c504c78f0d1d1e322f98fdee4"
      "ad1c81b65364b45b"
      "61758e3526a3ac11c94628edf2c58bd07c55616648d9d9cb497e95b20bff56d4c1b73c9b9c202fa85ded500f262d"
      "4e642093510f5da9"
      "03cd42d4b0ea3a7099b2d27dc18914eb041362a18669d8ec2602c8c53c147e93beb392adc8aab5dd2c8e2a7d44cb"
      "8e0aa29ba99dcb76"
      "45a4387f0d5529d5282b268aac95cce71bf7dc2db1d1d89d5fbcd486a37b1ed597a0dee966f6edf4bb9bad4243b8"
      "0a4f326e4486f0e4"
      "62e4ccc5ebc30b96591da1b1e2cb747b1309ace5e1dac09173a8ce472a0aba0fd2327ba776636c3c9bb54519fbbf"
      "5ea11f7f0384b85b"
      "1e5d477e8cb7d61c039581ba515a062e5f266fbcc6847ab52b9a7473d855c301648b1bc145eef039059d9e7c7f81"
      "7486f28565d7deb7"
      "b8196ba0a751e1d58624a330603fe2df2d5ef2efe85a6ba703f73e7159a7c89f00");
  // Household, device and sequence number are passed in from outside and agree with what the batch
  // says of itself: "0123456789abcdef", "aa" and 7.
  const auto batch = fin_sync::seal::open(change, "0123456789abcdef", "aa", 7, household_key(),
                                          signer().verifying_key());
  ASSERT_TRUE(batch);
  // Compared as text, which also fixes the order of the fields and keeps the accented letter in
  // "Café" as plain UTF-8 instead of an escape.
  EXPECT_EQ(
      fin_sync::seal::batch_text(*batch),
      R"({"schema":1,"household":"0123456789abcdef","device":"aa","seq":7,"ops":[{"schema":1,"table":"txn",)"
      R"("gid":"x:1","kind":"set","field":"payee","value":"Corner Café","at":{"ms":1000,"n":0,"dev":"aa"},)"
      R"("base":{"ms":900,"n":2,"dev":"bb"}}],"read":{"bb":3}})");

  const std::string invite = bytes_of(
      "4d434931f0b4eb67cb467ebeff1286facf4c72f07088dd452ca089ceb22ea77f1bc979e77069ad9b4633c89d45dc"
      "5596e201210d402c"
      "73424d343f1ad5f8771d549cdd83dbee50306bc8d5094d2230990ae495d6e78d1fbcc6ee07c4ba4ab6108b179222"
      "475289ddbea7334a"
      "67c33af5ffeac0416a2e82c6426ff1391d232d98355ed2f7af38823245cb54e774478a70f64cc6c7280ec8783c90"
      "5f889cca257cf1ac"
      "04371581517de85d0cb07c4c32664a7833c24dbe4420ce68aff93567e7a61aec68052636b9775c0e3beeac908c77"
      "271ea337b9e0674a"
      "613c02b759d61c9a6aaefb35d1d9679286cf6b5fa3a95ef08f0135b00f48b4993b4937884429ac8d62411a2dd07c"
      "c4");
  // The code this stored invite was sealed with. No household key is passed to open_invite,
  // because the invite is what delivers it.
  const auto code = pair::parse_code("00041-06105-0R3GG-28A1C-60T3GF");
  ASSERT_TRUE(code);
  const auto opened = pair::open_invite(invite, *code);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->household, "0123456789abcdef");
  // Opening gives the fields back as text. Decoding the keys and checking the date are left to
  // household::check_invite.
  EXPECT_EQ(opened->key, std::string(64, '1'));
  EXPECT_EQ(opened->device_key, pair::hex(signer().verifying_key().bytes()));
  EXPECT_EQ(opened->made, "2026-03-01");

  const std::string join = bytes_of(
      "4d434a31732b7c1b7043bf07981035b1073bb2f79f0eb5fab61eaf832b679ea32c0d7c53690db9f983d382fe0487"
      "a4fd3e9c4d648fc9"
      "d53b11a7d13e57e907f3c3a21d102283712d2af6ead2d77d98915b47d0a31520b85b9ac5924d38b06f6d937ac5f3"
      "5ceecde362374771"
      "bfe8773dadfdf574ea38c145ba4741d597d744d62dde4142cb83964fa2893919466e9ef33036f3f2e77d2fd8670e"
      "0e32d84e40758745"
      "a37c1df0eafd20a06e94c163695186fc1ce070f27029e123cc5d8ff2fb5e8864385bf5fb2ba7e3776b8448fa023f"
      "92b0d0ef3e27dbf4"
      "3eb8724bf4bc0024d7a1aa3746fb01c81107");
  // Unlike an invite, a join opens with the household key, which the joiner has from the invite.
  // The expected signer is not an argument: open_join hands back the signing key it found, and the
  // caller has to decide whether to accept that key for "bb".
  const auto answer = pair::open_join(join, "0123456789abcdef", household_key());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->join.device, "bb");
  EXPECT_EQ(answer->signer, signer('b').verifying_key());
}

}  // namespace
