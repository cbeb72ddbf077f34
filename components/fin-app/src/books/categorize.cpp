// categorize.cpp: filing a line under a category, learning from it, taking the step back, and a
// line's shown merchant name.
#include <algorithm>
#include <span>
#include <vector>

#include "books/month_lock.hpp"
#include "books/sweep.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/text_limits.hpp"
#include "fin_core/text.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"
#include "fin_log/log.hpp"

namespace fin_app {

namespace {

// Whether the rule's filing of a line still stands: the line's newest category change is the
// rule's (from no category), and the line holds that category now. A person who filed the line
// since has made a newer change, which an undo must leave alone.
Result<bool> still_filed_by_rule(const fin_db::Db& db, std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto entries, from_store(fin_db::history::txn_history(db, id)));
  const auto newest = std::find_if(entries.begin(), entries.end(),
                                   [](const auto& e) { return e.field == "category"; });
  if (newest == entries.end() || newest->who != "rule" || newest->before || !newest->after)
    return false;
  MARLOW_ASSIGN_OR_RETURN(auto now, from_store(fin_db::history::txn_field_raw(db, id, "category")));
  return now == newest->after;
}

// A category decides whether a line can be a transfer leg, a refund or a purchase, so the marks
// near the lines filed follow. The filing stands whatever they answer.
// A rule learned or given back can make a category an income one, or no longer one, which moves
// the refunds of every line of it: then the whole ledger is marked.
void mark_after_filing(App& app, std::span<const marking::Refiled> lines,
                       const std::vector<std::string>& income_before) {
  const auto marked = app.rules().income_categories() == income_before
                          ? marking::mark_refiled(app, lines, marking::First::Transfers)
                          : marking::mark_whole(app, marking::First::Transfers);
  if (!marked)
    fin_log::warn("fin_app::transactions", "marking after filing a line failed: {}",
                  marked.error().text());
}

}  // namespace

Result<transactions::Recategorized> transactions::set_category(App& app, std::int64_t id,
                                                               std::string_view category,
                                                               bool remember) {
  const std::string name = fin_core::text::trim(category);
  if (name.empty()) return fail("Choose or type a category.");
  MARLOW_TRY(text_limits::check_name(name, "category name"));

  MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), id)));
  MARLOW_TRY(close::ensure_open(app, line.day));
  MARLOW_TRY(from_store(fin_db::flags::set_txn_category(app.db(), id, name)));

  transactions::Recategorized answer;
  answer.category = name;
  answer.undo.id = id;
  answer.undo.previous = line.category;
  std::vector<marking::Refiled> filed{{id, line.category}};
  const auto income_before = app.rules().income_categories();
  if (remember) {
    answer.undo.rules_before = app.rules().user_rules();
    app.rules().learn(line.payee, name);
    const std::string user = fin_ledger::rules::write_rules(app.rules().user_rules());
    MARLOW_TRY(from_store(app.db().set_setting(kUserRulesSetting, user)));
    MARLOW_TRY(txn_history::acting(app, "rule", [&] {
      return transactions::file_others_by_rule(app, answer.also_updated, answer.undo.also);
    }));
    for (const std::int64_t other : answer.undo.also) filed.push_back({other, std::nullopt});
  }
  mark_after_filing(app, filed, income_before);
  return answer;
}

Result<void> transactions::file_others_by_rule(App& app, std::uint64_t& count,
                                               std::vector<std::int64_t>& ids) {
  MARLOW_ASSIGN_OR_RETURN(auto lines, from_store(fin_db::lines::uncategorized_txns(app.db())));
  MonthLock lock(app);
  return sweep<void>(app.db(), [&]() -> Result<void> {
    for (const auto& line : lines) {
      MARLOW_ASSIGN_OR_RETURN(auto closed, lock.closed(line.day));
      if (closed) continue;
      const auto category = app.rules().categorize(line.payee, line.cents.cents());
      if (!category) continue;
      if (auto set = from_store(fin_db::flags::set_txn_category(app.db(), line.id, *category));
          !set)
        return set;
      ++count;
      ids.push_back(line.id);
    }
    return {};
  });
}

Result<void> transactions::undo_category(App& app, const transactions::CategoryUndo& undo) {
  MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), undo.id)));
  if (auto open = close::ensure_open(app, line.day); !open) return open;
  std::optional<std::string_view> previous;
  if (undo.previous) previous = *undo.previous;
  if (auto set = from_store(fin_db::flags::set_txn_category(app.db(), undo.id, previous)); !set)
    return set;
  std::vector<marking::Refiled> undone{{undo.id, line.category}};
  const auto income_before = app.rules().income_categories();
  MonthLock lock(app);
  auto cleared = sweep<void>(app.db(), [&]() -> Result<void> {
    for (const std::int64_t other : undo.also) {
      auto filed = fin_db::lines::get_txn(app.db(), other);
      if (!filed) continue;  // deleted since
      MARLOW_ASSIGN_OR_RETURN(auto closed, lock.closed(filed->day));
      if (closed) continue;
      MARLOW_ASSIGN_OR_RETURN(auto standing, still_filed_by_rule(app.db(), other));
      if (!standing) continue;
      if (auto done = from_store(fin_db::flags::set_txn_category(app.db(), other, std::nullopt));
          !done)
        return done;
      undone.push_back({other, filed->category});
    }
    return {};
  });
  Result<void> saved;
  if (cleared && undo.rules_before) {
    app.rules().set_user_rules(*undo.rules_before);
    const std::string user = fin_ledger::rules::write_rules(app.rules().user_rules());
    saved = from_store(app.db().set_setting(kUserRulesSetting, user));
  }
  mark_after_filing(app, undone, income_before);
  if (!cleared) return cleared;
  return saved;
}

Result<void> transactions::set_merchant_name(App& app, std::int64_t id,
                                             std::optional<std::string_view> name) {
  MARLOW_TRY(text_limits::check_name(name.value_or(""), "name"));
  MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), id)));
  if (auto open = close::ensure_open(app, line.day); !open) return open;
  return from_store(fin_db::flags::set_txn_merchant(app.db(), id, name));
}

}  // namespace fin_app
