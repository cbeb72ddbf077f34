/*
 * Checks the steps by which a device joins a household: a typed code seals and opens the invite, a
 * signed join file answers it, and a phrase of words stands for the household and its devices.
 * Codes and keys come from fixed helpers, so a sealed file can be opened, altered or rebuilt with
 * one input changed. Invites are opened with the code alone, while joins need the household key
 * and id and carry their signer's key inside. The hex and key readers are tested last, since
 * invites and joins both carry keys as hex text.
 */
#include "fin_sync/pair.hpp"

#include <gtest/gtest.h>

#include "fin_sync/labels.hpp"
#include "fixtures.hpp"

namespace {

namespace pair = fin_sync::pair;
using fin_sync::testing::household_key;
using fin_sync::testing::signer;
using pair::Code;

constexpr std::string_view HOUSEHOLD = "0123456789abcdef";

// Copies the list over the start of the code without checking its length, so a list longer than
// the code's 16 bytes would write past the end.
Code code_of(std::initializer_list<std::uint8_t> bytes) {
  Code code;
  std::copy(bytes.begin(), bytes.end(), code.bytes().begin());
  return code;
}
Code filled(std::uint8_t b) {
  Code code;
  std::fill(code.bytes().begin(), code.bytes().end(), b);
  return code;
}

TEST(PairCode, FormatsInFiveGroups) {
  // 26 symbols of five bits make 130, two more than the 128 bits of a code, so the first symbol
  // carries three bits. With every bit set that gives 7 (111) and then 25 times Z (11111).
  EXPECT_EQ(pair::format_code(filled(0x00)), "00000-00000-00000-00000-000000");
  EXPECT_EQ(pair::format_code(filled(0xff)), "7ZZZZ-ZZZZZ-ZZZZZ-ZZZZZ-ZZZZZZ");
  // Distinct bytes catch a wrong bit or byte order, which the uniform codes above can't. The
  // fourth symbol joins the last three bits of byte 1 (001) to the first two of byte 2 (00),
  // giving 00100, which is 4.
  EXPECT_EQ(pair::format_code(code_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})),
            "00041-06105-0R3GG-28A1C-60T3GF");
  // A new code has no expected text, so it is checked by a round trip and against a second one;
  // two equal draws of 128 random bits are too unlikely to matter.
  const Code fresh = pair::new_code();
  EXPECT_NE(fresh, pair::new_code());
  EXPECT_EQ(pair::parse_code(pair::format_code(fresh)), fresh);
}

TEST(PairCode, ReadsWhatPeopleType) {
  const Code code = code_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  // The flag says whether the text must read as the code above. A leading 8 would need a fourth
  // bit in the first symbol, which has room for three.
  const std::pair<const char*, bool> cases[] = {
      {"00041-06105-0R3GG-28A1C-60T3GF", true},
      {"00041-06105-0r3gg-28a1c-60t3gf", true},       // lower case
      {"00041061050R3GG28A1C60T3GF", true},           // no dashes
      {" 00041 06105\t0R3GG - 28A1C 60T3GF ", true},  // spaces and tabs anywhere
      {"OOO41-O61O5-OR3GG-28A1C-6OT3GF", true},       // O for 0
      {"00041-06i05-0R3GG-28A1C-60T3GF", true},       // I for 1
      {"00041-06L05-0R3GG-28A1C-60T3GF", true},       // L for 1
      {"00041-06105-0R3GG-28A1C-60T3G", false},       // 25 symbols
      {"00041-06105-0R3GG-28A1C-60T3GF0", false},     // 27 symbols
      {"80041-06105-0R3GG-28A1C-60T3GF", false},      // first symbol past 7
      {"Z0041-06105-0R3GG-28A1C-60T3GF", false},
      {"00041-06105-0R3GU-28A1C-60T3GF", false},  // U is no symbol
      {"00041-06105-0R3G\xc3\x89-28A1C-60T3GF", false},
      {"00041_06105_0R3GG_28A1C_60T3GF", false},
      {"", false},
  };
  for (const auto& [text, same] : cases) {
    SCOPED_TRACE(text);
    const auto got = pair::parse_code(text);
    if (same) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, code);
    } else {
      // Passes when the text is refused and also when it reads as some other code; the loop below
      // holds five of these texts to outright refusal.
      EXPECT_TRUE(!got || *got != code);
    }
  }
  for (const char* bad : {"00041-06105-0R3GG-28A1C-60T3G", "00041-06105-0R3GG-28A1C-60T3GF0",
                          "80041-06105-0R3GG-28A1C-60T3GF", "00041-06105-0R3GU-28A1C-60T3GF", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(pair::parse_code(bad));
  }
  EXPECT_EQ(pair::parse_code("7zzzz zzzzz zzzzz zzzzz zzzzzz"), filled(0xff));
  EXPECT_EQ(pair::parse_code("00000-00000-0000L-00000-00000I"),
            pair::parse_code("00000-00000-00001-00000-000001"));
}

