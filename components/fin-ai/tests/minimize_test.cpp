// What the cloud may see: addresses, numbers and names masked; names restored in the answer.
#include <gtest/gtest.h>

#include "fin_ai/minimize.hpp"
#include "generated_numbers.hpp"

namespace {

using fin_ai::minimize::mask_emails;
using fin_ai::minimize::mask_numbers;
using fin_ai::minimize::minimize;
using fin_ai::minimize::Pair;
using fin_ai::minimize::restore;

using Row = std::pair<const char*, const char*>;

TEST(MaskEmails, Cases) {
  const Row cases[] = {
      {"write to ann.lee@example.com today", "write to [email] today"},
      {"<ann@example.com>, then", "<[email]>, then"},
      {"(\"bob@mail.example.org\");\n", "(\"[email]\");\n"},
      {"@handle on x.com", "@handle on x.com"},
      {"mail ann@example.com.", "mail ann@example.com."},
      {"ann@localhost only", "ann@localhost only"},
      {"two\tann@a.io\u00a0b@c.de", "two\t[email]\u00a0[email]"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(mask_emails(in), want);
  }
}

TEST(MaskNumbers, Cases) {
  // Grouping lowers the limit: "+1 (555) 123-4567" and "(555)1234567" are masked with 11 and 10
  // digits, while the plain "5551234567" stays. In "1234 5678 9012 3456.78" the last group belongs
  // to an amount, so the chain is the 12 digits before it. Dates, versions and amounts with a
  // thousands comma are left alone.
  const Row cases[] = {
      {"card 1234-5678-9012 end", "card [number] end"},
      {"$1234-5678-9012", "$1234-5678-9012"},  // the chain after the amount has eight digits
      // Chains of fewer than 12 digits are no account numbers.
      {"id 123-456-789", "id 123-456-789"},
      {"Ref 1234 5678 ok", "Ref 1234 5678 ok"},
      {"acct 1234 5678 9012 34", "acct [number]"},
      {"owed $12,345.67 now", "owed $12,345.67 now"},
      {"1234 5678 9012 3456.78", "[number] 3456.78"},
      {"call +1 (555) 123-4567 now", "call [number] now"},
      {"call 5551234567 now", "call 5551234567 now"},
      {"on 2026-01-15", "on 2026-01-15"},
      {"ref 123456789012345", "ref [number]"},
      {"(555)1234567", "[number]"},
      {"v1.2.3", "v1.2.3"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(mask_numbers(in), want);
  }
}

// Appends each pair to the masked text, so one string checks the wording, the pairs and their
// order.
std::string show(const fin_ai::minimize::Minimized& m) {
  std::string out = m.text;
  for (const auto& p : m.pairs) out += " | " + p.placeholder + "=" + p.text;
  return out;
}

TEST(Minimize, Names) {
  struct Case {
    const char* prompt;
    std::vector<std::string> names;
    const char* want;
  };
  // Names match whole words in any letter case, É and é included, so "Annabel" stays when the name
  // is Ann. A full name is taken before its parts, and a part standing alone gets its own letter:
  // "Ann" after "Ann Smith" becomes Person C. Each pair keeps the text as written in the prompt,
  // so ANN SMITH comes back in capitals. Spaces around a given name are ignored, and the
  // one-letter name J isn't masked. The address in the last row is masked as an address, not as a
  // name.
  const Case cases[] = {
      {"Ann Smith and Bob Smith met; Ann left",
       {"Ann Smith", "Bob Smith"},
       "Person A and Person B met; Person C left | Person A=Ann Smith | Person B=Bob Smith | "
       "Person C=Ann"},
      {"Annabel and ann", {"Ann"}, "Annabel and Person A | Person A=ann"},
      {"ANN SMITH paid Ann",
       {" Ann Smith "},
       "Person A paid Person B | Person A=ANN SMITH | Person B=Ann"},
      {"J paid", {"J"}, "J paid"},
      // The first name, a middle initial and the family name in capitals: no name survives.
      {"ACCOUNT HOLDER ANN M SMITH-JONES",
       {"Ann Smith-Jones"},
       "ACCOUNT HOLDER Person A M Person B | Person A=ANN | Person B=SMITH-JONES"},
      {"Mary Ann Lee and LEE",
       {"Mary Ann Lee"},
       "Person A and Person B | Person A=Mary Ann Lee | Person B=LEE"},
      {"Élodie ÉLODIE", {"élodie"}, "Person A Person B | Person A=Élodie | Person B=ÉLODIE"},
      {"mail ann@x.org, Ann", {"Ann"}, "mail [email], Person A | Person A=Ann"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    EXPECT_EQ(show(minimize(c.prompt, c.names)), c.want);
  }
}

TEST(Minimize, TwentySixPlaceholdersAtMost) {
  std::vector<std::string> names;
  std::string prompt;
  for (int i = 0; i < 27; ++i) {
    // Makes distinct names in order: 0 gives Qaa, 25 gives Qaz and 26 gives Qba.
    names.push_back(std::string("Q") + static_cast<char>('a' + i / 26) +
                    static_cast<char>('a' + i % 26));
    prompt += names.back() + " ";
  }
  const auto m = minimize(prompt, names);
  ASSERT_EQ(m.pairs.size(), 26U);
  EXPECT_EQ(m.pairs.back(), (Pair{"Person Z", "Qaz"}));
  // The 27th name gets no placeholder and stays as written. The space added after each name lets
  // this search match it as a whole word.
  EXPECT_NE(m.text.find(" Qba "), std::string::npos) << m.text;
}

// Every occurrence of a placeholder is replaced, not just the first, and an empty list of pairs
// leaves the text alone. The last check is the round trip: restoring with the pairs from minimize
// gives the prompt back.
TEST(Restore, PutsNamesBackEverywhere) {
  const std::vector<Pair> pairs{{"Person A", "Ann"}, {"Person B", "BOB"}};
  EXPECT_EQ(restore("Person A and Person B; Person A again", pairs), "Ann and BOB; Ann again");
  EXPECT_EQ(restore("Person A", {}), "Person A");
  const auto m = minimize("Ann Lee pays", {"Ann Lee"});
  EXPECT_EQ(restore(m.text, m.pairs), "Ann Lee pays");
}

// Numbers of 12 or more digits, plain or grouped, never reach the cloud whole, and neither do
// grouped ones of 10 or 11 digits (they read as phone numbers). Shorter ones are the books' own
// masking's job.
TEST(MaskNumbers, GeneratedNumbersInPayees) {
  for (const auto& g : fin_ai::testing::generated_numbers()) {
    // Skips the numbers that are too short to be masked: a plain one of 11 digits is passed over,
    // a grouped one of 11 is tested.
    if (g.digits.size() < (g.grouped ? 10u : 12u)) continue;
    const std::string prompt = "Payee: WIRE TO " + g.written + " BOSTON MA";
    SCOPED_TRACE(prompt);
    // The written form, separators included, must become a single mark, with the words on both
    // sides untouched.
    EXPECT_EQ(mask_numbers(prompt), "Payee: WIRE TO [number] BOSTON MA");
  }
}

}  // namespace
