// receipts.cpp: receipt matching by amount and day window through the store's index.
#include "fin_app/library/receipts.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "books/sweep.hpp"
#include "fin_app/app.hpp"
#include "fin_app/budgets/bills.hpp"
#include "fin_core/money.hpp"
#include "fin_db/documents.hpp"
#include "fin_db/dupes.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/receipts.hpp"
#include "fin_ingest/receipt.hpp"

namespace fin_app::receipts {

using fin_core::json::OrderedJson;
using fin_db::ledger::Txn;
using Day = fin_core::day::Day;

// Links receipts in the library to ledger lines by amount, day and merchant. match_in parses the
// documents of kind Receipt, loads the stored links and takes the receipts in id order: a link to
// a line still in the books is kept, otherwise lines of a fitting amount are looked up and the
// receipt ends as linked, suggested, duplicate or unmatched. links and taken are updated as the
// pass goes, so a line linked to one receipt is not offered to a later one. match_receipts runs
// the pass inside one sweep, and link_receipt and unlink_receipt change single links on request.
TxnRef tref(const Txn& line) {
  return {line.id, fin_core::day::format_day(line.day), line.payee, line.cents.cents()};
}

OrderedJson to_json(const ReceiptItem& item) {
  const auto opt = [](const auto& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); };
  OrderedJson candidates = OrderedJson::array();
  for (const auto& c : item.candidates) candidates.push_back(bills::to_json(c));
  OrderedJson out = OrderedJson::object();
  out["documentId"] = item.document_id;
  out["name"] = item.name;
  out["merchant"] = item.merchant;
  out["totalCents"] = opt(item.total_cents);
  out["day"] = opt(item.day);
  out["status"] = item.status;
  out["linked"] = item.linked ? bills::to_json(*item.linked) : OrderedJson(nullptr);
  out["candidates"] = std::move(candidates);
  return out;
}

OrderedJson to_json(const ReceiptReport& report) {
  OrderedJson items = OrderedJson::array();
  for (const auto& i : report.items) items.push_back(to_json(i));
  return OrderedJson{{"autoLinked", report.auto_linked}, {"items", std::move(items)}};
}

namespace {

// Counts on both sides and includes the ends: a receipt dated the 10th looks at lines from the 5th
// to the 15th.
constexpr int kWindowDays = 5;
constexpr std::size_t kShown = 5;

// What matching needs from one receipt. total is in cents, and either total or date may be
// missing: without a total nothing is looked up, without a date the day window is dropped.
struct Parsed {
  std::int64_t id = 0;
  std::string name;
  std::string merchant;
  std::optional<std::int64_t> total;
  std::optional<Day> date;
};

std::int64_t days_apart(Day a, Day b) {
  const auto d = (std::chrono::sys_days(a) - std::chrono::sys_days(b)).count();
  return d < 0 ? -d : d;
}

// Money out above the total and at most 135 % of it: total < out and out * 100 <= total * 135.
bool in_band(std::int64_t total, std::int64_t cents) {
  // Money out is negative in the ledger, so the sign is turned first; 128 bits keep the negation
  // and the products from overflowing. For a total of 1000, -1200 passes (120000 <= 135000), -1351
  // fails (135100), and -1000 fails because an exact match is not in the band.
  const __int128 out = -static_cast<__int128>(cents);
  return total < out && out * 100 <= static_cast<__int128>(total) * 135;
}

// The line would fit the receipt: exactly minus the total, or in the band at the same merchant.
bool fits(const Parsed& r, const Txn& line) {
  // Reads r.total unchecked, so call this only for a receipt that has a total.
  return line.cents.cents() == -*r.total || (in_band(*r.total, line.cents.cents()) &&
                                             fin_db::dupes::same_payee(line.payee, r.merchant));
}

// A receipt without a date is near any line.
bool near(const Parsed& r, const Txn& line) {
  return !r.date || days_apart(line.day, *r.date) <= kWindowDays;
}

// Looks up lines by id for one matching run and remembers the answers, including that a line is
// gone. A null pointer means the line is not in the books; other store failures are errors. It
// holds a reference to the app, which must outlive it.
class Lines {
 public:
  explicit Lines(const App& app) : app_(app) {}
  // The line when it is in the books.
  Result<const Txn*> by_id(std::int64_t id) {
    if (auto at = cache_.find(id); at != cache_.end()) return at->second ? &*at->second : nullptr;
    auto line = fin_db::lines::get_txn(app_.db(), id);
    if (!line) {
      if (line.error().kind() != fin_db::DbError::Kind::NotFound)
        return tl::unexpected(store_error(line.error()));
      cache_.emplace(id, std::nullopt);
      return nullptr;
    }
    return &*cache_.emplace(id, std::move(*line)).first->second;
  }