TEST(PairPhrase, SameForAnyOrderAndChangesWithEveryInput) {
  const auto key = household_key();
  const auto a = signer('a').verifying_key();
  const auto b = signer('b').verifying_key();
  const std::string phrase = pair::safety_phrase(HOUSEHOLD, key, {{"aa", a}, {"bb", b}});
  // The devices are given in the other order, so two sides that list them differently still see
  // the same phrase.
  EXPECT_EQ(pair::safety_phrase(HOUSEHOLD, key, {{"bb", b}, {"aa", a}}), phrase);
  // Each phrase changes one thing: a device's key, the household key, the last character of the
  // household id, which device holds which key, and the number of devices. The swapped pair shows
  // that a key is tied to its device id, not just present in the set.
  const std::string others[] = {
      pair::safety_phrase(HOUSEHOLD, key, {{"aa", a}, {"bb", signer('c').verifying_key()}}),
      pair::safety_phrase(HOUSEHOLD, household_key('2'), {{"aa", a}, {"bb", b}}),
      pair::safety_phrase("0123456789abcdee", key, {{"aa", a}, {"bb", b}}),
      pair::safety_phrase(HOUSEHOLD, key, {{"aa", b}, {"bb", a}}),
      pair::safety_phrase(HOUSEHOLD, key, {{"aa", a}}),
  };
  for (const auto& other : others) EXPECT_NE(other, phrase);
  // Six words of the list.
  std::size_t words = 0;
  // Running while at <= size also counts an empty word after a trailing space. At the last word
  // next becomes the size, so at ends one past it and the loop stops.
  for (std::size_t at = 0, next; at <= phrase.size(); at = next + 1, ++words) {
    next = phrase.find(' ', at);
    if (next == std::string::npos) next = phrase.size();
    const auto word = std::string_view(phrase).substr(at, next - at);
    EXPECT_NE(std::find(fin_sync::labels::kSafetyWords.begin(),
                        fin_sync::labels::kSafetyWords.end(), word),
              fin_sync::labels::kSafetyWords.end());
  }
  EXPECT_EQ(words, 6u);
}

// Built anew on each call, so the tests can compare an opened invite with a second call; that
// needs signer() to give the same key each time.
pair::Invite sample_invite() {
  return {std::string(HOUSEHOLD), std::string(64, '1'), "aa",
          pair::hex(signer().verifying_key().bytes()), "2026-03-01"};
}

TEST(PairInvite, OnlyItsCodeOpensIt) {
  const Code code = filled(7);
  const std::string file = pair::seal_invite(sample_invite(), code);
  EXPECT_EQ(file.substr(0, 4), "MCI1");
  // Sealing adds 44 bytes to the text, four of them the magic. The 43-byte file below is therefore
  // shorter than an invite with no text at all.
  EXPECT_EQ(file.size(), 44 + pair::invite_text(sample_invite()).size());
  EXPECT_EQ(pair::open_invite(file, code), sample_invite());
  std::string flipped = file;
  // Byte 30 lies past the four-byte magic, so the file still looks like an invite and has to fail
  // when it is decrypted.
  flipped[30] ^= 1;
  // The last entry has the right magic and label but is encrypted under the household key instead
  // of a key from the code.
  const std::pair<std::string, Code> refused[] = {
      {file, filled(8)},           // another code
      {flipped, code},             // damaged
      {file.substr(0, 43), code},  // too short to be an invite
      {"MCJ1" + file.substr(4), code},
      {pair::encrypt("MCI1", household_key().bytes(), fin_sync::labels::kInviteDataLabel, "{}"),
       code},
  };
  for (const auto& [bytes, with] : refused) EXPECT_FALSE(pair::open_invite(bytes, with));
  // The text is compared whole, which fixes the order of the members and the absence of spaces.
  EXPECT_EQ(
      pair::invite_text(sample_invite()),
      R"({"household":"0123456789abcdef","key":"1111111111111111111111111111111111111111111111111111111111111111",)"
      R"("device":"aa","device_key":")" +
          pair::hex(signer().verifying_key().bytes()) + R"(","made":"2026-03-01"})");
  // Without "made" the invite is refused, and so is one that gives "household" twice. Order is
  // free and an unknown member is passed over. The one-letter values show that parse_invite leaves
  // the form of ids and keys unchecked.
  EXPECT_FALSE(pair::parse_invite(R"({"household":"h","key":"k","device":"d","device_key":"p"})"));
  EXPECT_FALSE(pair::parse_invite(
      R"({"household":"h","household":"h","key":"k","device":"d","device_key":"p","made":"m"})"));
  EXPECT_TRUE(pair::parse_invite(
      R"({"made":"m","household":"h","key":"k","device":"d","device_key":"p","new":1})"));
}

