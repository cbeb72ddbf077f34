/*
 * Exercises the household record, the invite that brings in a second computer and the answer that
 * computer leaves, with temporary folders for what touches the disk. The tests follow the order of
 * a pairing: make the household folder, publish a sealed file, find or list it, then check its
 * contents against keys held locally. Keys are built from one repeated character, so
 * sample_secrets, household_key and signer describe the same identities and results can be
 * compared exactly. Failures are matched by their full text, so rewording a message means changing
 * it here as well.
 */
#include "fin_sync/household.hpp"

#include <gtest/gtest.h>

#include "fin_core/testing/temp_folder.hpp"
#include "fixtures.hpp"

namespace {

namespace fs = std::filesystem;
namespace household = fin_sync::household;
namespace pair = fin_sync::pair;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;
using fin_sync::folder::Folder;
using fin_sync::testing::household_key;
using fin_sync::testing::signer;
using household::Secrets;

constexpr std::string_view HOUSEHOLD = "0123456789abcdef";

// Dereferences the parse result unchecked, so the text must be a well-formed date such as
// "2026-03-08".
fin_core::day::Day day(const char* text) {
  return *fin_core::day::parse_day(text);
}

// The record of a device that already has "bb" as its partner. Its key and signer texts are the
// hex forms of household_key() and signer() with their default arguments; KeysAndTheirDamage
// compares them directly, so the fill characters here and in the fixtures must stay in step.
Secrets sample_secrets(const fs::path& folder = "/shared/Marlow Household/0123456789abcdef") {
  Secrets s;
  s.household = HOUSEHOLD;
  s.key = std::string(64, '1');
  s.signer = std::string(64, 'a');
  s.partners = {{"bb", pair::hex(signer('b').verifying_key().bytes())}};
  s.folder = folder.string();
  return s;
}

TEST(HouseholdSecrets, StoredAsCompactJsonInFieldOrder) {
  Secrets s = sample_secrets();
  // Added after "bb" but expected before it: partners are written in order of device id, not of
  // insertion.
  s.partners.emplace("0a", pair::hex(signer('c').verifying_key().bytes()));
  const std::string text = household::secrets_text(s);
  EXPECT_EQ(text, R"({"household":"0123456789abcdef","key":")" + std::string(64, '1') +
                      R"(","signer":")" + std::string(64, 'a') + R"(","partners":{"0a":")" +
                      s.partners["0a"] + R"(","bb":")" + s.partners["bb"] +
                      R"("},"folder":"/shared/Marlow Household/0123456789abcdef"})");
  EXPECT_EQ(household::parse_secrets(text), s);
  // In turn: no partners at all, a partner key that is a number, "key" given twice, an array in
  // place of the object, and empty text. Each must be refused rather than completed with defaults.
  const char* unreadable[] = {
      R"({"household":"h","key":"k","signer":"s","folder":"f"})",
      R"({"household":"h","key":"k","signer":"s","partners":{"a":1},"folder":"f"})",
      R"({"household":"h","key":"k","key":"k","signer":"s","partners":{},"folder":"f"})",
      R"(["h","k","s",{},"f"])",
      "",
  };
  for (const char* text_of : unreadable) {
    SCOPED_TRACE(text_of);
    EXPECT_FALSE(household::parse_secrets(text_of));
  }
  // Reading is looser than writing: fields may come in another order, and an unknown one such as
  // "x" does not spoil the record.
  EXPECT_TRUE(household::parse_secrets(
      R"({"folder":"f","household":"h","key":"k","signer":"s","partners":{},"x":0})"));
}

TEST(HouseholdSecrets, KeysAndTheirDamage) {
  const auto keys = household::keys_of(sample_secrets());
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->household, HOUSEHOLD);
  EXPECT_EQ(keys->key, household_key());
  EXPECT_EQ(keys->signer, signer());
  EXPECT_EQ(keys->partners.at("bb"), signer('b').verifying_key());

  struct Case {
    const char* name;
    std::string key, seed, partner;
    const char* want;
  };
  const std::string good_key(64, '1'), good_seed(64, 'a'),
      good_partner = pair::hex(signer('b').verifying_key().bytes());
  // Fixes the order of the checks: partners, then the household key, then the signer. The first
  // case damages all three and must name the partner; the second has a key of 62 characters and a
  // bad signer and must name the key; only the third, with a signer of 66 characters, gets as far
  // as the signer's message.
  const Case cases[] = {
      {"partner first", "zz", "zz", "00", "A partner's key is damaged."},
      {"household key", good_key.substr(2), "zz", good_partner, "The household key is damaged."},
      {"signer", good_key, good_seed + "00", good_partner,
       "This computer's household key is damaged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Secrets s = sample_secrets();
    s.key = c.key;
    s.signer = c.seed;
    s.partners["bb"] = c.partner;
    const auto got = household::keys_of(s);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.want);
  }
  EXPECT_EQ(household::new_id().size(), 16u);
  // The id must also pass as a device id, so the same generator can name a device.
  EXPECT_TRUE(fin_sync::folder::valid_device(household::new_id()));
  EXPECT_NE(household::new_id(), household::new_id());
}

