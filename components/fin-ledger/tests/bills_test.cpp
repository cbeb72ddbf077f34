// Bill matching: windows, the company read back from a file name, and matching runs.
#include "fin_ledger/bills.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fin_ledger::bills;
using fin_core::day::make_day;
using fin_ledger::LineView;

// The date must exist, since the optional is dereferenced without a test.
Day day(int y, unsigned m, unsigned d) {
  return *make_day(y, m, d);
}

// With both dates, the window runs from the statement date to ten days after the due date: March
// 20 gives March 30.
TEST(BillWindow, Cases) {
  const auto s = day(2026, 3, 1);
  const auto d = day(2026, 3, 20);
  EXPECT_EQ(window(s, d), (Window{s, day(2026, 3, 30)}));
  // Without a due date the window ends 45 days after the statement: March 1 plus 45 days is April
  // 15.
  EXPECT_EQ(window(s, std::nullopt), (Window{s, day(2026, 4, 15)}));
  // Without a statement date it starts 35 days before the due date, and March 20 goes back to
  // February 13.
  EXPECT_EQ(window(std::nullopt, d), (Window{day(2026, 2, 13), day(2026, 3, 30)}));
  EXPECT_EQ(window(std::nullopt, std::nullopt), std::nullopt);
}

TEST(CurrentCompany, Cases) {
  struct Case {
    const char* name;
    const char* service;
    const char* want;
  };
  // The first word, here the date, is dropped, then everything from the word that begins with
  // "bill", then the service if it ends what remains. "Acme Gas Gas" with the service "Gas" keeps
  // one "Gas", because it is cut only once. "Acme.Co" shows that a dot inside the name survives.
  const Case cases[] = {
      {"2026-03-01 Acme Power Electric bill.pdf", "Electric", "Acme Power"},
      {"2026-03-01 Acme Power bill 2.pdf", "Electric", "Acme Power"},
      {"2026-03-01 City Water bill.pdf", "Water", "City"},  // the service is cut off the end
      {"2026-03-01 Acme bill.pdf", "", "Acme"},
      {"2026-03-01 bill.pdf", "", ""},
      {"2026-03-01 billing dept.pdf", "", ""},  // begins with "bill"
      {"Acme.pdf", "", "Acme"},                 // no space: nothing to drop
      {"2026-03-01 Acme Gas Gas bill", "Gas", "Acme Gas"},
      {"2026-03-01 Acme.Co Phone bill.final.pdf", "Phone", "Acme.Co"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(current_company(c.name, c.service), c.want);
  }
}

// Holds the input of one matching run. Tests add lines in day order, as nothing here sorts them.
struct Books {
  std::vector<std::string> payees;
  std::vector<LineView> lines;  // in day order
  std::vector<BillFacts> bills;
  std::unordered_map<std::int64_t, std::int64_t> links;
  // Fixed, so that overdue doesn't depend on the clock: a bill due March 20 is past, one due April
  // 10 is not.
  Day today = day(2026, 4, 1);

  void line(std::int64_t id, Day d, std::int64_t cents, std::string payee) {
    payees.push_back(std::move(payee));
    // The payee stays empty until match() fills it, because a later push_back may move the strings
    // in payees.
    lines.push_back({id, 1, d, cents, {}, std::nullopt});
  }
  std::vector<Match> match() {
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i].payee = payees[i];
    return fin_ledger::bills::match(bills, lines, links, today);
  }
  // "status id,id,...": the paid line or the candidates, by line id.
  std::vector<std::string> outcome() {
    // One text per match. " now" marks a link made by this run; a payment already in links shows
    // as "paid 2" alone.
    std::vector<std::string> out;
    for (const Match& m : match()) {
      std::string text(status_text(m.status));
      if (m.paid) text += " " + std::to_string(lines[*m.paid].id) + (m.linked_now ? " now" : "");
      for (std::size_t c : m.candidates) text += " " + std::to_string(lines[c].id);
      out.push_back(text);
    }
    return out;
  }
};

