// fin_ledger/bills.hpp: matching scanned bills to the payments that settled them, and reading
// the company back out of a bill's library file name. Pure values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fin_core/day.hpp"
#include "fin_ledger/ledger_line.hpp"

namespace fin_ledger::bills {

using fin_core::day::Day;

// At most this many candidate payments are offered for a bill.
inline constexpr std::size_t kMaxCandidates = 5;

struct Window {
  Day first;
  Day last;  // both included
  bool operator==(const Window&) const = default;
};

// The days in which a bill's payment is sought: from the statement date (or 35 days before the
// due date) to 10 days after the due date (or 45 after the statement date). None without dates.
std::optional<Window> window(std::optional<Day> statement, std::optional<Day> due);

// The company part of a bill's library file name ("2026-03-01 Acme Power Electric bill.pdf"
// gives "Acme Power" for the service "Electric"); empty when there is none.
std::string current_company(std::string_view file_name, std::string_view service);

// What matching needs of one bill document.
struct BillFacts {
  std::int64_t document = 0;
  bool card_statement = false;  // a credit-card statement, not a bill
  std::string company;          // as shown: the person's name for it when there is one
  std::optional<std::int64_t> amount_due;
  std::optional<Day> statement;
  std::optional<Day> due;
};

enum class Status { Paid, Suggested, Overdue, Due };
// "paid", "suggested", "overdue", "due".
std::string_view status_text(Status status);

struct Match {
  Status status = Status::Due;
  std::optional<std::size_t> paid;      // position in the lines of the linked payment
  std::vector<std::size_t> candidates;  // positions, best first; empty when paid
  bool linked_now = false;              // this run links the bill to `paid`
  bool operator==(const Match&) const = default;
};

// One matching run over `bills` (ascending document id) against every line (day, then id
// order). `links` maps documents to their linked lines; a link to a line that no longer exists
// counts as none. A payment is a line of money out within the bill's window, linked to no
// document, of exactly the amount due, or, for a card statement with a company, paid to it.
// Payments to the company come first, then those nearest the due date. A bill links by itself
// to its one candidate when it is no card statement and the payment names its company; later
// bills then skip that line. Gives one match per bill, in order.
std::vector<Match> match(std::span<const BillFacts> bills, std::span<const LineView> lines,
                         const std::unordered_map<std::int64_t, std::int64_t>& links, Day today);

}  // namespace fin_ledger::bills
