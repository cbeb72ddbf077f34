// Receipt matching: the rule's cases, and the store-read matcher against the rule run literally
// (every line of all time against every receipt) on small random ledgers.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include <fmt/format.h>

#include "app_fixture.hpp"
#include "fin_app/library/receipts.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_db/documents.hpp"
#include "fin_db/dupes.hpp"
#include "fin_db/lines.hpp"
#include "fin_ingest/receipt.hpp"

namespace fin_app {
namespace {

using receipts::ReceiptReport;

// The merchant is the first line, and an empty date or total leaves its line out altogether, which
// is how the tests make receipts without one.
std::string receipt_text(std::string_view merchant, std::string_view total, std::string_view date) {
  std::string out(merchant);
  if (!date.empty()) out += "\n" + std::string(date);
  if (!total.empty()) out += "\nTotal " + std::string(total);
  return out;
}

// The rule as written: all lines read, each tested against each receipt.
ReceiptReport literal(App& app) {
  using fin_db::ledger::Txn;
  ReceiptReport report;
  std::vector<fin_db::documents::DocRow> docs;
  const auto listed = fin_db::documents::list_documents(app.db(), "");
  for (const auto& d : *listed)
    if (d.kind == "Receipt") docs.push_back(d);
  // Order matters: a receipt linked early takes its line away from the later ones. Going by id
  // gives the same order as the matcher under test.
  std::ranges::sort(docs, {}, &fin_db::documents::DocRow::id);
  std::map<std::int64_t, fin_ingest::receipt::Receipt> parsed;
  // A document without stored text is parsed as empty, so it has no total and ends as unmatched.
  for (const auto& d : docs)
    parsed[d.id] = fin_ingest::receipt::parse_receipt(
        fin_db::documents::document_text(app.db(), d.id)->value_or(""));
  std::map<std::int64_t, std::int64_t> links;
  const auto link_rows = fin_db::documents::receipt_links(app.db());
  for (const auto& l : *link_rows) links[l.document_id] = l.txn_id;
  const auto all = *fin_db::lines::txns_between(app.db(), testing::day("1900-01-01"),
                                                testing::day("2999-12-31"));
  std::map<std::int64_t, Txn> by_id;
  for (const auto& t : all) by_id[t.id] = t;
  const auto apart = [](fin_core::day::Day a, fin_core::day::Day b) {
    return std::abs((a - b).count());
  };
  // The total is positive and a payment negative. The line must be more than the total and at most
  // 35 percent above it: for 1234 the limit is 166590, so -1500 (150000) fits and -1670 (167000)
  // does not. An equal amount is left to the exact test.
  const auto band = [](std::int64_t total, std::int64_t cents) {
    return total < -cents && -cents * 100 <= total * 135;
  };
  const auto same = [](std::string_view a, std::string_view b) {
    return fin_db::dupes::same_payee(a, b);
  };
  for (const auto& d : docs) {
    const auto& r = parsed[d.id];
    receipts::ReceiptItem item;
    item.document_id = d.id;
    item.name = d.name;
    item.merchant = r.merchant;
    if (r.total) item.total_cents = r.total->cents();
    if (r.date) item.day = fin_core::day::format_day(*r.date);
    item.status = "unmatched";
    // A link to a line that is not in the ledger read above is not reported as linked; the receipt
    // then goes through the matching below.
    if (links.contains(d.id) && by_id.contains(links[d.id])) {
      item.status = "linked";
      item.linked = receipts::tref(by_id[links[d.id]]);
      report.items.push_back(item);
      continue;
    }
    if (!r.total) {
      report.items.push_back(item);
      continue;
    }
    const auto total = r.total->cents();
    std::set<std::int64_t> taken;
    // Built again for each receipt, because links grows inside this loop. It covers links of every
    // document, bills included, not just those in docs.
    for (const auto& [doc, txn] : links) taken.insert(txn);
    std::vector<Txn> close, loose;
    // An equal amount is enough to be a candidate, whatever the payee. Without a date on the
    // receipt the five-day window falls away and lines of any day qualify.
    for (const auto& t : all)
      if (!taken.contains(t.id) && t.cents.cents() == -total &&
          (!r.date || apart(t.day, *r.date) <= 5))
        close.push_back(t);
    // The looser band is tried only if no exact amount was found, and it asks for a date and the
    // same payee, since the amount alone proves little.
    if (close.empty() && r.date)
      for (const auto& t : all)
        if (!taken.contains(t.id) && band(total, t.cents.cents()) && same(t.payee, r.merchant) &&
            apart(t.day, *r.date) <= 5)
          loose.push_back(t);
    auto candidates = close.empty() ? loose : close;
    // Nearest day first. Equal distances keep the ledger's order, and so do all the lines of an
    // undated receipt, where each distance is 0.
    std::ranges::stable_sort(candidates, {},
                             [&](const Txn& t) { return r.date ? apart(t.day, *r.date) : 0; });
    const auto count = candidates.size();
    // Five are offered at most. The count was taken before the cut, so the choices below rest on
    // the full number.
    if (candidates.size() > 5) candidates.resize(5);
    bool second = false;
    // Looks for another receipt with the same total, date and merchant whose linked line would
    // have suited this one too. Only documents in docs are tried, so a linked bill does not make a
    // receipt a duplicate.
    for (const auto& o : docs) {
      if (o.id == d.id || !links.contains(o.id) || !by_id.contains(links[o.id])) continue;
      const auto& other = parsed[o.id];
      const auto& line = by_id[links[o.id]];
      // The dates are compared as optionals, so two receipts without a date count as equal.
      if (other.total && other.total->cents() == total && other.date == r.date &&
          same(other.merchant, r.merchant) &&
          (line.cents.cents() == -total ||
           (band(total, line.cents.cents()) && same(line.payee, r.merchant))) &&
          (!r.date || apart(line.day, *r.date) <= 5))
        second = true;
    }
    // A second copy is a duplicate only if no line is left for it. With a free line it becomes a
    // suggestion, because linking by itself requires that there be no such copy, a single exact
    // line, a date, and either the same day or the same payee.
    if (second && count == 0) {
      item.status = "duplicate";
    } else if (count == 1 && !close.empty() && !second && r.date &&
               (candidates[0].day == *r.date || same(candidates[0].payee, r.merchant))) {
      // Writes to the store as the real matcher does, and the map is updated with it so that later
      // receipts see the line as taken.
      EXPECT_TRUE(fin_db::documents::link_receipt(app.db(), d.id, candidates[0].id));
      links[d.id] = candidates[0].id;
      item.status = "linked";
      item.linked = receipts::tref(candidates[0]);
      ++report.auto_linked;
    } else {
      for (const auto& c : candidates) item.candidates.push_back(receipts::tref(c));
      if (!item.candidates.empty()) item.status = "suggested";
    }
    report.items.push_back(item);
  }
  return report;
}

class ReceiptsTest : public testing::AppTest {
 protected:
  // Two calls with the same arguments give two documents, which the duplicate case relies on. A
  // failed add is reported and gives 0.
  std::int64_t receipt(std::string_view merchant, std::string_view total, std::string_view date) {
    auto row = vault::add_as(*app, "r.txt", receipt_text(merchant, total, date), "Receipt");
    EXPECT_TRUE(row);
    return row ? row->id : 0;
  }
  // The count linked, then "status:candidates" per receipt, lines named "#n" by their place in
  // `lines` (other ids as they are).
  std::string outcome(const std::vector<std::int64_t>& lines = {}) {
    // The matcher stores the links it makes, so a second call starts from what the first one left.
    auto report = receipts::match_receipts(*app);
    if (!report) return report.error().text();
    const auto name = [&](std::int64_t id) {
      const auto at = std::ranges::find(lines, id);
      return at == lines.end() ? std::to_string(id) : "#" + std::to_string(at - lines.begin() + 1);
    };
    std::string out = std::to_string(report->auto_linked);
    for (const auto& i : report->items) {
      out += " " + i.status + ":";
      if (i.linked) out += "=" + name(i.linked->id);
      for (const auto& c : i.candidates) out += name(c.id) + ",";
    }
    return out;
  }
  std::int64_t card_ = 0;
  void SetUp() override {
    AppTest::SetUp();
    // The base SetUp has to come first, since the account is made in the store it opens.
    card_ = account("Card", "credit");
  }
};

TEST_F(ReceiptsTest, TheRulesCases) {
  struct Case {
    std::string name;
    std::vector<std::tuple<std::string, std::int64_t, std::string>> lines;  // day, cents, payee
    std::string total, date;
    std::string want;  // lines are numbered from 1
  };
  // Two cases by their numbers: in "two close" March 11 is one day from March 10 and March 13 is
  // three, so #2 comes before #1. March 15 is five days out and still suggested, March 16 is six
  // and not.
  const Case cases[] = {
      {"other payee, other day",
       {{"2026-03-13", -1234, "ZZQ OTHER"}},
       "12.34",
       "03/10/2026",
       "0 suggested:#1,"},
      {"same day, any payee",
       {{"2026-03-10", -1234, "ZZQ OTHER"}},
       "12.34",
       "03/10/2026",
       "1 linked:=#1"},
      {"six days out", {{"2026-03-16", -1234, "ZZQ OTHER"}}, "12.34", "03/10/2026", "0 unmatched:"},
      {"five days out",
       {{"2026-03-15", -1234, "ZZQ OTHER"}},
       "12.34",
       "03/10/2026",
       "0 suggested:#1,"},
      {"same merchant a day out",
       {{"2026-03-11", -1234, "CORNER DELI"}},
       "12.34",
       "03/10/2026",
       "1 linked:=#1"},
      {"tip band",
       {{"2026-03-11", -1500, "CORNER DELI"}, {"2026-03-11", -1670, "CORNER DELI"}},
       "12.34",
       "03/10/2026",
       "0 suggested:#1,"},
      {"band needs the merchant",
       {{"2026-03-11", -1500, "ZZQ OTHER"}},
       "12.34",
       "03/10/2026",
       "0 unmatched:"},
      {"no date",
       {{"2026-01-01", -1234, "A"}, {"2026-02-01", -1234, "B"}, {"2027-01-01", -1234, "C"}},
       "12.34",
       "",
       "0 suggested:#1,#2,#3,"},
      {"two close",
       {{"2026-03-13", -1234, "A"}, {"2026-03-11", -1234, "B"}},
       "12.34",
       "03/10/2026",
       "0 suggested:#2,#1,"},
      {"no total", {{"2026-03-10", -1234, "A"}}, "", "03/10/2026", "0 unmatched:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reopen();
    // Links go first, as their rows name rows of the other two tables. The account stays, because
    // card_ is used in every case.
    ASSERT_EQ(sql("DELETE FROM receipt_link; DELETE FROM document; DELETE FROM txn;"), "");
    std::vector<std::int64_t> ids;
    // Ids are kept in the order of the case's lines, which is what "#n" in the wanted text counts
    // by.
    for (const auto& [on, cents, payee] : c.lines) ids.push_back(line(card_, on, cents, payee));
    receipt("CORNER DELI", c.total, c.date);
    EXPECT_EQ(outcome(ids), c.want);
  }
}

TEST_F(ReceiptsTest, ASecondCopyAndTakenLinesAndHandLinks) {
  const auto deli = line(card_, "2026-03-10", -1234, "CORNER DELI");
  const auto first = receipt("CORNER DELI", "12.34", "03/10/2026");
  const auto second = receipt("CORNER DELI", "12.34", "03/10/2026");
  // The first receipt takes the only line. The second then has no candidate, but shares total,
  // date and merchant with the first, so it is a duplicate and not merely unmatched.
  EXPECT_EQ(outcome(), "1 linked:=" + std::to_string(deli) + " duplicate:");
  // A line linked to a bill is never proposed.
  const auto bill = vault::add_as(*app, "bill.txt", "Amount due 5.00", "Bill");
  const auto paid = line(card_, "2026-03-12", -500, "ZZQ POWER");
  ASSERT_TRUE(receipts::link_receipt(*app, bill->id, paid));
  // Amount, day and payee all fit the line, which would link by itself if the bill did not hold it
  // already.
  receipt("ZZQ POWER", "5.00", "03/12/2026");
  EXPECT_TRUE(outcome().ends_with(" unmatched:"));
  EXPECT_EQ(receipts::link_receipt(*app, second, 999).error().text(), "not found: transaction 999");
  ASSERT_TRUE(receipts::unlink_receipt(*app, first));
  // Unlinking a receipt that has no link succeeds as well.
  ASSERT_TRUE(receipts::unlink_receipt(*app, first));
  // Unlinked, the first links again by itself.
  EXPECT_TRUE(outcome().starts_with("1 linked:=" + std::to_string(deli)));
}

TEST_F(ReceiptsTest, TheIndexedMatcherAgreesWithTheRuleOnRandomLedgers) {
  // The fixed seed brings a failing round back on the next run.
  std::mt19937 rng(20260315);
  const std::string payees[] = {"CORNER DELI", "ZZQ MART", "ZZQ FUEL"};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    reopen();
    ASSERT_EQ(sql("DELETE FROM receipt_link; DELETE FROM document; DELETE FROM txn;"), "");
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 30; ++i) {
      // Lines run from 10.00 to 16.99, and about two in three are whole amounts from 10.00 to
      // 13.00, the same four the receipts use. That gives many exact ties, while the rest fall in
      // or beyond the band.
      const std::int64_t cents = -(1000 + pick(4) * 100 + (pick(3) == 0 ? pick(400) : 0));
      line(card_, fmt::format("2026-03-{:02}", 1 + pick(20)), cents, payees[pick(3)]);
    }
    for (int i = 0; i < 8; ++i) {
      const auto total = fmt::format("{}.00", 10 + pick(4));
      // About one receipt in five has no date, to reach the branches without a day window.
      const auto date = pick(5) == 0 ? std::string() : fmt::format("03/{:02}/2026", 1 + pick(20));
      receipt(payees[pick(3)], total, date);
    }
    // Run both on the same books from the same start: the literal one on a copy of the links.
    ASSERT_EQ(sql("CREATE TABLE link_before AS SELECT * FROM receipt_link;"), "");
    const auto fast = receipts::match_receipts(*app);
    ASSERT_TRUE(fast);
    // Takes back the links the first run stored. Left in place, they would make the literal run
    // report those receipts as linked before it began, with a lower auto_linked.
    ASSERT_EQ(sql("DELETE FROM receipt_link; INSERT INTO receipt_link SELECT * FROM link_before; "
                  "DROP TABLE link_before;"),
              "");
    const auto rule = literal(*app);
    // Compares the whole reports: the number linked, the order of receipts, each status and the
    // order of candidates.
    EXPECT_EQ(*fast, rule);
    // Two empty reports would be equal too, so this makes sure there was something to compare.
    EXPECT_GT(fast->items.size(), 0u);
  }
}

}  // namespace
}  // namespace fin_app
