// transfers.cpp: filing money moved between own accounts, and trades inside an investment
// account, under "Transfer".
#include "fin_ledger/transfers.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fin_app/app.hpp"
#include "fin_app/marking.hpp"
#include "fin_app/returns.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/flags.hpp"
#include "marking_reads.hpp"
#include "sweep.hpp"

namespace fin_app {

namespace lt = fin_ledger::transfers;

namespace {

// A line offered to the pass, held small: a range can hold most of the books.
struct Held {
  std::int64_t id = 0;
  std::int64_t account = 0;
  Day day{};
  std::int64_t cents = 0;
  std::uint32_t payee = 0;  // into the kept payees; 0 (empty) outside investment accounts
};

// What one amount's lines hold. Pairs form only between opposite amounts, and each money-out leg
// takes from its own amount's money-in legs alone, so amounts are paired apart from each other.
struct Bucket {
  bool out = false;
  bool in = false;
  bool added = false;
};

// One pass over the uncategorised lines of [first, last], netted lines and refunds left out; with
// `newest_before`, only the trades and pairs that hold a line added after it are filed. Lines of
// an amount that cannot pair so are left out before the pass: the pass pairs each amount apart.
Result<std::uint64_t> file_transfers(App& app, Day first, Day last,
                                     std::optional<std::int64_t> newest_before) {
  fin_db::Db& db = app.db();
  const auto wanted = [&](std::int64_t id) { return !newest_before || id > *newest_before; };
  return app.acting("rule", [&]() -> Result<std::uint64_t> {
    return sweep<std::uint64_t>(db, [&]() -> Result<std::uint64_t> {
      MARLOW_ASSIGN_OR_RETURN(auto accounts, from_store(fin_db::accounts::accounts(db)));
      MARLOW_ASSIGN_OR_RETURN(auto closed, marking::closed_months(app));
      lt::IdSet investment;
      for (const auto& a : accounts)
        if (returns::is_investment_kind(a.kind)) investment.insert(a.id.value);

      std::vector<Held> held;
      std::vector<std::string> payees{std::string()};
      std::unordered_map<std::uint64_t, Bucket> buckets;
      MARLOW_TRY(from_store(fin_db::marking_reads::each_line(
          db, {first, last, std::nullopt, true}, [&](fin_db::marking_reads::MarkLine&& line) {
            if (line.netted || line.refund) return;
            Held h{line.id, line.account_id, line.day, line.cents, 0};
            if (investment.contains(line.account_id)) {
              h.payee = static_cast<std::uint32_t>(payees.size());
              payees.push_back(std::move(line.payee));
            }
            // The magnitude as unsigned, so that the smallest amount has one too.
            const auto cents = static_cast<std::uint64_t>(line.cents);
            Bucket& b = buckets[line.cents < 0 ? ~cents + 1 : cents];
            (line.cents < 0 ? b.out : b.in) = true;
            b.added = b.added || wanted(line.id);
            held.push_back(h);
          })));

      std::vector<fin_ledger::LineView> lines;
      for (const Held& h : held) {
        const auto cents = static_cast<std::uint64_t>(h.cents);
        const Bucket& b = buckets[h.cents < 0 ? ~cents + 1 : cents];
        // Lines of investment accounts stay for the trades among them.
        if (h.payee == 0 && !(b.out && b.in && b.added)) continue;
        lines.push_back({h.id, h.account, h.day, h.cents, payees[h.payee], std::nullopt});
      }
      const auto marks = lt::plan(lines, {}, investment, closed);
      const auto file = [&](std::int64_t id) {
        return from_store(fin_db::flags::set_txn_category(db, id, std::string_view("Transfer")));
      };
      std::uint64_t filed = 0;
      for (const std::int64_t id : marks.trades) {
        if (!wanted(id)) continue;
        MARLOW_TRY(file(id));
        ++filed;
      }
      for (const auto& pair : marks.pairs) {
        if (!wanted(pair.out) && !wanted(pair.in)) continue;
        MARLOW_TRY(file(pair.out));
        MARLOW_TRY(file(pair.in));
        filed += 2;
      }
      return filed;
    });
  });
}

}  // namespace

Result<std::uint64_t> marking::mark_transfers(App& app) {
  return file_transfers(app, marking::first_of_all(), marking::last_of_all(), std::nullopt);
}

namespace marking {

Result<std::uint64_t> mark_transfers_near(App& app, const Added& added) {
  // A pair's legs lie at most the window apart, and a leg just outside it can still take a
  // partner from one inside.
  const std::chrono::days reach(2 * lt::kTransferDays);
  return file_transfers(app, added.first - reach, added.last + reach, added.newest_before);
}

}  // namespace marking

}  // namespace fin_app
