// fin_app/app.hpp: the application's context, the one object that owns the open store, the rule
// set, the clock, the library roots and the few pieces of state the features share; and the
// operations not yet moved into their features' headers.
//
// There is one App per process. Its user keeps it behind one mutex and holds that mutex for the
// whole of every call; App does no locking of its own. The features' operations are free
// functions `fin_app::<feature>::op(App&/const App&, ...)` in fin_app/<feature>.hpp. Every
// operation answers its result or an AppError whose text the page shows unchanged; a failed store
// call gives the store error's display text unless the operation words its own sentence. The
// members below are grouped by feature, each group defined in the source file named beside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fin_app/account_groups.hpp"
#include "fin_app/accounts.hpp"
#include "fin_app/activity.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/bills.hpp"
#include "fin_app/business.hpp"
#include "fin_app/categories.hpp"
#include "fin_app/chat.hpp"
#include "fin_app/days.hpp"
#include "fin_app/merchants.hpp"
#include "fin_app/model.hpp"
#include "fin_app/ospreyai.hpp"
#include "fin_app/owners.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/json.hpp"
#include "fin_db/db.hpp"
#include "fin_ledger/rules.hpp"
// Transaction features (transactions, close, trash, categorising, splits, rules, history).
#include <span>
#include "fin_app/close.hpp"
#include "fin_app/smart_rules.hpp"
#include "fin_app/split_rules.hpp"
#include "fin_app/transactions.hpp"
#include "fin_app/txn_history.hpp"
#include "fin_db/trash.hpp"
// Saved views, watch lists, holdings, allocation, forecast, terms, setup, erase, look-alikes.
#include "fin_app/allocate.hpp"
#include "fin_app/erase.hpp"
#include "fin_app/forecast.hpp"
#include "fin_app/investments.hpp"
#include "fin_app/merchant_lookalikes.hpp"
#include "fin_app/saved_views.hpp"
#include "fin_app/setup.hpp"
#include "fin_app/terms.hpp"
#include "fin_app/watchlists.hpp"
// Statement import, the library folder, column mapping, folder import, past balances.
#include "fin_app/column_map.hpp"
#include "fin_app/folder_import.hpp"
#include "fin_app/import.hpp"
#include "fin_app/past_balances.hpp"
#include "fin_core/money.hpp"
#include "fin_ingest/statement.hpp"

namespace fin_ingest::ocr {
class Ocr;  // the text-recognition engine; only held here
}

namespace fin_app {

// The user's learned category rules, in the rule set's JSON form.
inline constexpr std::string_view kUserRulesSetting = "user_rules";

class App {
 public:
  // ---- The application object (app.cpp) ----

  // Takes over the opened store: builds the starter rules, adds the learned rules of
  // "user_rules", replays the renames of "categories.aliases" on the built-in rules and clears
  // the change-history actor. Cannot fail: what does not read is skipped.
  explicit App(fin_db::Db db);
  App(fin_db::Db db, std::shared_ptr<const fin_core::Clock> clock);
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  ~App();

  // Every "today" of every operation.
  Day today() const { return clock_->today(); }
  const std::shared_ptr<const fin_core::Clock>& clock() const { return clock_; }

  fin_db::Db& db() { return db_; }
  const fin_db::Db& db() const { return db_; }
  const fin_ledger::rules::RuleSet& rules() const { return rules_; }
  // For the features that teach or rename the rule set.
  fin_ledger::rules::RuleSet& rules() { return rules_; }
  // Set while import_file's transaction is open: the import inside it takes no savepoint of its
  // own, which would keep a copy of every page the new lines change.
  bool& whole_import_open() { return whole_import_open_; }

  // The setting `key` decoded as JSON into T, a list or a map; T's empty value when the setting
  // is absent, the store read fails or the text is not JSON of T's shape.
  template <class T>
  T json_setting(std::string_view key) const;

