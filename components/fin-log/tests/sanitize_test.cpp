/*
 * Feeds short texts to sanitize and compares the whole result. The first test is a table grouped
 * by the rule that decides, with many rows just on either side of a limit; the other two cover
 * white space and text outside ASCII. The rules run in a fixed order, so a row can show an earlier
 * rule winning over one that would also fit.
 */
#include "fin_log/sanitize.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using fin_log::sanitize::sanitize;

TEST(Sanitize, Cases) {
  // Four digits stay below the six that give "[num]", so this word gets as far as the token test,
  // which asks for at least 24 characters with a letter and a digit.
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz1234";  // 30, four digits
  // Some rows depend on order. "2026-02-15" has eight digits but stays, because the date test
  // comes before the digit count; with a time attached it is no longer ten characters long and
  // becomes "[num]". In "(token: abc)" the bracket goes too, since a word after a secret name is
  // replaced whole. "secret=a: b" loses both words: the first is a field and also ends in a colon.
  const std::pair<std::string, std::string> cases[] = {
      // fields with secret names
      {"password=hunter2", "password=[redacted]"},
      {"Token: abc", "Token: [redacted]"},
      {"(token: abc)", "(token: [redacted]"},
      {"api_key:xyz", "api_key:[redacted]"},
      {"Password=Hunter2", "Password=[redacted]"},
      {"hotkey=F5 keychain: login", "hotkey=[redacted] keychain: [redacted]"},
      {"AUTHORIZATION: Bearer abc", "AUTHORIZATION: [redacted] abc"},
      {"password:", "password:"},
      {"password:   hunter2", "password:   [redacted]"},
      {"token= abc def", "token= [redacted] def"},
      {"user=bob name: x", "user=bob name: x"},
      {"=secret", "=secret"},
      {"(password=x)", "(password=[redacted])"},
      {"secret=a: b", "secret=[redacted] [redacted]"},
      {"passkey://host/a", "passkey://host/a"},
      {"passkey://host/1234567", "[num]"},
      {"url=https://example.org/a?q=1", "url=https://example.org/a?q=1"},
      // e-mail
      {"mail ann@example.com.", "mail [email]"},
      {"<ann@example>.", "[email]"},
      // amounts
      {"paid $45.10 today", "paid [amt] today"},
      {"balance 1,234.56;", "balance [amt];"},
      {"(12.34)", "([amt])"},
      {"-12.34", "[amt]"},
      {"-$5", "[amt]"},
      {"$5", "[amt]"},
      {"($5.00)", "([amt])"},
      {"$ -$", "$ -$"},
      {",123.45", ",[amt]"},
      {"12.345", "12.345"},
      {"1.2.34", "1.2.34"},
      {",12.34.", ",12.34."},
      // numbers and dates
      {"ref 00012345", "ref [num]"},
      {"2026-02-15", "2026-02-15"},
      {"[2026-02-15]", "[2026-02-15]"},
      {"2026-02-15T10:00:00Z", "[num]"},
      {"555-1234", "[num]"},
      {"a1b2c3d4e5f6", "[num]"},
      {"release 2.0.1", "release 2.0.1"},
      // token-like
      {thirty, "[secret]"},
      {"abcdefghijklmnopqrstuvwxyzABCD", "abcdefghijklmnopqrstuvwxyzABCD"},
      {"abcdefghijklmnopqrstu1+/", "[secret]"},
      {"abcdefghijklmnopqrst1+/", "abcdefghijklmnopqrst1+/"},
      {"abcdefghijklmnopq123456+", "[num]"},
      {"abcdefghijklmnopqrstuvw1!", "abcdefghijklmnopqrstuvw1!"},
      // edge punctuation alone, and nothing at all
      {"(),;", "(),;"},
      {"", ""},
  };
  for (const auto& [input, want] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(sanitize(input), want);
  }
}

TEST(Sanitize, KeepsEveryWhiteSpaceInPlace) {
  const std::string spaces[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",
                                "\u0085", "\u00A0", "\u1680", "\u2000", "\u200A", "\u2028",
                                "\u2029", "\u202F", "\u205F", "\u3000"};
  for (const auto& ws : spaces) {
    // Prints the character in readable form, as most of these would be invisible in a failure
    // message.
    SCOPED_TRACE(testing::PrintToString(ws));
    EXPECT_EQ(sanitize(ws + ws), ws + ws);
    // The doubled space after "password:" makes an empty word, which must not use up the pending
    // redaction.
    EXPECT_EQ(sanitize(ws + "password:" + ws + ws + "x" + ws + "$1.00" + ws),
              ws + "password:" + ws + ws + "[redacted]" + ws + "[amt]" + ws);
  }
}

TEST(Sanitize, NonAsciiWordsStayAndBadBytesBecomeReplacementCharacters) {
  // Amounts are known by "$" or by a leading digit, so "€12.34" is left alone, and four digits are
  // too few for "[num]".
  EXPECT_EQ(sanitize("Café Müller paid €12.34"), "Café Müller paid €12.34");
  EXPECT_EQ(sanitize("a\xff b"), "a\uFFFD b");
}

}  // namespace
