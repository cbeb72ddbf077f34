/*
 * Checks how bill and statement-header facts are read from plain text, and how companies are
 * recognised in it. Most tests run a table of texts through one function and compare a flat
 * string, in which a missing value shows as "-" and an empty name stays empty. SCOPED_TRACE puts
 * the failing text into the message. The tests share no state, so a new case is usually one more
 * row in a table.
 */
#include "fin_ingest/bill.hpp"

#include <gtest/gtest.h>

#include <set>

#include "fin_core/day.hpp"
#include "fin_ingest/billers.hpp"

namespace fin_ingest::bill {
namespace {

// The overloads for money and dates let describe treat both optional kinds alike, with "-" for no
// value.
std::string show(const std::optional<Money>& m) {
  return m ? m->to_string() : "-";
}
std::string show(const std::optional<Day>& d) {
  return d ? fin_core::day::format_day(*d) : "-";
}

// "name|kind|due|minimum|due date|statement date|last4|known".
std::string describe(std::string_view text) {
  // The name and kind are plain strings, so a bill without them begins with "||", while the
  // optional fields print "-".
  const Bill b = parse_bill(text);
  return b.name + "|" + b.kind + "|" + show(b.amount_due) + "|" + show(b.minimum_due) + "|" +
         show(b.due_date) + "|" + show(b.statement_date) + "|" + b.last4.value_or("-") + "|" +
         (b.known ? "known" : "unknown");
}

TEST(BillReader, ReadsTheFactsOfABill) {
  // Several rows fix a choice between candidates. "Total Amount Due" beats an earlier "Amount
  // Due", a billing period gives its last day, and "98" is too short for a last four, so the card
  // line supplies 7788. A known company replaces the header text, as "Chase Bank" becomes "Chase",
  // and may still have no kind, as with Puget Sound Energy.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Amount Due $120.00\nDue Date 03/15/2026", "||$120.00|-|2026-03-15|-|-|unknown"},
      // Labels are tried in order, each over every line.
      {"Amount Due $80.00\nx\nx\nTotal Amount Due $120.00", "||$120.00|-|-|-|-|unknown"},
      {"Minimum Amount Due $25.00\nAmount Due $300.00", "||$300.00|$25.00|-|-|-|unknown"},
      {"Past amount due 15.00", "||-|-|-|-|-|unknown"},
      {"Amount Due\n$1,234.56.", "||$1,234.56|-|-|-|-|unknown"},
      {"Amount due: 45", "||-|-|-|-|-|unknown"},  // no decimal point: not an amount
      {"Statement Date 03/01/2026", "||-|-|-|2026-03-01|-|unknown"},
      {"Billing Period 02/01/2026 - 02/28/2026", "||-|-|-|2026-02-28|-|unknown"},
      {"Account Number: XXXX-XXXX-1234", "||-|-|-|-|1234|unknown"},
      {"Account ending in 98\nCard 5566 7788", "||-|-|-|-|7788|unknown"},
      {"ACME POWER & LIGHT CO\nAccount Summary\nAmount due 10.00",
       "Acme Power & Light||$10.00|-|-|-|-|unknown"},
      // Lines with digits, too many characters or stop words are no header candidates.
      {"Invoice 1234\nRiverside Gardening\nHILLTOP WATER DISTRICT",
       "Hilltop Water District|Water|-|-|-|-|-|unknown"},
      {"Riverside Gardening\nSeattle", "Riverside Gardening||-|-|-|-|-|unknown"},
      {"Chase Bank\nminimum payment 25.00\nBank of America",
       "Chase|Credit card|-|$25.00|-|-|-|known"},
      {"Puget Sound Energy\nAmount due 80.00", "Puget Sound Energy||$80.00|-|-|-|-|known"},
      {"GEICO\nAmount due 80.00", "GEICO|Insurance|$80.00|-|-|-|-|known"},
      {"Capital One\nAmount due 80.00", "Capital One|Credit card|$80.00|-|-|-|-|known"},
      {"Xfinity\nYour mobile line", "Xfinity|Phone|-|-|-|-|-|known"},
      {"Escrow balance", "|Mortgage|-|-|-|-|-|unknown"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(describe(text), want);
  }
  // The flat string shows only the display kind, so the biller kind is checked on its own.
  EXPECT_EQ(parse_bill("Capital One").biller_kind, billers::BillerKind::CardIssuer);
  // Empty text gives a default Bill and no error.
  EXPECT_EQ(parse_bill(""), Bill{});
}

TEST(StatementHeader, TheAccountIsReadFromItsOwnLinesNeverFromAPayee) {
  // The wanted header is written in the order institution, account, last four.
  struct Case {
    std::string_view text;
    StatementHeader want;
  };
  // The rows guard against taking facts from transactions. GEICO in a dated line is not the
  // institution, and an account named in a transfer does not replace the statement's own or fill
  // in for a missing one. An amount after the number is kept apart: "55512345 -100.00" gives 2345,
  // and "4321 2,000.00" gives 4321.
  const Case cases[] = {
      {"First Harbor Bank\nAccount: Joint Checking XXXXXX4321\nStatement period 11/01/2026 to "
       "11/30/2026\n11/03 GEICO AUTO PAY 142.10\n11/04 Transfer to savings 500.00",
       {"First Harbor Bank", "Joint Checking", "4321"}},
      // A known company far down the page is a payee, not the bank.
      {"Monthly statement\nAccount number: ****9876\n12/01 A 1.00\n12/01 B 1.00\n12/01 C 1.00\n"
       "12/01 D 1.00\n12/01 E 1.00\n12/01 F 1.00\n12/01 G 1.00\n12/01 H 1.00\n12/02 GEICO 88.00",
       {"", "", "9876"}},
      {"Cedar Valley Credit Union\nAccount Name: Everyday Savings - 000-12-5555",
       {"Cedar Valley Credit Union", "Everyday Savings", "5555"}},
      // A name after the label but no number: no last four.
      {"Account: Household", {"", "Household", std::nullopt}},
      {"Account: XX-1234\nAccount ending in 9999", {"", "", "1234"}},
      // Nothing names the bank or the account above the first dated line: a company and an
      // account below it are a payee's.
      {"Statement date 11/30/2026\nAccount: Everyday Checking ****1111\nAcme Insurance Company",
       {"", "", std::nullopt}},
      // A transfer's line names the other account, and the amount after a number is no digit
      // of it.
      {"First Bank\nSavings Account Statement\nAccount number: XXXXXX4321\n10/06/2026 Transfer "
       "from account: Everyday Checking XXXX1111 100.00",
       {"First Bank", "", "4321"}},
      {"First Bank\nChecking Account Statement\n10/06/2026 Online transfer to account: "
       "XXXXXX9876 -100.00\n10/07/2026 Online Payment Account - 55512345 -100.00",
       {"First Bank", "", std::nullopt}},
      {"Cedar Bank\nAccount - 55512345 -100.00", {"Cedar Bank", "", "2345"}},
      {"Cedar Bank\nAccount - XXXX1111 100.00", {"Cedar Bank", "", "1111"}},
      {"Account number 4321 2,000.00", {"", "", "4321"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = read_statement_header(c.text);
    // Joined into one string so that a failure shows all three parts at once; value_or makes a
    // missing last four comparable.
    EXPECT_EQ(got.institution + "|" + got.account + "|" + got.last4.value_or("-"),
              c.want.institution + "|" + c.want.account + "|" + c.want.last4.value_or("-"));
  }
}

TEST(BillReader, TellsABillByItsLabels) {
  // A bill needs both an amount label and a due-date label. Case doesn't matter, and "4/1" without
  // a year is enough beside "pay by"; either label alone is refused below.
  EXPECT_TRUE(looks_like_bill("Amount Due $120.00\nDue Date 03/15/2026"));
  EXPECT_TRUE(looks_like_bill("PLEASE PAY BY 4/1\nNEW BALANCE 5.00"));
  EXPECT_FALSE(looks_like_bill("Amount Due $120.00"));
  EXPECT_FALSE(looks_like_bill("Due Date 03/15/2026"));
}

TEST(BillReader, TidiesCompanyNames) {
  // A closing "CO", "Inc." or "LLC" is dropped, but "Corporation" and "COMPANY" stay, and "Inc"
  // alone is kept so the name doesn't become empty. Capitals are turned into title case except for
  // a short name such as "PSE", with "of" and "the" in lower case.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ACME WIDGETS CO", "Acme Widgets"},
      {"CITY OF SEATTLE", "City of Seattle"},
      {"PSE", "PSE"},
      {"Acme, Inc.", "Acme"},
      {"Inc", "Inc"},
      {"", ""},
      {"  ;Acme;  Widgets, LLC ", "Acme Widgets"},
      {"THE ÉNERGIE COMPANY", "the Énergie Company"},
      {"Acme Corporation", "Acme Corporation"},
      {"ACME 123 STORE", "Acme 123 Store"},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tidy_name(name), want);
  }
}

TEST(KnownBillers, FindsTheCompanyNamedFirstAsAWholeWord) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"Chase Bank\n" + std::string(200, 'x') + "\nBank of America", "Chase"},
      {"your purchase bank", "-"},
      {"usaaa member", "-"},
      {"USAA member", "USAA"},
      {"Pay at www.chime.com today", "Chime"},
      {"visible.com", "Visible"},
      {"Fifth Third pays Duke Energy", "Fifth Third Bank"},
      {"Pay FLORIDA POWER & LIGHT", "Florida Power & Light"},
      {"PROGRESSIVE INSURANCE", "Progressive"},
      {"xkaiser permanente", "-"},
      {"Kaiser Permanente-Nord", "Kaiser Permanente"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto found = billers::find(text);
    EXPECT_EQ(found ? std::string(found->name) : "-", want);
  }
}

TEST(KnownBillers, TableHoldsEveryRowOnceWithDistinctAliases) {
  const auto table = billers::table();
  // The row count is pinned, so adding or removing a company means changing this number too.
  EXPECT_EQ(table.size(), 111u);
  std::set<std::string_view> names, aliases;
  for (const auto& row : table) {
    // insert reports false in `second` when the name was already there, which is how duplicates
    // are caught.
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    for (auto a : row.aliases) {
      // Aliases are gathered across the whole table, so two companies can't share one. Looking
      // each one up by itself then catches an alias that leads to another company's row.
      EXPECT_TRUE(aliases.insert(a).second) << a;
      // Each alias finds its own row.
      EXPECT_EQ(billers::find(std::string(a))->name, row.name) << a;
    }
  }
}

}  // namespace
}  // namespace fin_ingest::bill
