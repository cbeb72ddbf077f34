// Recorded estimated payments, their checks, and the search for bank lines that paid them.
#include "fin_ledger/est_payments.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace fin_ledger::est_payments {
namespace {

Day day(int y, unsigned m, unsigned d) {
  return *fin_core::day::make_day(y, m, d);
}

// The text is trimmed and compared without regard to case, and a blank one means federal. The
// error quotes the trimmed, lower-cased text, not the input as typed.
TEST(EstPayments, KindOfAPayment) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" State ", "state"},
      {"", "federal"},
      {"  ", "federal"},
      {"FEDERAL", "federal"},
      {"local", "A payment is federal or state, not local."},
      {" LOCAL ", "A payment is federal or state, not local."},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto got = kind_of(text);
    // Value and error are folded into one string, so a single table covers both outcomes.
    EXPECT_EQ(got ? std::string(*got) : got.error(), want);
  }
}

// Short names such as IRS must stand as a word, so "IRS-TREAS" matches and "FIRS" does not. Longer
// phrases match anywhere in the text, but they must be complete: "FIRST STATE BANK" has STATE
// without TAX and gives nothing.
TEST(EstPayments, PaymentKindFromPayeeWords) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"IRS USATAXPYMT 123", "federal"},
      {"ACH IRS-TREAS", "federal"},  // the word IRS
      {"irs payment", "federal"},
      {"FIRST STATE BANK", std::nullopt},
      {"CA FRANCHISE TAX BD", "state"},
      {"NYS DTF PIT", std::nullopt},
      {"Mass DOR payment", "state"},
      {"EFTPS*DIRECT", "federal"},
      {"Form 1040-ES voucher", "federal"},
      {"US TREAS 310 TAX PMT", "federal"},
      {"FIRS COFFEE", std::nullopt},  // IRS inside a word is no word
      {"DORA THE BAKER", std::nullopt},
      {"Comptroller of Maryland", "state"},
      {"DEPT OF REVENUE", "state"},  // holds "DEPT OF REV"
      {"STATE  TAX", std::nullopt},  // containment is of the text, two blanks and all
      {"", std::nullopt},
  };
  for (const auto& [payee, want] : cases) {
    SCOPED_TRACE(payee);
    EXPECT_EQ(payment_kind(payee), want);
  }
}

// The whole name has to match after trimming and ignoring case. "Estimated tax payment" fails
// although it contains a matching name.
TEST(EstPayments, TaxPaymentCategories) {
  const std::pair<std::string_view, bool> cases[] = {
      {" Estimated Taxes ", true},
      {"FEDERAL INCOME TAX", true},
      {"state tax", true},
      {"Income Taxes", true},
      {"Taxes", false},
      {"property tax", false},
      {"Estimated tax payment", false},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_tax_payment_category(name), want);
  }
}

// Reads the stored text and writes it back, so the expected text shows what survives a round trip;
// a failed read gives its error instead.
std::string list_of(std::string_view text) {
  const auto got = read_list(text);
  return got ? write_list(*got) : got.error();
}