  // Adds the learned rules of "user_rules" to the rule set; no effect when the setting is
  // absent or does not read.
  void load_saved_rules();
  // Starts again from the starter rules with the saved rules and renames, after the settings
  // they come from changed underneath (a household partner's changes).
  void reload_rules();
  // Replays the category renames of "categories.aliases" on the built-in rules, oldest first.
  void apply_category_aliases();
  // Tells the store the kinds of the categories it makes by name: "Transfer" is made a
  // transfer one, and the categories the rules file money in under income ones.
  void note_category_kinds();

  const chat::Interpreter& interpreter() const { return *interpreter_; }
  const std::shared_ptr<model::Completer>& completer() const { return completer_; }
  const std::shared_ptr<model::Completer>& embedded_model() const { return embedded_model_; }
  const std::shared_ptr<ospreyai::CloudBackend>& cloud_backend() const { return cloud_backend_; }
  const ospreyai::RouterShared& router() const { return router_; }
  const activity::ActivityLog& activity() const { return activity_; }
  const std::shared_ptr<const fin_ingest::ocr::Ocr>& ocr() const { return ocr_; }
  // Installs the text-recognition engine, releasing the one before; holders of that one may go
  // on using it.
  void set_ocr(std::shared_ptr<const fin_ingest::ocr::Ocr> engine) { ocr_ = std::move(engine); }
  const std::optional<std::filesystem::path>& library() const { return library_; }
  const std::optional<std::filesystem::path>& default_library() const { return default_library_; }

  // ---- Month close and the edit lock (close.cpp) ----

  Result<close::CloseReport> month_close_check(std::string_view month) const;
  // Only a finished month; closing it twice keeps one entry.
  Result<close::CloseReport> close_month(std::string_view month);
  // Also rewrites a closed-month list that does not read (logged), so no one is locked out.
  Result<close::CloseReport> reopen_month(std::string_view month);
  // Ascending.
  Result<std::vector<std::string>> closed_months() const;
  // As stored.
  Result<std::vector<std::string>> closed_list() const;
  Result<bool> is_month_closed(Day day) const;
  // "{Month YYYY} is closed. Reopen it on the Close page to change it." for a closed month.
  Result<void> ensure_open(Day day) const;
  // As ensure_open for the line's day; "No such transaction." when it can't be read.
  Result<void> ensure_line_open(std::int64_t id) const;

  // ---- Deleting and the trash (trash.cpp) ----

  // Moves the lines to Recently deleted, all or none (a missing line or a closed month refuses
  // the list); releases the other leg of a deleted netted pair. The number moved.
  Result<std::uint64_t> delete_transactions(std::span<const std::int64_t> ids);
  // Newest deletion first, after purging what is past the 30 days.
  Result<std::vector<fin_db::trash::TrashedTxn>> recently_deleted();
  Result<void> purge_old_trash();

  // ---- Transaction change history (txn_history.cpp) ----

  // The line's changes in words, newest first.
  Result<std::vector<txn_history::HistoryEntry>> transaction_history(std::int64_t id) const;
  // Writes the entry's earlier value back, when it is still the line's newest change of an
  // undoable field.
  Result<void> undo_history(std::int64_t entry);
  // Brings the line back from Recently deleted, unless its month is closed.
  Result<void> restore_transaction(std::int64_t id);
  // The name of a category id as history keeps it, or "no category".
  std::string cat_name(const std::optional<std::string>& raw) const;
  // Runs `action` (answering a Result) with `actor` recorded as the author of the changes, then
  // puts the earlier actor back, also after a failure.
  template <class F>
  auto acting(std::string_view actor, F&& action) -> decltype(action()) {
    auto before = db_.history_actor();
    if (!before) return tl::unexpected(store_error(before.error()));
    if (auto set = db_.set_history_actor(actor); !set)
      return tl::unexpected(store_error(set.error()));
    auto result = std::forward<F>(action)();
    std::optional<std::string_view> earlier;
    if (*before) earlier = **before;
    (void)db_.set_history_actor(earlier);  // a failure here leaves only the label of later changes
    return result;
  }

