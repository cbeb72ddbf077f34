/*
 * Checks the sealed roster through which computers learn who belongs to the household, from
 * opening the file to taking its contents into the local record. seal_roster and open_roster deal
 * with keys, signature and writer; the opened result then goes to take_roster, which updates the
 * Secrets or refuses and leaves them alone. Letters stand for computers, so signer 'a' belongs to
 * "aa" and 'b' to "bb", while digits stand for household keys. The last test covers how the
 * generation and the notes are stored.
 */
#include "fin_sync/members.hpp"

#include <gtest/gtest.h>

#include "fin_sync/household.hpp"
#include "fixtures.hpp"

namespace {

namespace household = fin_sync::household;
namespace members = fin_sync::members;
using fin_sync::keys::hex;
using fin_sync::testing::household_key;
using fin_sync::testing::signer;
using members::RosterError;

constexpr std::string_view HOUSEHOLD = "0123456789abcdef";

// The hex form in which rosters and partner lists hold a public key.
std::string public_of(char fill) {
  return hex(signer(fill).verifying_key().bytes());
}

// A roster written by "aa" (signer 'a') naming "bb" (signer 'b') and "cc" (signer 'c').
members::Roster sample_roster(std::uint64_t gen = 0) {
  members::Roster r{std::string(HOUSEHOLD), gen, "aa", {}, {}};
  // The writer's entry has an empty note, as nobody is recorded as having let it in. The other
  // members carry who did and on which day.
  r.members["aa"] = {public_of('a'), {}};
  r.members["bb"] = {public_of('b'), {"aa", "2026-03-01"}};
  r.members["cc"] = {public_of('c'), {"bb", "2026-03-02"}};
  r.removed["dd"] = {"aa", "2026-03-03"};
  return r;
}

TEST(Roster, OpensForEveryMemberAndOnlyWithTheWritersSignature) {
  const auto sealed = members::seal_roster(sample_roster(2), household_key('2'), signer('a'));
  // The roster is sealed with key '2', and current is the key the reader holds. "bb" still has
  // '1', so only its share can open the file; "ee" has no share but does have '2'; "dd" has
  // neither and gets WrongKey.
  const struct {
    const char* what;
    std::string file;
    std::string writer;
    char writer_key;
    std::string own;
    char own_key;
    char current;
    std::optional<RosterError> error;
  } cases[] = {
      // A member opens it through its share, whatever key it holds now.
      {"a member", sealed, "aa", 'a', "bb", 'b', '1', std::nullopt},
      // A computer without a share, but with the key: one the writer did not know yet.
      {"not yet known to the writer", sealed, "aa", 'a', "ee", 'e', '2', std::nullopt},
      {"a computer taken out", sealed, "aa", 'a', "dd", 'd', '1', RosterError::WrongKey},
      {"signed by a stranger",
       members::seal_roster(sample_roster(2), household_key('2'), signer('f')), "aa", 'a', "bb",
       'b', '1', RosterError::BadSignature},
      {"read as another writer's", sealed, "bb", 'a', "cc", 'c', '2', RosterError::Mismatch},
      {"a change file's magic", "MCH1" + sealed.substr(4), "aa", 'a', "bb", 'b', '1',
       RosterError::NotARoster},
      {"cut short", sealed.substr(0, 60), "aa", 'a', "bb", 'b', '1', RosterError::NotARoster},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The key to verify against is given apart from the writer's name. That lets "read as another
    // writer's" pass the signature, since 'a' did sign, and fail only because the file does not
    // name "bb" as its writer.
    const auto opened =
        members::open_roster(c.file, HOUSEHOLD, c.writer, signer(c.writer_key).verifying_key(),
                             c.own, signer(c.own_key), household_key(c.current));
    if (c.error) {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error(), *c.error);
      continue;
    }
    ASSERT_TRUE(opened) << members::error_text(opened.error());
    EXPECT_EQ(opened->roster, sample_roster(2));
    // The key comes out of the roster, so it is '2' even for a reader that held '1'. This is how a
    // changed household key reaches the members.
    EXPECT_TRUE(opened->key == household_key('2'));
  }
  // A writer must list itself under the key that signed: a roster naming "aa" with another key
  // does not open, though "aa"'s own folder holds it.
  auto lying = sample_roster();
  lying.members["aa"].key = public_of('f');
  EXPECT_EQ(
      members::open_roster(members::seal_roster(lying, household_key('1'), signer('a')), HOUSEHOLD,
                           "aa", signer('a').verifying_key(), "bb", signer('b'), household_key('1'))
          .error(),
      RosterError::Mismatch);
}