 private:
  const App& app_;
  // by_id hands out pointers into this map. They survive later insertions, since unordered_map
  // doesn't move its elements, but erasing an entry would leave its pointer dangling.
  std::unordered_map<std::int64_t, std::optional<Txn>> cache_;
};

// low and high are signed cents, so for money out low is the larger payment.
Result<std::vector<Txn>> between(const App& app, std::int64_t low, std::int64_t high,
                                 const std::optional<Day>& date) {
  std::optional<Day> first, last;
  if (date) {
    first = Day(std::chrono::sys_days(*date) - std::chrono::days(kWindowDays));
    last = Day(std::chrono::sys_days(*date) + std::chrono::days(kWindowDays));
  }
  return from_store(fin_db::receipts::lines_between_amounts(app.db(), low, high, first, last));
}

Result<ReceiptReport> match_in(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto rows, from_store(fin_db::documents::list_documents(app.db(), "")));
  std::vector<Parsed> receipts;
  for (const auto& row : rows) {
    if (row.kind != "Receipt") continue;
    MARLOW_ASSIGN_OR_RETURN(auto text,
                            from_store(fin_db::documents::document_text(app.db(), row.id)));
    const auto r = fin_ingest::receipt::parse_receipt(text.value_or(""));
    Parsed p{row.id, row.name, r.merchant, std::nullopt, r.date};
    if (r.total) p.total = r.total->cents();
    receipts.push_back(std::move(p));
  }
  // Fixes who goes first when two receipts compete for one line: the lower id gets it.
  std::ranges::sort(receipts, {}, &Parsed::id);
  MARLOW_ASSIGN_OR_RETURN(auto link_rows, from_store(fin_db::documents::receipt_links(app.db())));
  std::map<std::int64_t, std::int64_t> links;
  std::unordered_map<std::int64_t, std::size_t> taken;  // line id -> documents linked to it
  for (const auto& l : link_rows) {
    links[l.document_id] = l.txn_id;
    ++taken[l.txn_id];
  }
  Lines lines(app);
  ReceiptReport report;
  for (const auto& r : receipts) {
    ReceiptItem item;
    item.document_id = r.id;
    item.name = r.name;
    item.merchant = r.merchant;
    item.total_cents = r.total;
    if (r.date) item.day = fin_core::day::format_day(*r.date);
    item.status = "unmatched";
    // If the linked line is no longer in the books, the receipt falls through and is matched
    // afresh.
    if (const auto at = links.find(r.id); at != links.end()) {
      MARLOW_ASSIGN_OR_RETURN(auto line, lines.by_id(at->second));
      if (line) {
        item.status = "linked";
        item.linked = tref(*line);
        report.items.push_back(std::move(item));
        continue;
      }
    }
    if (!r.total) {
      report.items.push_back(std::move(item));
      continue;
    }
    const auto free = [&](const Txn& t) { return !taken.contains(t.id); };
    // Searches for the exact amount with its sign turned: a total of 4250 looks for -4250.
    MARLOW_ASSIGN_OR_RETURN(auto close, between(app, -*r.total, -*r.total, r.date));
    std::vector<Txn> candidates;
    std::ranges::copy_if(close, std::back_inserter(candidates), free);
    const bool are_close = !candidates.empty();
    // The wider search, for payments above the total such as one with a tip, runs only when no
    // free exact line exists, and needs a date and a positive total.
    if (!are_close && r.date && *r.total > 0) {
      // For a total of 1000 this gives 1350, so the search runs from -1350 to -1001, leaving out
      // the exact amount already tried.
      const auto most_out = static_cast<std::int64_t>(static_cast<__int128>(*r.total) * 135 / 100);
      MARLOW_ASSIGN_OR_RETURN(auto loose, between(app, -most_out, -(*r.total + 1), r.date));
      for (auto& t : loose) {
        if (free(t) && in_band(*r.total, t.cents.cents()) &&
            fin_db::dupes::same_payee(t.payee, r.merchant))
          candidates.push_back(std::move(t));
      }
    }
    // Puts the nearest day first, so the cut to kShown drops the farthest lines. Ties, and all
    // lines of an undated receipt, keep the order they were found in.
    std::ranges::stable_sort(candidates, {}, [&](const Txn& t) {
      return r.date ? days_apart(t.day, *r.date) : std::int64_t{0};
    });
    const auto count = candidates.size();
    if (candidates.size() > kShown) candidates.resize(kShown);

    // Looks for another receipt with the same total, date and merchant whose linked line would
    // also fit this one, as when a receipt was photographed twice. Links made earlier in this run
    // count too.
    bool second_copy = false;
    for (const auto& other : receipts) {
      if (other.id == r.id || !other.total || *other.total != *r.total || other.date != r.date ||
          !fin_db::dupes::same_payee(other.merchant, r.merchant))
        continue;
      const auto at = links.find(other.id);
      if (at == links.end()) continue;
      MARLOW_ASSIGN_OR_RETURN(auto line, lines.by_id(at->second));
      if (line && fits(r, *line) && near(r, *line)) {
        second_copy = true;
        break;
      }
    }
    // A copy is called a duplicate only when no free line is left. If one is, there may have been
    // two equal purchases, so the line is suggested instead.
    if (second_copy && count == 0) {
      item.status = "duplicate";
    } else if (count == 1 && are_close && !second_copy && r.date &&
               (candidates.front().day == *r.date ||
                fin_db::dupes::same_payee(candidates.front().payee, r.merchant))) {
      // Linking without asking takes a single free line of the exact amount, a dated receipt, no
      // second copy, and either the same day or the same payee. Lines from the wider band are only
      // suggested.
      const auto& line = candidates.front();
      MARLOW_TRY(from_store(fin_db::documents::link_receipt(app.db(), r.id, line.id)));
      // Keeps both maps in step with the store, so later receipts see this line as taken and can
      // be recognised as copies.
      links[r.id] = line.id;
      ++taken[line.id];
      item.status = "linked";
      item.linked = tref(line);
      ++report.auto_linked;
    } else {
      for (const auto& c : candidates) item.candidates.push_back(tref(c));
      if (!item.candidates.empty()) item.status = "suggested";
    }
    report.items.push_back(std::move(item));
  }
  return report;
}

}  // namespace

Result<ReceiptReport> match_receipts(App& app) {
  // One commit for the run's links; those written before a failure stay, as they would had
  // each committed alone.
  return sweep<ReceiptReport>(app.db(), [&] { return match_in(app); });
}

Result<void> link_receipt(App& app, std::int64_t document_id, std::int64_t txn_id) {
  // The line is fetched only for its error, so an unknown id fails before any link is written.
  MARLOW_TRY(from_store(fin_db::lines::get_txn(app.db(), txn_id)));
  return from_store(fin_db::documents::link_receipt(app.db(), document_id, txn_id));
}

Result<void> unlink_receipt(App& app, std::int64_t document_id) {
  MARLOW_TRY(from_store(fin_db::documents::unlink_receipt(app.db(), document_id)));
  return {};
}

}  // namespace fin_app::receipts