// A join file bound to HOUSEHOLD around any contents.
std::string signed_join(const std::string& plain, const fin_sync::keys::HouseholdKey& key,
                        const fin_sync::keys::SigningKey& by) {
  // HOUSEHOLD is bound in as additional data whatever the plain text says, so contents naming
  // another household still decrypt and must be caught by a later check.
  std::string file = pair::encrypt("MCJ1", key.bytes(), HOUSEHOLD, plain);
  // Signed before the signature is appended, so it covers the magic and all the encrypted bytes,
  // as far as the last 64 bytes of the file.
  const auto sig = by.sign(file);
  return file.append(reinterpret_cast<const char*>(sig.data()), sig.size());
}

TEST(PairJoin, OpensOnlyForItsHouseholdAndItsOwnSigner) {
  const auto key = household_key();
  const auto joiner = signer('b');
  const pair::Join join{std::string(HOUSEHOLD), "bb", pair::hex(joiner.verifying_key().bytes())};
  const std::string file = pair::seal_join(join, key, joiner);
  const auto opened = pair::open_join(file, HOUSEHOLD, key);
  ASSERT_TRUE(opened);
  // The caller passes no signer's key: open_join takes it from the join's own device_key and hands
  // it back, so the signature proves that the sender holds the key it names.
  EXPECT_EQ(opened->join, join);
  EXPECT_EQ(opened->signer, joiner.verifying_key());

  std::string last_changed = file;
  last_changed.back() ^= 1;
  pair::Join other_household = join;
  other_household.household = "fedcba9876543210";
  pair::Join bad_key = join;
  bad_key.device_key = std::string(64, '0');
  // The wrappings add 44 bytes and the signature 64, so 107 is one byte less than a join with
  // empty contents. The entries made by signed_join decrypt and carry a good signature, which
  // leaves their contents as the reason for refusal.
  const std::pair<const char*, std::string> refused[] = {
      {"107 bytes", file.substr(0, 107)},
      {"another magic", "MCI1" + file.substr(4)},
      {"signature changed", last_changed},
      {"signed by another key than it names", pair::seal_join(join, key, signer('c'))},
      {"another household key", pair::seal_join(join, household_key('2'), joiner)},
      {"names another household", signed_join(pair::join_text(other_household), key, joiner)},
      {"not a join", signed_join("[]", key, joiner)},
      {"names no key", pair::seal_join(bad_key, key, joiner)},
  };
  for (const auto& [why, bytes] : refused) {
    SCOPED_TRACE(why);
    EXPECT_FALSE(pair::open_join(bytes, HOUSEHOLD, key));
  }
  // Sealed for one household id, opened with another: the additional data differs.
  EXPECT_FALSE(pair::open_join(file, "fedcba9876543210", key));
}

TEST(PairHex, DigitsAndKeys) {
  const std::uint8_t bytes[] = {0x00, 0xab};
  EXPECT_EQ(pair::hex(bytes), "00ab");
  EXPECT_EQ(pair::hex(std::span<const std::uint8_t>()), "");
  // Empty text reads as an empty vector, not as nullopt, so a caller can't take "no bytes" for a
  // failure. Odd lengths and characters that aren't hex digits give nullopt.
  const std::pair<const char*, std::optional<std::vector<std::uint8_t>>> reads[] = {
      {"00ab", std::vector<std::uint8_t>{0x00, 0xab}},
      {"00AB", std::vector<std::uint8_t>{0x00, 0xab}},
      {"", std::vector<std::uint8_t>{}},
      {"abc", std::nullopt},
      {"0g", std::nullopt},
      {"0 ", std::nullopt},
  };
  for (const auto& [text, want] : reads) {
    SCOPED_TRACE(text);
    EXPECT_EQ(pair::unhex(text), want);
  }
  const std::string good = pair::hex(signer().verifying_key().bytes());
  std::string upper = good;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A key is 32 bytes, or 64 digits in either case; 62 and 66 digits are refused. Length and
  // digits aren't enough, as the bytes must also be a usable point.
  const std::pair<std::string, bool> keys[] = {
      {good, true},
      {upper, true},
      {good.substr(0, 62), false},
      {good + "00", false},
      {std::string(64, 'f'), false},         // not a point of the curve
      {"01" + std::string(62, '0'), false},  // the neutral point: small order
      {std::string(64, '0'), false},
  };
  for (const auto& [text, ok] : keys) {
    SCOPED_TRACE(text);
    EXPECT_EQ(pair::verifying_key(text).has_value(), ok);
  }
  EXPECT_EQ(pair::random_bytes(32).size(), 32u);
  EXPECT_NE(pair::random_bytes(32), pair::random_bytes(32));
}

}  // namespace