// The record of "bb", which so far knows only "aa" and holds key '1'. A roster with key '1'
// therefore agrees with it, and one with another key is either a change or a conflict, depending
// on the generation.
household::Secrets secrets_of_bb(std::uint64_t gen = 0) {
  household::Secrets s;
  s.household = HOUSEHOLD;
  s.key = std::string(64, '1');
  s.signer = std::string(64, 'b');
  s.partners = {{"aa", public_of('a')}};
  s.folder = "/shared";
  s.gen = gen;
  return s;
}

// Skips sealing and signature, because take_roster starts from a roster that is already open.
members::Opened opened(members::Roster roster, char key) {
  return members::Opened{std::move(roster), household_key(key)};
}

TEST(Roster, TakingItInLearnsMembersRemovalsAndANewKeyOrChangesNothing) {
  // Members let in elsewhere, with who let them in.
  auto s = secrets_of_bb();
  auto taken = household::take_roster(s, opened(sample_roster(), '1'), "bb");
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_TRUE(taken->changed);
  EXPECT_FALSE(taken->rekeyed);
  // The device itself is left out: the roster names "aa", "bb" and "cc", but "bb" is not its own
  // partner.
  EXPECT_EQ(s.partners,
            (std::map<std::string, std::string>{{"aa", public_of('a')}, {"cc", public_of('c')}}));
  EXPECT_EQ(s.accepted.at("bb").by, "aa");
  EXPECT_EQ(s.accepted.at("cc").by, "bb");
  EXPECT_EQ(s.removed.at("dd").by, "aa");
  // Taking in the same roster twice must report no change the second time.
  EXPECT_FALSE(household::take_roster(s, opened(sample_roster(), '1'), "bb")->changed);

  // A newer generation: its key, and the computers it took out are dropped here too.
  s = secrets_of_bb();
  s.partners["dd"] = public_of('d');
  // Generation 1 beats the local 0, so key and generation move together. A new key kept under the
  // old number would look like a conflict when the next roster arrives.
  taken = household::take_roster(s, opened(sample_roster(1), '2'), "bb");
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_TRUE(taken->rekeyed);
  EXPECT_EQ(s.key, std::string(64, '2'));
  EXPECT_EQ(s.gen, 1u);
  EXPECT_FALSE(s.partners.contains("dd"));

  // Local generation 1 against 0 is refused as older. With equal generations, keys '1' and '3'
  // cannot be put in order, so neither wins. The last two cases protect what is known here: a
  // removal is not undone by a roster that still names the computer, and a partner's key is not
  // swapped for another.
  const struct {
    const char* what;
    household::Secrets mine;
    members::Opened theirs;
    std::string why;
  } refused[] = {
      {"older than the key held here", secrets_of_bb(1), opened(sample_roster(0), '1'),
       "it was made before the household key last changed"},
      {"another key of the same generation", secrets_of_bb(), opened(sample_roster(), '3'),
       "another computer changed the household key at the same time"},
      {"a computer taken out here",
       [] {
         auto m = secrets_of_bb();
         m.removed["cc"] = {"bb", "2026-03-04"};
         return m;
       }(),
       opened(sample_roster(), '1'), "it names a computer that was taken out (cc)"},
      {"a member under another key",
       [] {
         auto m = secrets_of_bb();
         m.partners["cc"] = public_of('e');
         return m;
       }(),
       opened(sample_roster(), '1'), "it names cc with another key"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // Works on a copy, so c.mine stays as the original for the last comparison: a refusal must not
    // leave a half-applied record.
    auto mine = c.mine;
    const auto result = household::take_roster(mine, c.theirs, "bb");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.why);
    EXPECT_EQ(mine, c.mine);
  }
}

TEST(Roster, TheHouseholdRecordKeepsGenerationAndNotesAfterItsFirstFields) {
  auto s = secrets_of_bb(3);
  s.accepted["bb"] = {"aa", "2026-03-01"};
  s.removed["dd"] = {"aa", "2026-03-03"};
  const std::string text = household::secrets_text(s);
  EXPECT_TRUE(text.ends_with(
      R"("folder":"/shared","gen":3,"accepted":{"bb":{"by":"aa","at":"2026-03-01"}},)"
      R"("removed":{"dd":{"by":"aa","at":"2026-03-03"}}})"))
      << text;
  EXPECT_EQ(household::parse_secrets(text), s);
  // Generation 0 and empty notes are not written at all, so such a record ends at the folder
  // field.
  EXPECT_TRUE(household::secrets_text(secrets_of_bb()).ends_with(R"("folder":"/shared"})"));
  // A generation is unsigned, so -1 must be refused instead of wrapping to a huge number that
  // would outrank each later roster.
  EXPECT_FALSE(household::parse_secrets(
      R"({"household":"h","key":"k","signer":"s","partners":{},"folder":"f","gen":-1})"));
  EXPECT_FALSE(household::parse_secrets(
      R"({"household":"h","key":"k","signer":"s","partners":{},"folder":"f","removed":{"X":{}}})"));
}

}  // namespace
