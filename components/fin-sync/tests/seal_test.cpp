#include "fin_sync/seal.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace {

using fin_sync::seal::Batch;
using fin_sync::seal::SealError;
using fin_sync::testing::household_key;
using fin_sync::testing::sample_batch;
using fin_sync::testing::signer;
namespace seal = fin_sync::seal;

constexpr std::string_view HOUSEHOLD = "0123456789abcdef";

std::string outcome(const tl::expected<Batch, SealError>& opened) {
  return opened ? "opened" : std::string(seal::error_text(opened.error()));
}

// Opens as the partner "aa" of the sample batch's household would, expecting number 7.
std::string open_as_partner(const std::string& file, std::string_view household = HOUSEHOLD,
                            std::string_view device = "aa", std::uint64_t seq = 7) {
  return outcome(
      seal::open(file, household, device, seq, household_key(), signer().verifying_key()));
}

TEST(Seal, OpensToTheSameBatchWithANewNonceEachTime) {
  const Batch batch = sample_batch();
  const std::string one = seal::seal(batch, household_key(), signer());
  const std::string two = seal::seal(batch, household_key(), signer());
  EXPECT_NE(one, two);
  EXPECT_EQ(one.size(), seal::batch_text(batch).size() + 108);
  EXPECT_EQ(one.substr(0, 4), "MCH1");
  for (const auto& file : {one, two}) {
    const auto opened =
        seal::open(file, HOUSEHOLD, "aa", 7, household_key(), signer().verifying_key());
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, batch);
  }
}

TEST(Seal, TamperedFilesAreRefusedByTheirFirstFailedCheck) {
  const std::string file = seal::seal(sample_batch(), household_key(), signer());
  const std::size_t sig = file.size() - 64;
  struct Case {
    const char* where;
    std::size_t at;
    unsigned char flip;
    const char* want;
  };
  const Case cases[] = {
      {"magic", 0, 0x01, "not a Marlow change file"},
      {"nonce", 4, 0x01, "signature doesn't match the partner's device"},
      {"ciphertext", 40, 0x80, "signature doesn't match the partner's device"},
      {"tag", sig - 1, 0x01, "signature doesn't match the partner's device"},
      {"signature", sig, 0x01, "signature doesn't match the partner's device"},
      {"signature scalar past 2^253", file.size() - 1, 0x80, "not a Marlow change file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    std::string bad = file;
    bad[c.at] = static_cast<char>(static_cast<unsigned char>(bad[c.at]) ^ c.flip);
    EXPECT_EQ(open_as_partner(bad), c.want);
  }
  EXPECT_EQ(open_as_partner(file.substr(0, 107)), "not a Marlow change file");
  EXPECT_EQ(open_as_partner(std::string(107, 'M').replace(0, 4, "MCH1")),
            "not a Marlow change file");
  EXPECT_EQ(open_as_partner("XXXX" + file.substr(4)), "not a Marlow change file");
  EXPECT_EQ(open_as_partner(""), "not a Marlow change file");
}

TEST(Seal, ReplayedAndForeignFilesDoNotOpen) {
  const std::string file = seal::seal(sample_batch(), household_key(), signer());
  // Renumbered, moved to another folder, another household, or a snapshot shown as a change file.
  EXPECT_EQ(open_as_partner(file, HOUSEHOLD, "aa", 8), "can't be opened with this household's key");
  EXPECT_EQ(open_as_partner(file, HOUSEHOLD, "bb", 7), "can't be opened with this household's key");
  EXPECT_EQ(open_as_partner(file, "fedcba9876543210", "aa", 7),
            "can't be opened with this household's key");
  auto snapshot = sample_batch();
  snapshot.household = seal::snapshot_household(HOUSEHOLD);
  const std::string snap = seal::seal(snapshot, household_key(), signer());
  EXPECT_EQ(open_as_partner(snap), "can't be opened with this household's key");
  EXPECT_EQ(open_as_partner(snap, seal::snapshot_household(HOUSEHOLD)), "opened");
  // Sealed under another household key (an old one, or another household's).
  EXPECT_EQ(open_as_partner(seal::seal(sample_batch(), household_key('2'), signer())),
            "can't be opened with this household's key");
  // Signed by another device's key than the partner's.
  EXPECT_EQ(open_as_partner(seal::seal(sample_batch(), household_key(), signer('b'))),
            "signature doesn't match the partner's device");
  EXPECT_EQ(seal::snapshot_household(""), "#snapshot");
}

TEST(Seal, ContentsMustBeABatchOfTheFileItClaims) {
  const auto key = household_key();
  const auto own = signer();
  const auto sealed = [&](const std::string& plain) {
    return fin_sync::testing::seal_plaintext(plain, HOUSEHOLD, "aa", 7, key, own);
  };
  auto other_device = sample_batch();
  other_device.device = "bb";
  auto other_number = sample_batch(8);
  auto other_household = sample_batch();
  other_household.household = "fedcba9876543210";
  const std::string bad_kind =
      R"({"schema":1,"household":"0123456789abcdef","device":"aa","seq":7,"ops":[{"schema":1,"table":"t",)"
      R"("gid":"g","kind":"replace","at":{"ms":1,"n":0,"dev":"aa"}}]})";
  const std::pair<std::string, const char*> cases[] = {
      {"", "contents don't match the file's name"},
      {"[]", "contents don't match the file's name"},
      {seal::batch_text(other_device), "contents don't match the file's name"},
      {seal::batch_text(other_number), "contents don't match the file's name"},
      {seal::batch_text(other_household), "contents don't match the file's name"},
      {bad_kind, "contents don't match the file's name"},
      {R"({"schema":2,"household":"0123456789abcdef","device":"aa","seq":7,"ops":[],"new":true})",
       "opened"},
  };
  for (const auto& [plain, want] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(open_as_partner(sealed(plain)), want);
  }
  EXPECT_EQ(sealed("").size(), 108u);
  const auto newer =
      seal::open(sealed(cases[6].first), HOUSEHOLD, "aa", 7, key, own.verifying_key());
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->schema, 2u);  // the caller decides what a newer batch means
  EXPECT_TRUE(newer->read.empty());
}

