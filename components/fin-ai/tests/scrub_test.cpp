// Masking of account-like numbers in prompt text: tables of cases, then generated account and
// card numbers of 8 to 19 digits, plain and grouped, embedded in payees.
#include <gtest/gtest.h>

#include "fin_ai/scrub.hpp"
#include "generated_numbers.hpp"

namespace {

using fin_ai::scrub::mask_account_numbers;
using fin_ai::scrub::mask_amounts;
using fin_ai::scrub::scrub;
using fin_ai::scrub::statement_header;

using Row = std::pair<const char*, const char*>;

TEST(Scrub, Cases) {
  const Row cases[] = {
      {"AMAZON 4111 1111 1111 1111", "AMAZON #"},
      {"AMAZON 4111-1111-1111-1111 WA", "AMAZON # WA"},
      {"ACH DEBIT 123456789012", "ACH DEBIT #"},
      {"REF 12345 PAID", "REF # PAID"},
      {"STORE #1234", "STORE #1234"},
      {"TOTAL 1,234.56 ON 01/15/2026", "TOTAL 1,234.56 ON 01/15/2026"},
      {"CHAIN 123-456-789", "CHAIN 123-456-789"},
      {"1234-5678-9012", "#"},
      {"PAYEE $123456789012", "PAYEE $#"},
      {"line one\r\nline two", "line one  line two"},
      {"   ", ""},
      {"", ""},
      {"0123456789012345678901234567890123456789012345678901234567890123456789", "#"},
      {"A very long description that keeps going well past sixty characters in all",
       "A very long description that keeps going well past sixty cha"},
      {"ÉPICERIE Ünïcode 99999", "ÉPICERIE Ünïcode #"},
      // An address is masked before the cut, which would leave it unreadable as one.
      {"REFUND FROM SHOP TO ann.lee@example.com FOR ORDER OF JANUARY",
       "REFUND FROM SHOP TO [email] FOR ORDER OF JANUARY"},
      {"ZELLE TO ANN SMITH-JONES ACCT 95216377 REF bob.okafor@example.com",
       "ZELLE TO ANN SMITH-JONES ACCT # REF [email]"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(scrub(in), want);
  }
}

TEST(MaskAccountNumbers, Cases) {
  const Row cases[] = {
      {"Account: 1234567890", "Account: …7890"},
      {"Card 4111 1111 1111 1234 ends", "Card …1234 ends"},
      // Chains of fewer than 12 digits are references, not account numbers.
      {"Acct 1234-5678", "Acct 1234-5678"},
      {"Acct 123-456-789", "Acct 123-456-789"},
      {"Ref 1234 5678 ok", "Ref 1234 5678 ok"},
      {"Acct 952 163 77 and 4111-1111-1111-11", "Acct 952 163 77 and …1111"},
      {"Due 2026-01-15, ref 12 345", "Due 2026-01-15, ref 12 345"},
      {"Ref 1234", "Ref 1234"},
      {"Lines\nkept 123456", "Lines\nkept …3456"},
      {"Date 2026-01-15", "Date 2026-01-15"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(mask_account_numbers(in), want);
  }
}

TEST(GroupedNumbers, ReplacementSeesTheDigits) {
  std::string seen;
  const auto out =
      fin_ai::scrub::mask_grouped_numbers("x 1234 5678 9012.50 y", [&](std::u32string_view d) {
        seen.assign(d.begin(), d.end());
        return std::string("N");
      });
  // The last group is part of a decimal, so the chain holds only two groups: too few digits.
  EXPECT_EQ(out, "x 1234 5678 9012.50 y");
  EXPECT_EQ(fin_ai::scrub::mask_grouped_numbers("1234 5678 9012 3456.78",
                                                [&](std::u32string_view d) {
                                                  seen.assign(d.begin(), d.end());
                                                  return std::string("N");
                                                }),
            "N 3456.78");
  EXPECT_EQ(seen, "123456789012");
}

TEST(MaskAmounts, Cases) {
  const Row cases[] = {
      {"Ending Balance $12,345.67", "Ending Balance [amount]"},
      {"Opening balance,1234.56", "Opening balance,[amount]"},
      {"Available: $ 80", "Available: [amount]"},
      {"Credit limit -2,500.00 CR", "Credit limit -[amount] CR"},
      {"Period 01.01.2026 to 31.01.2026", "Period 01.01.2026 to 31.01.2026"},
      {"Account …4321, 3 items", "Account …4321, 3 items"},
      {"Rate 1.5%", "Rate 1.5%"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(mask_amounts(in), want);
  }
}

TEST(StatementHeader, StopsAtTheTransactions) {
  EXPECT_EQ(statement_header("First Bank Checking 123456789\r\n01/15/2026,Coffee,-4.50\r\n"),
            "First Bank Checking …6789\n");
  EXPECT_EQ(statement_header("Bank\n2026-01-15,Coffee,-4.50\n"), "Bank\n");
  EXPECT_EQ(
      statement_header("OFXHEADER:100\n<BANKACCTFROM><ACCTID>9876543210\n<STMTTRN>\n<TRNAMT>-5\n"),
      "OFXHEADER:100\n<BANKACCTFROM><ACCTID>…3210\n");
  EXPECT_EQ(statement_header("Acme Bank\n\n  Balance: $1,234.56  \nAccount 1234 5678\n"),
            "Acme Bank\nBalance: [amount]\nAccount 1234 5678\n");
}

TEST(StatementHeader, LooksAtTwentyFiveLinesAndSevenHundredCharacters) {
  std::string many;
  for (int i = 0; i < 30; ++i)
    many += "line " + std::string(1, static_cast<char>('a' + i % 26)) + "\n";
  const auto h = statement_header(many);
  EXPECT_EQ(std::count(h.begin(), h.end(), '\n'), 25);
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += std::string(100, 'w') + "\n";
  EXPECT_EQ(statement_header(wide).size(), 700U);
  // A character cut by the 4,000-byte limit reads as a replacement character, never half a byte.
  const std::string cut = std::string(3999, 'x') + "é";
  EXPECT_EQ(statement_header(cut).size(), 700U);
}

// Whether five or more consecutive digits of `digits` survive in `text`, separators ignored.
bool leaks(const std::string& text, const std::string& digits) {
  std::string only;
  for (const char c : text) {
    if (c >= '0' && c <= '9')
      only += c;
    else if (c != ' ' && c != '-')
      only += '|';
  }
  for (std::size_t i = 0; i + 5 <= digits.size(); ++i) {
    if (only.find(digits.substr(i, 5)) != std::string::npos) return true;
  }
  return false;
}

TEST(GeneratedNumbers, NoneSurviveBeyondTheLastFour) {
  for (const auto& g : fin_ai::testing::generated_numbers()) {
    SCOPED_TRACE(g.written);
    const std::string payee = "POS PURCHASE " + g.written + " SHELL OIL";
    // Plain runs and chains of 12+ digits are hidden; a shorter chain is a reference, whose
    // groups are left as written unless one of them is itself a run of 5+ digits.
    if (g.grouped && g.digits.size() < 12) {
      std::size_t run = 0;
      std::size_t longest = 0;
      for (const char c : g.written) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      if (longest < 5) {
        EXPECT_EQ(mask_account_numbers(payee), payee);
      }
      continue;
    }
    const std::string masked = mask_account_numbers(payee);
    EXPECT_FALSE(leaks(masked, g.digits)) << masked;
    EXPECT_NE(masked.find("…" + g.digits.substr(g.digits.size() - 4)), std::string::npos) << masked;
    EXPECT_FALSE(leaks(scrub(payee), g.digits)) << scrub(payee);
  }
}

}  // namespace