TEST(HouseholdInvite, FoundFromAnyOfTheThreeFoldersAndOnlyWithItsCode) {
  TempFolder tmp;
  // Two levels are created under the chosen folder, "Marlow Household" and the household id, and
  // the returned Folder is rooted at the inner one. The devices directory for "aa" is made in the
  // same step.
  const auto made = household::make_household_folder(tmp.path(), HOUSEHOLD, "aa");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->root(), tmp / "Marlow Household/0123456789abcdef");
  EXPECT_TRUE(fs::is_directory(tmp / "Marlow Household/0123456789abcdef/devices/aa"));
  const pair::Invite invite(std::string(HOUSEHOLD), std::string(64, '1'), "aa",
                            pair::hex(signer().verifying_key().bytes()), "2026-03-01");
  const pair::Code code = pair::new_code();
  ASSERT_TRUE(household::publish_invite(*made, invite, code));

  // A partner may pick the shared folder, "Marlow Household" inside it or the household's own
  // folder. The search must end at the same root from each.
  for (const fs::path& chosen : {tmp.path(), tmp / "Marlow Household", made->root()}) {
    SCOPED_TRACE(chosen);
    const auto found = household::find_invite(chosen, code);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folder, made->root());
    EXPECT_EQ(found->invite, invite);
  }
  // A fresh code does not match the published invite. That gets its own message, so a mistyped
  // code can be told apart from a wrongly chosen folder.
  EXPECT_EQ(household::find_invite(tmp.path(), pair::new_code()).error(),
            "That code doesn't open the invite in this folder. Check it with your partner.");
  fs::create_directories(tmp / "empty");
  EXPECT_EQ(
      household::find_invite(tmp / "empty", code).error(),
      "No invite here yet. Choose the folder your partner chose (it holds \"Marlow Household\").");
  // A folder that does not exist reads like an empty one; no file system error is passed on.
  EXPECT_EQ(
      household::find_invite(tmp / "nowhere", code).error(),
      "No invite here yet. Choose the folder your partner chose (it holds \"Marlow Household\").");
  // An older invite elsewhere does not hide the one the code opens.
  write_file(tmp / "invite.mci", "an old invite");
  EXPECT_TRUE(household::find_invite(tmp.path(), code));

  write_file(tmp / "a-file", "x");
  // The words after the colon, here and in the next check, are the system's own for a path through
  // a regular file and for a missing directory, so these expectations depend on the platform's
  // messages.
  EXPECT_EQ(household::make_household_folder(tmp / "a-file", HOUSEHOLD, "aa").error(),
            "Couldn't make the household folder: Not a directory");
  EXPECT_EQ(household::publish_invite(Folder(tmp / "nowhere"), invite, code).error(),
            "Couldn't write the invite: No such file or directory");
}