TEST(MatchBills, AmountDueWithinTheWindow) {
  Books r;
  r.line(1, day(2026, 2, 27), -8'000, "ACME POWER");  // before the window
  r.line(2, day(2026, 3, 10), -8'000, "ACME POWER");
  r.line(3, day(2026, 3, 11), 8'000, "ACME POWER");   // money in
  r.line(4, day(2026, 3, 31), -8'000, "ACME POWER");  // after it
  r.bills = {{10, false, "Acme Power", 8'000, day(2026, 3, 1), day(2026, 3, 20)}};
  EXPECT_EQ(r.outcome(), (std::vector<std::string>{"paid 2 now"}));
}

// Bill 12 has no statement date, so its window opens on March 6 and also covers the payment of
// March 10, but bill 10 has taken it. Bills 11 and 12 then differ only by due date against April
// 1.
TEST(MatchBills, TheLowerDocumentTakesTheOnlyPayment) {
  Books r;
  r.line(1, day(2026, 3, 10), -8'000, "ACME POWER");
  r.bills = {{10, false, "Acme Power", 8'000, day(2026, 3, 1), day(2026, 3, 20)},
             {11, false, "Acme Power", 8'000, day(2026, 3, 1), day(2026, 3, 20)},
             {12, false, "Acme Power", 8'000, std::nullopt, day(2026, 4, 10)}};
  EXPECT_EQ(r.outcome(), (std::vector<std::string>{"paid 1 now", "overdue", "due"}));
}

TEST(MatchBills, SuggestionsOrderAndLimit) {
  Books r;
  r.line(1, day(2026, 3, 2), -5'000, "OTHER CO");
  r.line(2, day(2026, 3, 5), -5'000, "ACME");
  r.line(3, day(2026, 3, 18), -5'000, "SOMEONE");
  r.line(4, day(2026, 3, 19), -5'000, "ACME");
  r.line(5, day(2026, 3, 22), -5'000, "THIRD");
  r.line(6, day(2026, 3, 29), -5'000, "FOURTH");
  r.bills = {{10, false, "Acme", 5'000, day(2026, 3, 1), day(2026, 3, 20)}};
  // Payments to the company first, then nearest the due date; five at most.
  EXPECT_EQ(r.outcome(), (std::vector<std::string>{"suggested 4 2 3 5 6"}));
}

TEST(MatchBills, OneCandidateLinksOnlyWhenItNamesTheCompany) {
  Books r;
  r.line(1, day(2026, 3, 10), -8'000, "CITY OF SPRINGFIELD");
  r.bills = {{10, false, "Acme Power", 8'000, day(2026, 3, 1), day(2026, 3, 20)},
             {11, false, "", 8'000, day(2026, 3, 1), day(2026, 3, 20)}};
  EXPECT_EQ(r.outcome(), (std::vector<std::string>{"suggested 1", "suggested 1"}));
}

TEST(MatchBills, CardStatementsListPaymentsToTheCardOfAnyAmount) {
  Books r;
  r.line(1, day(2026, 3, 10), -12'345, "CHASE CARD PAYMENT");
  r.line(2, day(2026, 3, 11), -99, "GROCER");
  r.bills = {{10, true, "Chase", 50'000, day(2026, 3, 1), day(2026, 3, 20)},
             {11, true, "", std::nullopt, day(2026, 3, 1), day(2026, 3, 20)}};
  EXPECT_EQ(r.outcome(), (std::vector<std::string>{"suggested 1", "overdue"}));
}

TEST(MatchBills, LinksAndTheirLines) {
  Books r;
  r.line(1, day(2026, 3, 10), -8'000, "ACME");
  r.line(2, day(2026, 3, 12), -8'000, "ACME");
  r.links = {{10, 2}, {11, 999}};  // 999 is gone: bill 11 is matched again
  r.bills = {{10, false, "Acme", 8'000, day(2026, 3, 1), day(2026, 3, 20)},
             {11, false, "Acme", 8'000, day(2026, 3, 1), day(2026, 3, 20)},
             {12, false, "Acme", std::nullopt, std::nullopt, std::nullopt}};
  EXPECT_EQ(r.outcome(), (std::vector<std::string>{"paid 2", "paid 1 now", "due"}));
}

// No lines are added, so the status comes from the due date alone: April 1 is today and still due,
// March 31 is overdue.
TEST(MatchBills, OverdueOnlyStrictlyBeforeToday) {
  Books r;
  r.bills = {{10, false, "Acme", 1, std::nullopt, day(2026, 4, 1)},
             {11, false, "Acme", 1, std::nullopt, day(2026, 3, 31)}};
  EXPECT_EQ(r.outcome(), (std::vector<std::string>{"due", "overdue"}));
}

}  // namespace