  // ---- Saved views (saved_views.cpp) ----

  // Absent: empty. "saved views are unreadable: {}" when the setting does not read.
  Result<std::vector<saved_views::SavedView>> saved_views() const;
  // Adds the view with its name and query trimmed, replacing any of that name in any ASCII
  // case; the list after, in name order. At most 30 views.
  Result<std::vector<saved_views::SavedView>> save_view(saved_views::SavedView view);
  // Removes the views of the trimmed name in any ASCII case; an unknown name is no error.
  Result<std::vector<saved_views::SavedView>> delete_view(std::string_view name);
  // Writes the list as given.
  Result<void> store_views(const std::vector<saved_views::SavedView>& views);

  // ---- Watch lists (watchlists.cpp) ----

  // Absent: empty. "saved watch lists are unreadable: {}" when the setting does not read.
  Result<std::vector<watchlists::WatchList>> watch_lists() const;
  // Replaces the stored lists by these, trimmed, in the given order; the first refused entry
  // decides the message and nothing is written then. At most 20 lists.
  Result<std::vector<watchlists::WatchList>> save_watch_lists(
      const std::vector<watchlists::WatchList>& lists);

  // ---- Holdings (investments.cpp) ----

  // Absent or empty: none. A list that does not read gives the reader's message.
  Result<std::vector<fin_plan::investments::Holding>> holdings() const;
  // Replaces the stored list, exactly as given, once check_holdings passes.
  Result<void> save_holdings(std::span<const fin_plan::investments::Holding> holdings);
  // The holdings of an exported file, for review; nothing is stored.
  Result<std::vector<fin_plan::investments::Holding>> parse_holdings(std::string_view text) const;
  // Adds an asset of one of the asset kind labels as an account of its own, its value as the
  // opening amount. Every refusal leaves the store as it was.
  Result<void> add_holding(std::string_view name, std::string_view kind, std::int64_t value_cents);

  // ---- Savings allocation (allocate.cpp) ----

  // Where the year's savings should go, from the household of the active plan.
  Result<allocate::Allocation> suggest_allocation(std::int64_t yearly_savings_cents) const;

  // ---- Cash forecast (forecast.cpp) ----

  // 1 to 60 months from the current month, from the monthly totals of the 24 months before it.
  Result<forecast::Forecast> forecast(std::uint32_t months) const;

  // ---- Terms of use (terms.cpp) ----

  // Stores the trimmed version (1 to 64 bytes) with today's day, replacing any earlier one.
  Result<terms::TermsAcceptance> accept_terms(std::string_view version);
  // None when nothing was accepted or the stored value does not read.
  Result<std::optional<terms::TermsAcceptance>> terms_acceptance() const;

  // ---- Setup progress and plain settings (setup.cpp) ----

  // The five getting-started steps with their done flags; stores nothing.
  Result<setup::Setup> setup_progress() const;
  // The setting's text; empty when absent.
  Result<std::string> setting(std::string_view key) const;

  // ---- Erasing all data (erase.cpp) ----

  // With the word "DELETE" (blanks around it allowed) and no bank linked: leaves the household,
  // erases every line, account, document and setting but the terms acceptance, and puts the
  // rules, library folder and assistant back to a first run. Answers what stays on disk.
  Result<std::string> erase_all_data(std::string_view confirm);

  // ---- Merchant look-alikes (merchant_lookalikes.cpp) ----

  // The groups of shown names of one brand, the most-used group first, dismissed ones left out.
  Result<std::vector<merchants::LookalikeGroup>> merchant_lookalikes() const;
  // An absent or unreadable setting dismisses nothing.
  Result<std::set<std::string>> dismissed_merchant_groups() const;
  Result<void> dismiss_lookalike(std::string_view key);
  // Saves and applies one rename rule per merchant key of the merged names' lines; the number of
  // lines changed. Rules saved before a failure stay saved.
  Result<std::uint64_t> merge_merchants(std::string_view keep,
                                        const std::vector<std::string>& names);