TEST(HouseholdInvite, ChecksDatesAndKeys) {
  const std::string good_key(64, '1');
  const std::string good_device_key = pair::hex(signer().verifying_key().bytes());
  struct Case {
    const char* name;
    std::string made, key, device_key;
    const char* today;
    const char* want;
  };
  // An invite lasts through the 7th day after it was made: from 2026-03-01, 2026-03-08 is 7 days
  // on and passes, 2026-03-09 is 8 and fails. A date after today passes too, so a clock that runs
  // behind does not block a pairing. "2026-3-1" lacks its zero padding, and 64 times 'f' has the
  // right length but is no valid public key; both count as damage, not as expiry.
  const Case cases[] = {
      {"the day it was made", "2026-03-01", good_key, good_device_key, "2026-03-01", "ok"},
      {"the 7th day after", "2026-03-01", good_key, good_device_key, "2026-03-08", "ok"},
      {"the 8th day after", "2026-03-01", good_key, good_device_key, "2026-03-09",
       "This invite has expired. Ask your partner for a new code."},
      {"made after today", "2026-03-10", good_key, good_device_key, "2026-03-01", "ok"},
      {"made is no date", "2026-3-1", good_key, good_device_key, "2026-03-01",
       "The invite is damaged."},
      {"key too short", "2026-03-01", good_key.substr(1), good_device_key, "2026-03-01",
       "The invite is damaged."},
      {"device key no point", "2026-03-01", good_key, std::string(64, 'f'), "2026-03-01",
       "The invite is damaged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An Invite holds its fields as text, so damaged values can be built freely here and are
    // judged only in check_invite.
    const pair::Invite invite(std::string(HOUSEHOLD), c.key, "aa", c.device_key, c.made);
    const auto got = household::check_invite(invite, day(c.today));
    EXPECT_EQ(got ? "ok" : got.error(), c.want);
    if (got) {
      EXPECT_EQ(got->key, household_key());
      EXPECT_EQ(got->inviter, signer().verifying_key());
    }
  }
}

// Maker "aa" and joiner "bb" meet in one folder; both see one phrase; then "bb" is accepted.
TEST(HouseholdJoin, AnswersAreListedWithThePhraseAndAcceptedOnce) {
  TempFolder tmp;
  const Folder folder(tmp.path());
  Secrets maker = sample_secrets(tmp.path());
  // With "bb" already listed as a partner, its answer would not show up as pending, as the end of
  // this test confirms.
  maker.partners.clear();
  const auto key = household_key();
  const auto joiner = signer('b');
  const pair::Join join{std::string(HOUSEHOLD), "bb", pair::hex(joiner.verifying_key().bytes())};
  ASSERT_TRUE(household::publish_join(folder, join, key, joiner));
  // Worked out from the joiner's own key, as the joining computer would do it. pending_joins has
  // to reach the same words from the file alone.
  const std::string joiner_phrase = pair::safety_phrase(
      HOUSEHOLD, key, {{"aa", signer().verifying_key()}, {"bb", joiner.verifying_key()}});

  // Answers that do not count: the maker's own folder, another household's answer, one that
  // names another device, one that is no join at all.
  fs::create_directories(tmp / "devices/aa");
  ASSERT_TRUE(household::publish_join(folder, {std::string(HOUSEHOLD), "aa", join.device_key}, key,
                                      joiner));
  ASSERT_TRUE(household::publish_join(
      folder, {"fedcba9876543210", "cc", pair::hex(signer('c').verifying_key().bytes())}, key,
      signer('c')));
  // The sealed join names "bb" but is put in the folder of "dd". publish_join has no argument for
  // such a mismatch, so the file is written by name.
  ASSERT_TRUE(folder.write_named("dd", "join.mcj", pair::seal_join(join, key, joiner)));
  ASSERT_TRUE(folder.write_named("ee", "join.mcj", "garbage"));

  const auto pending = household::pending_joins(folder, maker, key, signer(), "aa");
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].device, "bb");
  EXPECT_EQ(pending[0].phrase, joiner_phrase);

  // An answer that is there but fails a check is called damaged; a device without one has not
  // answered. Text that is no device id falls into the second group.
  const std::pair<const char*, const char*> answers[] = {
      {"cc", "That answer is damaged."},
      {"dd", "That answer is damaged."},
      {"ee", "That answer is damaged."},
      {"ff", "That device hasn't answered the invite."},
      {"not an id", "That device hasn't answered the invite."},
  };
  for (const auto& [device, want] : answers) {
    SCOPED_TRACE(device);
    EXPECT_EQ(household::answered_join(folder, maker, key, device).error(), want);
  }
  // Accepting only returns the joiner's key. The caller has to store it under partners, and that
  // entry is what makes the later calls treat "bb" as settled.
  const auto accepted = household::answered_join(folder, maker, key, "bb");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(*accepted, joiner.verifying_key());

  // Once a partner, its key is never replaced by a later answer, and it is no longer waiting.
  maker.partners["bb"] = pair::hex(accepted->bytes());
  ASSERT_TRUE(household::publish_join(
      folder, {std::string(HOUSEHOLD), "bb", pair::hex(signer('c').verifying_key().bytes())}, key,
      signer('c')));
  EXPECT_EQ(household::answered_join(folder, maker, key, "bb").error(),
            "That device is already a partner.");
  EXPECT_TRUE(household::pending_joins(folder, maker, key, signer(), "aa").empty());

  // The household's phrase with one partner is the phrase of the pairing.
  const auto members = household::members(maker, signer(), "aa");
  ASSERT_TRUE(members);
  // members() gives the device itself together with its partners, here "aa" and "bb", in the form
  // safety_phrase takes.
  EXPECT_EQ(pair::safety_phrase(HOUSEHOLD, key, *members), joiner_phrase);
  maker.partners["bb"] = "damaged";
  EXPECT_EQ(household::members(maker, signer(), "aa").error(), "A partner's key is damaged.");

  // The root does not exist and the device key is empty as well, yet the bad id is what gets
  // reported.
  EXPECT_EQ(
      household::publish_join(Folder(tmp / "a-file-root"), {"h", "BAD", ""}, key, joiner).error(),
      "Couldn't write to the household folder: bad device id");
}

}  // namespace