TEST(BatchJson, AllSixKeysInOrderAndStrictReading) {
  auto batch = Batch::make("h", "aa", 12, {});
  EXPECT_EQ(seal::batch_text(batch),
            R"({"schema":1,"household":"h","device":"aa","seq":12,"ops":[],"read":{}})");
  batch.read = {{"cc", 1}, {"b", 18446744073709551615u}};
  EXPECT_EQ(
      seal::batch_text(batch),
      R"({"schema":1,"household":"h","device":"aa","seq":12,"ops":[],"read":{"b":18446744073709551615,"cc":1}})");
  const std::pair<const char*, const char*> refused[] = {
      {R"({"schema":1,"household":"h","device":"aa","seq":1})", "missing field `ops`"},
      {R"({"schema":1,"household":"h","device":"aa","seq":1,"ops":[],"seq":2})",
       "duplicate field `seq`"},
      {R"({"schema":1,"household":"h","device":"aa","seq":1,"ops":[],"read":{"b":-1}})",
       "invalid type for field `read`: expected an unsigned integer"},
      {R"({"schema":1,"household":"h","device":"aa","seq":1,"ops":[],"read":[]})",
       "invalid type for field `read`: expected an object"},
  };
  for (const auto& [text, error] : refused) {
    SCOPED_TRACE(text);
    const auto got = seal::parse_batch(text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), error);
  }
}

TEST(Seal, ChangeFilesKeepOnlyTheirWritersStamps) {
  auto batch = sample_batch();
  batch.ops.push_back(
      fin_sync::op::Op::set("txn", "x:2", "cents", 5, fin_sync::testing::stamp(1, 0, "bb")));
  batch.ops.push_back(
      fin_sync::op::Op::set("txn", "x:3", "cents", 5, fin_sync::testing::stamp(1, 0, "aab")));
  EXPECT_EQ(seal::drop_foreign_stamps(batch), 2u);
  EXPECT_EQ(batch.ops, sample_batch().ops);
}

}  // namespace