// A payment may be stored as an object or as an array of exactly six values, and is written as an
// object in a fixed field order. Unknown fields are dropped and a missing txnId becomes null,
// while the other fields are required. Reading does not check the day or the kind, so "x" and
// "State" come back unchanged, but it does enforce the largest amount and the 32-bit range of the
// year.
TEST(EstPayments, StoredList) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"([{"id":1,"year":2026,"day":"2026-04-15","cents":500,"kind":"federal","txnId":7,"x":0}])",
       R"([{"id":1,"year":2026,"day":"2026-04-15","cents":500,"kind":"federal","txnId":7}])"},
      {R"([{"id":2,"year":2026,"day":"x","cents":1,"kind":"State"}])",
       R"([{"id":2,"year":2026,"day":"x","cents":1,"kind":"State","txnId":null}])"},
      {R"([[3,2025,"2026-01-15",9,"state",null]])",
       R"([{"id":3,"year":2025,"day":"2026-01-15","cents":9,"kind":"state","txnId":null}])"},
      {R"([[3,2025,"2026-01-15",9,"state"]])", "invalid length 5, expected 6 elements"},
      {R"([[3,2025,"2026-01-15",9,"state",null,1]])", "invalid length 7, expected 6 elements"},
      {R"([{"id":1,"year":2026,"day":"2026-04-15","cents":5}])", "missing field `kind`"},
      {R"([{"id":1,"id":2,"year":2026,"day":"d","cents":5,"kind":"state"}])",
       "duplicate field `id`"},
      {R"([{"id":1,"year":2026,"day":"d","cents":5.5,"kind":"state"}])",
       "invalid type for field `cents`: expected an integer"},
      {R"([{"id":1,"year":2147483648,"day":"d","cents":5,"kind":"state"}])",
       "invalid value: integer `2147483648`, expected i32"},
      {R"([{"id":1,"year":2026,"day":"d","cents":100000000001,"kind":"state"}])",
       "That amount is too large."},
      {R"({"id":1})", "invalid type: expected a sequence of payments"},
      {"[]", "[]"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(list_of(text), want);
  }
}

TEST(EstPayments, AYearsPaymentsAndTotals) {
  const std::vector<EstPayment> list{
      {4, 2026, "2026-06-15", 300, "state", std::nullopt},
      {2, 2026, "2026-06-15", 200, "federal", std::nullopt},
      {1, 2026, "2026-04-15", 100, "State", std::nullopt},  // not exactly "state": federal
      {3, 2025, "2026-01-15", 999, "state", std::nullopt},
  };
  std::vector<std::int64_t> ids;
  for (const auto& p : of_year(list, 2026)) ids.push_back(p.id);
  // Payments are sorted by day, then by id: 1 is from April, and 2 and 4 share June 15.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 4}));
  // The first amount is federal, 100 + 200, and the second is state. The two sums cover the year
  // completely because any kind other than the exact "state" falls to federal.
  EXPECT_EQ(paid_for_year(list, 2026), (Paid{300, 300}));
  EXPECT_EQ(paid_for_year(list, 2025), (Paid{0, 999}));
  EXPECT_EQ(paid_for_year(list, 2024), (Paid{0, 0}));
}

