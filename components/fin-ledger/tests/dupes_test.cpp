// Payee comparison: one table of pairs, each with the verdict in both orders where it differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fin_ledger/dupes.hpp"

namespace {

using fin_ledger::dupes::numbers;
using fin_ledger::dupes::Payee;
using fin_ledger::dupes::same_payee;
using fin_ledger::dupes::words;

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

// The keys may only narrow a search: wherever same_payee holds, in either order, the one
// payee's filed keys meet the other's probe keys. Payees are drawn from words that share
// beginnings of every length, channel words, numbers and empty pieces.
TEST(SamePayee, KeysNeverHideAMatch) {
  const std::vector<std::string> vocabulary = {
      "a",    "ab",     "abc",  "abcd", "abcde", "abce",  "abd", "é",    "éa",  "日",
      "日本", "shop",   "shop", "oak",  "elm",   "zelle", "to",  "from", "pos", "payment",
      "ach",  "online", "123",  "0042", "42",    "-",     "*",   "x1"};
  std::mt19937 random(20260101);
  std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
  std::uniform_int_distribution<int> length(0, 4);
  const auto payee = [&] {
    std::string text;
    for (int n = length(random); n > 0; --n) text += vocabulary[pick(random)] + " ";
    return text;
  };
  const auto meet = [](const Payee& filed, const Payee& probe) {
    const auto a = filed.filed_keys();
    const auto b = probe.probe_keys();
    return std::find_first_of(a.begin(), a.end(), b.begin(), b.end()) != a.end();
  };
  int matches = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string a = payee();
    const std::string b = payee();
    if (!same_payee(a, b)) continue;
    ++matches;
    EXPECT_TRUE(meet(Payee(a), Payee(b))) << '"' << a << "\" vs \"" << b << '"';
    EXPECT_TRUE(meet(Payee(b), Payee(a))) << '"' << a << "\" vs \"" << b << '"';
  }
  EXPECT_GT(matches, 1000);  // the draw reaches the rule's three ways of matching
}

TEST(SamePayee, KeysNarrow) {
  const auto meet = [](std::string_view a, std::string_view b) {
    const auto fa = Payee(a).filed_keys();
    const auto pb = Payee(b).probe_keys();
    return std::find_first_of(fa.begin(), fa.end(), pb.begin(), pb.end()) != fa.end();
  };
  EXPECT_FALSE(meet("Starbucks", "Walmart"));
  EXPECT_FALSE(meet("Zelle to", "Acme"));  // channel words only against a name
  EXPECT_FALSE(meet("ACH", "ZELLE"));      // other channels
  EXPECT_FALSE(meet("", "Acme"));
  EXPECT_TRUE(meet("ab market", "abstract art"));  // a short first word begins the other
}

}  // namespace