  // ---- The household (household_app.cpp; its operations are in household_app.hpp) ----

  // The setting "household" holds a value.
  Result<bool> household_is_saved() const;
  // The viewed plan's household as the savings suggestion reads it.
  Result<allocate::HouseholdFacts> plan_household() const;
  // Makes the household's new row ids; empty means the system's random source.
  const std::function<std::string()>& id_maker() const { return id_maker_; }
  void set_id_maker(std::function<std::string()> make) { id_maker_ = std::move(make); }

  // ---- Later subsystems, standing in (later_stand_ins.cpp) ----
  // Until the household, goals, budgets, bank links, household sync and the assistant are
  // built, these give the plainest answers the books allow.

  // No savings goals are kept yet.
  Result<std::size_t> savings_goal_count() const;
  // The budgets of no named side ("budgets") hold a monthly budget (budget.cpp).
  Result<bool> has_monthly_budget() const;
  // The entries of "bank.items".
  Result<std::size_t> linked_bank_count() const;
  // Resets the store's sync state.
  Result<void> sync_leave_household();

  // ---- The AI chain (ai_chain.cpp) ----

  // Rebuilds the completer chain from the AI and model server settings and the attachments:
  // the embedded model, else the model server, under the cloud router (cloud chosen, agreed to
  // and a backend attached) or the activity log; and refreshes the names the router masks.
  // Never fails: what does not read leaves no completer.
  void refresh_interpreter();
  // Each replaces its attachment, then rebuilds the chain.
  void set_embedded_model(std::shared_ptr<model::Completer> completer);
  void set_cloud_backend(std::shared_ptr<ospreyai::CloudBackend> backend);

  // ---- Library folder (library.cpp) ----

  // Start-up: the default library is `root`; the library in use is "library_folder" when that
  // holds a non-blank text, else `root`. A store failure reading it is ignored.
  App& with_library(std::optional<std::filesystem::path> root);
  // Moves the library to the trimmed absolute `path` after a write test, or back to the default
  // for a blank one; the folder now in use as text. "Enter the full path of the folder, ...",
  // "Couldn't use that folder: {}", "Marlow can't write to that folder: {}".
  Result<std::string> set_library_folder(std::string_view path);
  // Once ("library_moved"), and only while the library is the default folder: takes the older
  // layout below `old_root` into the library; the number of files taken over.
  Result<std::uint64_t> adopt_old_statements(const std::filesystem::path& old_root);

 private:
  fin_db::Db db_;
  fin_ledger::rules::RuleSet rules_;
  std::shared_ptr<const fin_core::Clock> clock_;
  std::unique_ptr<chat::Interpreter> interpreter_;
  std::shared_ptr<model::Completer> completer_;
  std::shared_ptr<model::Completer> embedded_model_;
  std::shared_ptr<ospreyai::CloudBackend> cloud_backend_;
  ospreyai::RouterShared router_;
  activity::ActivityLog activity_;
  std::shared_ptr<const fin_ingest::ocr::Ocr> ocr_;
  std::optional<std::filesystem::path> library_;
  std::optional<std::filesystem::path> default_library_;
  std::function<std::string()> id_maker_;
  bool whole_import_open_ = false;
};

// The JSON text decoded into T, a list or a map; T's empty value when there is no text or it
// is not JSON of T's shape.
template <class T>
T decode_or_empty(const std::optional<std::string>& text) {
  if (!text) return T{};
  const auto value = fin_core::json::parse(*text);
  if (!value) return T{};
  if constexpr (requires { typename T::mapped_type; }) {
    if (!value->is_object()) return T{};
  } else {
    if (!value->is_array()) return T{};
  }
  try {
    return value->template get<T>();
  } catch (const nlohmann::json::exception&) {
    return T{};
  }
}

template <class T>
T App::json_setting(std::string_view key) const {
  auto text = db_.get_setting(key);
  return decode_or_empty<T>(text ? *text : std::nullopt);
}

}  // namespace fin_app
