// Payee comparison: one table of pairs, each with the verdict in both orders where it differs.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "fin_db/dupes.hpp"

namespace {

using fin_db::dupes::numbers;
using fin_db::dupes::same_payee;
using fin_db::dupes::words;

struct Case {
  std::string_view a;
  std::string_view b;
  bool forward;   // same_payee(a, b)
  bool backward;  // same_payee(b, a)
};

TEST(SamePayee, Cases) {
  const Case cases[] = {
      {"ZELLE TO JOHN SMITH 8841", "Zelle payment to John Smith", true, true},
      {"ZELLE TO JOHN SMITH", "Zelle payment to John Smith", true, true},
      {"Zelle to John Smith", "Zelle from John Smith", false, false},
      {"Transfer to Savings", "Transfer from Savings", false, false},
      {"Transfer to Savings", "Transfer Savings", true, true},
      {"STARBUCKS STORE 01234", "Starbucks Coffee", true, true},
      {"AMAZON MKTPLACE", "AMZN Mktp", false, false},
      {"SHELL OIL", "OIL SHELL GAS", true, true},
      {"OAK ELM ELM", "ELM FIR", true, false},  // the overlap counts a's words
      {"ATM WITHDRAWAL 001234", "atm withdrawal 1234", true, true},
      {"ATM WITHDRAWAL 001234", "atm withdrawal 1235", false, false},
      {"CHECK", "CHECK 1021", true, true},
      {"Venmo payment", "Zelle payment", false, false},
      {"ACH DEBIT", "ACH CREDIT", false, false},  // no direction, but other channels
      {"POS PURCHASE 55", "POS 55", true, true},  // generic words drop out of the sets
      {"12345", "6789", true, true},
      {"", "--", true, true},
      {"12345", "ACME", false, false},
      {"ACME", "", false, false},
      {"ZELLE TO", "ZELLE TO JOHN", false, false},  // channel words only against a name
      // A word after the first non-channel word stays in the rest.
      {"ACME PAYMENT", "ACME", true, true},
      // Letters are compared after Unicode lower-casing.
      {"ÉPICERIE DU COIN", "épicerie", true, true},
      // Identical short non-ASCII first words agree as their ASCII counterparts do.
      {"日 market", "日 store", true, true},
      {"ab market", "ab store", true, true},
      {"éa market", "éb store", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_payee(c.a, c.b), c.forward) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(same_payee(c.b, c.a), c.backward) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

TEST(SamePayee, WordsAndNumbers) {
  EXPECT_EQ(words("pos a1 x 12 coffee-shop"), (std::vector<std::string>{"pos", "coffee", "shop"}));
  EXPECT_EQ(words("é 日"), (std::vector<std::string>{"é", "日"}));  // 2 and 3 bytes
  EXPECT_EQ(numbers("ref 0042 / 000 a1 7"), (std::vector<std::string>{"42", "", "7"}));
  EXPECT_EQ(numbers("\xff"
                    "12"),
            (std::vector<std::string>{"12"}));  // invalid byte separates
}

}  // namespace
