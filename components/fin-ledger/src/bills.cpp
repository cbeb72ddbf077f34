// bills.cpp: bill matching. Lines are searched by binary search of each bill's day window.
#include "fin_ledger/bills.hpp"

#include <algorithm>
#include <unordered_set>

#include "fin_core/text.hpp"
#include "fin_ledger/dupes.hpp"

namespace fin_ledger::bills {

using std::chrono::days;

// Finds the ledger line that paid each bill, or the lines that might have. An existing link
// decides first; otherwise window gives the days to search, and match gathers money-out lines
// there by amount or company, then settles on one or suggests several. The lines must be in
// ascending day order, and bills are handled in the order given, an earlier one taking a line
// before a later one.
std::optional<Window> window(std::optional<Day> statement, std::optional<Day> due) {
  // Both ends are inclusive in the search. A statement of 1 March without a due date covers 1
  // March to 15 April.
  if (statement && due) return Window{*statement, *due + days(10)};
  if (statement) return Window{*statement, *statement + days(45)};
  if (due) return Window{*due - days(35), *due + days(10)};
  return std::nullopt;
}

// Drops the extension and the first word, then cuts at the last " bill": "03 Acme Power bill.pdf"
// gives "Acme Power", and with the service "Power" just "Acme". A name without a blank keeps its
// first word.
std::string current_company(std::string_view file_name, std::string_view service) {
  std::string_view rest = file_name;
  if (const auto dot = rest.rfind('.'); dot != std::string_view::npos) rest = rest.substr(0, dot);
  if (const auto space = rest.find(' '); space != std::string_view::npos)
    rest = rest.substr(space + 1);
  if (rest.starts_with("bill")) return {};
  std::size_t end = rest.rfind(" bill");
  if (end == std::string_view::npos) end = rest.size();
  // The service is sought with a blank before it and only ahead of " bill", so a name that begins
  // with the service is not cut to nothing.
  if (!service.empty()) {
    const std::string spaced = " " + std::string(service);
    if (const auto at = rest.substr(0, end).rfind(spaced); at != std::string_view::npos) end = at;
  }
  return fin_core::text::trim(rest.substr(0, end));
}

std::string_view status_text(Status status) {
  switch (status) {
    case Status::Paid:
      return "paid";
    case Status::Suggested:
      return "suggested";
    case Status::Overdue:
      return "overdue";
    case Status::Due:
      return "due";
  }
  return "due";
}

std::vector<Match> match(std::span<const BillFacts> bills, std::span<const LineView> lines,
                         const std::unordered_map<std::int64_t, std::int64_t>& links, Day today) {
  std::unordered_map<std::int64_t, std::size_t> position;
  position.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) position.emplace(lines[i].id, i);
  std::unordered_set<std::int64_t> linked_lines;
  // Lines linked to any document are barred, even when that document is not among these bills.
  for (const auto& [document, line] : links) linked_lines.insert(line);

  // Each payee read once for the whole run.
  std::unordered_map<std::string_view, dupes::Payee> payees;
  // The keys view the payee texts of the lines, which must outlive the map. References handed out
  // stay valid while it grows, because an unordered_map never moves its elements.
  const auto payee_of = [&](std::string_view text) -> const dupes::Payee& {
    return payees.try_emplace(text, text).first->second;
  };

  std::vector<Match> out;
  out.reserve(bills.size());
  for (const BillFacts& bill : bills) {
    Match m;
    if (const auto link = links.find(bill.document); link != links.end()) {
      // A link to a line that is not in the list does not count as paid; the bill goes on to the
      // ordinary search.
      if (const auto at = position.find(link->second); at != position.end()) {
        m.status = Status::Paid;
        m.paid = at->second;
        out.push_back(std::move(m));
        continue;
      }
    }
    const auto range = window(bill.statement, bill.due);
    if (range) {
      const std::optional<dupes::Payee> company =
          bill.company.empty() ? std::nullopt : std::optional<dupes::Payee>(bill.company);
      const auto names_company = [&](std::size_t i) {
        return company && dupes::same_payee(*company, payee_of(lines[i].payee));
      };
      struct Candidate {
        std::size_t at;
        bool other_payee;
        std::int64_t distance;
      };
      std::vector<Candidate> found;
      auto it = std::lower_bound(lines.begin(), lines.end(), range->first,
                                 [](const LineView& l, Day d) { return l.day < d; });
      for (; it != lines.end() && it->day <= range->last; ++it) {
        const auto i = static_cast<std::size_t>(it - lines.begin());
        if (it->cents >= 0 || linked_lines.contains(it->id)) continue;
        // Widened before negating, since the lowest 64-bit value has no positive counterpart.
        const bool amount = bill.amount_due && static_cast<__int128>(*bill.amount_due) ==
                                                   -static_cast<__int128>(it->cents);
        // A card statement also accepts a payment of a different amount, provided the payee names
        // its company.
        const bool paid_to = !amount && bill.card_statement && names_company(i);
        if (!amount && !paid_to) continue;
        const bool other = !(paid_to || names_company(i));
        const std::int64_t distance = bill.due ? std::abs((it->day - *bill.due).count()) : 0;
        found.push_back({i, other, distance});
      }
      // Lines naming the company come first, then those nearest the due date. Without a due date
      // every distance is 0, and the stable sort keeps day order.
      std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.other_payee != b.other_payee) return !a.other_payee;
        return a.distance < b.distance;
      });
      if (found.size() > kMaxCandidates) found.resize(kMaxCandidates);
      // Only a lone candidate that names the company is linked without asking, and never for a
      // card statement. Barring the line at once keeps a later bill of the same amount from
      // claiming the same payment.
      if (found.size() == 1 && !bill.card_statement && !found.front().other_payee) {
        m.status = Status::Paid;
        m.paid = found.front().at;
        m.linked_now = true;
        linked_lines.insert(lines[found.front().at].id);
        out.push_back(std::move(m));
        continue;
      }
      for (const Candidate& c : found) m.candidates.push_back(c.at);
      if (!m.candidates.empty()) m.status = Status::Suggested;
    }
    // A bill due today is not yet overdue, and one with suggestions stays Suggested however late
    // it is.
    if (m.status == Status::Due && bill.due && *bill.due < today) m.status = Status::Overdue;
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace fin_ledger::bills
