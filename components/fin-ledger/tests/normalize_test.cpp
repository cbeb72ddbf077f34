/*
 * Checks how a raw statement payee is reduced to a lower-case key, and how that key is cut to a
 * stem of at most three words. Each test walks a table of payees and expected texts, tracing the
 * payee so that a failing row can be told apart. The key cases come in two groups, ordinary
 * statement texts and Unicode ones, and the stem cases reuse some of the former.
 */
#include "fin_ledger/normalize.hpp"

#include <gtest/gtest.h>

namespace {

using fin_ledger::normalize::merchant_key;
using fin_ledger::normalize::merchant_stem;

// A word with a digit survives only with at least two letters: "A1" has one and goes, "2K4L91" has
// two and stays. A payee of nothing but noise gives an empty key.
TEST(MerchantKey, StatementPayees) {
  const std::pair<const char*, const char*> cases[] = {
      {"POS DEBIT 1234 STARBUCKS STORE 05321", "starbucks store"},
      {"CHECKCARD 0214 SHELL OIL 57442", "shell oil"},
      {"SQ *BLUE BOTTLE COFFEE #123 SAN FRANCISCO CA", "sq blue bottle coffee san francisco ca"},
      {"ACH WITHDRAWAL NETFLIX", "netflix"},
      {"TRADER JOE'S #552", "trader joe's"},
      {"7-ELEVEN 12345", "7-eleven"},
      {"PAYMENT - THANK YOU", "thank you"},
      {"VISA,", ""},
      {"", ""},
      {"  POS 123 -- #4 ID: A1 ", ""},  // noise, numbers, one-letter codes
      {"AMAZON MKTPL*2K4L91 BILL/WA", "amazon mktpl 2k4l91 bill wa"},  // two letters stay
      {"pg&e web online st.louis", "pg&e online st.louis"},            // inner punctuation stays
      {"(Visa) 'Recurring' Spotify", "'recurring' spotify"},  // quotes are kept at the ends
      {"Starbucks  Store", "starbucks store"},
      {"STARBUCKS STORE 05321", "starbucks store"},
  };
  for (const auto& [payee, key] : cases) {
    SCOPED_TRACE(payee);
    EXPECT_EQ(merchant_key(payee), key);
  }
}

// Letters are counted as characters, not bytes: "É1" takes up several bytes but holds one letter,
// so it is dropped.
TEST(MerchantKey, UnicodeTextRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"CAFÉ ÉCLAIR", "café éclair"},                            // full lower-casing
      {"ΚΑΦΕΣ ΟΔΟΣ", "καφες οδος"},                              // final sigma in context
      {"STARBUCKS\u00A0STORE\u3000NYC", "starbucks store nyc"},  // no-break and ideographic spaces
      {"«BÄCKEREI» MÜLLER…", "bäckerei müller"},                 // symbols trimmed off the ends
      {"É1 Ü2Ü", "ü2ü"},                                         // digit with one vs two letters
      {"٣٤٥ KIOSK", "٣٤٥ kiosk"},                                // no ASCII digit: kept
      {"\xff\xfeSHOP", "shop"},                                  // invalid bytes read as U+FFFD
  };
  for (const auto& [payee, key] : cases) {
    SCOPED_TRACE(payee);
    EXPECT_EQ(merchant_key(payee), key);
  }
}

// Words are counted after the noise is gone, so "POS DEBIT 1234" uses up none of the three places.
TEST(MerchantStem, FirstThreeWordsOfTheKey) {
  const std::pair<const char*, const char*> cases[] = {
      {"SQ *BLUE BOTTLE COFFEE #123 SAN FRANCISCO CA", "sq blue bottle"},
      {"POS DEBIT 1234 STARBUCKS STORE 05321", "starbucks store"},
      {"AMAZON MKTPL*2K4L91 BILL/WA", "amazon mktpl 2k4l91"},
      {"NETFLIX.COM", "netflix.com"},
      {"one two three", "one two three"},
      {"VISA 1234 --", ""},
  };
  for (const auto& [payee, stem] : cases) {
    SCOPED_TRACE(payee);
    EXPECT_EQ(merchant_stem(payee), stem);
  }
}

}  // namespace