// The checks run in the order date, amount above zero, largest amount, kind, and the first failure
// is the one reported. Thus "2026-4-15" with 0 and "local" reports the date. The largest payment
// itself is accepted, and a blank kind becomes federal.
TEST(EstPayments, NewPaymentChecks) {
  struct Case {
    std::string_view day;
    std::int64_t cents;
    std::string_view kind;
    std::string_view want;
  };
  const Case cases[] = {
      {" 2026-04-15 ", 500, " State ", "2026-04-15 500 state"},
      {"2026-04-15", kLargestPayment, "", "2026-04-15 100000000000 federal"},
      {"2026-4-15", 0, "local", "Enter the date as YYYY-MM-DD."},  // checked in this order
      {"2026-02-30", 500, "", "Enter the date as YYYY-MM-DD."},
      {"2026-04-15", 0, "local", "Enter what was paid, more than zero."},
      {"2026-04-15", -5, "", "Enter what was paid, more than zero."},
      {"2026-04-15", kLargestPayment + 1, "local", "That amount is too large."},
      {"2026-04-15", std::numeric_limits<std::int64_t>::max(), "", "That amount is too large."},
      {"2026-04-15", 5, "local", "A payment is federal or state, not local."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    const auto got = check_new(c.day, c.cents, c.kind);
    EXPECT_EQ(got ? fin_core::day::format_day(got->day) + " " + std::to_string(got->cents) + " " +
                        std::string(got->kind)
                  : got.error(),
              c.want);
  }
}

TEST(EstPayments, IdsRecordingAndRemoving) {
  std::vector<EstPayment> list{{1, 2026, "2026-04-15", 5, "federal", 10},
                               {2, 2026, "2026-04-15", 5, "federal", std::nullopt},
                               {5, 2025, "2026-01-15", 5, "state", 11}};
  // The next id is one above the largest, so the gap at 3 and 4 is not filled.
  EXPECT_EQ(next_id(list), 6);
  EXPECT_TRUE(counts_line(list, 11));  // whatever the year
  EXPECT_FALSE(counts_line(list, 12));
  // append gives the payment its id, adds it at the end of the list and returns it. The day is
  // stored as text.
  const EstPayment added = append(list, 2026, {day(2026, 6, 15), 700, "state"}, 12);
  EXPECT_EQ(added, (EstPayment{6, 2026, "2026-06-15", 700, "state", 12}));
  EXPECT_EQ(list.back(), added);
  // The result tells whether a payment with that id was there, which is why the second removal of
  // 5 returns false.
  EXPECT_TRUE(remove(list, 5));
  EXPECT_FALSE(counts_line(list, 11));  // the line is free to be recorded again
  EXPECT_FALSE(remove(list, 5));
  for (const std::int64_t id : {1, 2, 6}) EXPECT_TRUE(remove(list, id));
  // Ids are worked out from the current list alone, so an emptied list starts again at 1.
  EXPECT_EQ(next_id(list), 1);
  // The largest id cannot grow: the smallest unused one serves.
  const std::vector<EstPayment> full{
      {std::numeric_limits<std::int64_t>::max(), 2026, "", 1, "", {}},
      {1, 2026, "", 1, "", {}},
      {2, 2026, "", 1, "", {}}};
  // One above the largest would overflow here, and 1 and 2 are taken, which leaves 3.
  EXPECT_EQ(next_id(full), 3);
}

TEST(EstPayments, FoundLines) {
  const std::vector<PaymentLine> lines{
      {1, day(2026, 4, 14), "IRS USATAXPYMT", -250000, "Groceries"},
      {2, day(2026, 4, 14), "IRS USATAXPYMT", 250000, std::nullopt},  // money in
      {3, day(2026, 4, 15), "IRS USATAXPYMT", -100, "Transfer"},
      {4, day(2026, 4, 15), "IRS USATAXPYMT", -100, std::nullopt},  // already recorded
      {5, day(2026, 5, 1), "Online payment", -300, " State Income Tax "},
      {6, day(2026, 5, 2), "Online payment", -400, "Federal Taxes"},
      {7, day(2026, 5, 3), "Online payment", -500, std::nullopt},
      {8, day(2026, 5, 4), "CA FRANCHISE TAX BD", -600, "Federal Taxes"},  // payee first
      {9, day(2026, 5, 5), "IRS", -(kLargestPayment + 1), std::nullopt},   // cannot be recorded
      {10, day(2026, 5, 6), "IRS", std::numeric_limits<std::int64_t>::min(), std::nullopt},
  };
  const std::vector<EstPayment> recorded{{1, 2025, "2026-01-15", 100, "federal", 4}};
  // Ordered JSON keeps the members in the order they were added, so the result can be compared as
  // text.
  fin_core::json::OrderedJson got = fin_core::json::OrderedJson::array();
  for (const auto& f : found(lines, recorded)) got.push_back(to_json(f));
  EXPECT_EQ(
      fin_core::json::write(got),
      R"([{"txnId":1,"day":"2026-04-14","payee":"IRS USATAXPYMT","cents":250000,"kind":"federal"},)"
      R"({"txnId":5,"day":"2026-05-01","payee":"Online payment","cents":300,"kind":"state"},)"
      R"({"txnId":6,"day":"2026-05-02","payee":"Online payment","cents":400,"kind":"federal"},)"
      R"({"txnId":8,"day":"2026-05-04","payee":"CA FRANCHISE TAX BD","cents":600,"kind":"state"}])");
}

}  // namespace
}  // namespace fin_ledger::est_payments
