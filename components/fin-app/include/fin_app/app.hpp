// fin_app/app.hpp: the application facade, the one object that owns the open store and every
// piece of feature state that is not a ledger row.
//
// There is one App per process. Its user keeps it behind one mutex and holds that mutex for the
// whole of every call; App does no locking of its own. Every operation answers its result or an
// AppError whose text the page shows unchanged; a failed store call gives the store error's
// display text unless the operation words its own sentence. Operations are grouped below by
// feature, each group defined in the source file named beside it.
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

  // ---- Accounts (accounts.cpp) ----

  // Every open account, in ascending id.
  Result<std::vector<AccountRow>> accounts() const;
  // "That amount is too large." beyond 100,000,000,000 cents either way; "No such account.".
  Result<void> set_opening_balance(std::int64_t account_id, std::int64_t cents);
  // None makes the sign convention undecided again. "No such account.".
  Result<void> set_amounts_reversed(std::int64_t account_id, std::optional<bool> reversed);
  // "shared", "balance", "balance only" or "private", ASCII case ignored. An account that came
  // from the household partner keeps what they chose.
  Result<void> set_account_visibility(std::int64_t account_id, std::string_view visibility);
  // The trimmed name when a new account or holding may take it; `example` fills the message
  // for a blank name.
  Result<std::string> check_new_name(std::string_view name, std::string_view example) const;
  // Adds an asset account of one of the manual kind labels with its opening balance; its id.
  Result<std::int64_t> add_manual_account(std::string_view name, std::string_view kind_label,
                                          std::int64_t opening_cents);
  // The household's ownership view of accounts and lines.
  Result<owners::Owners> owners() const;

  // ---- Account groups (account_groups.cpp) ----

  // Absent: empty. "account groups are unreadable: {}" when the setting does not read.
  Result<account_groups::GroupMap> account_group_map() const;
  // Puts an open account into the group (an existing one in any ASCII case is joined under
  // its spelling); a blank or absent name takes it out of its group.
  Result<void> set_account_group(std::int64_t account_id, std::optional<std::string_view> group);
  // The names in display order: by Unicode lower case, equal forms keeping their order.
  static std::vector<std::string> account_group_names(std::vector<std::string> names);

  // ---- Categories (categories.cpp) ----

  // Every category of the store and of the rule set, and "Transfer", in byte order of names.
  Result<std::vector<categories::CategoryRow>> category_list() const;
  // The names offered in pickers: store and rule-set names and "Transfer", sorted, without the
  // hidden ones.
  Result<std::vector<std::string>> category_choices() const;
  Result<void> add_category(std::string_view name, std::string_view kind,
                            std::optional<std::string_view> group);
  // The store, the settings that name categories, the aliases and the user rules change
  // together or not at all.
  Result<void> rename_category(std::string_view old_name, std::string_view new_name);
  // Moves the lines and split parts of `from` into `into` and deletes `from`; with
  // `rewrite_rules` the user rules follow too. All or nothing, as a rename.
  Result<categories::MergeResult> merge_category(std::string_view from, std::string_view into,
                                                 bool rewrite_rules);
  // Never fails: an unreadable list is empty.
  std::vector<std::string> hidden_categories() const;
  Result<void> set_category_hidden(std::string_view name, bool hide);
  // A blank or absent group takes the category out of its group. The name is kept as passed.
  Result<void> set_category_group(std::string_view name, std::optional<std::string_view> group);
  // Carries a rename through the settings that name categories, the alias list and the rule
  // set (the user rules too with `include_user`); the number of user rules renamed.
  Result<std::size_t> follow_name(std::string_view old_name, std::string_view new_name,
                                  bool include_user);

  // ---- Side suggestions (business.cpp) ----

  // The setting "business_enabled" is "1"; false when it can't be read.
  bool business_enabled() const;
  // While the business side is on: personal lines that look like business ones, newest first,
  // at most 200.
  Result<std::vector<business::SideSuggestion>> side_suggestions() const;

  // ---- Shown names (merchants.cpp) ----

  // Every line, newest first, with the name the books show for it.
  Result<std::vector<merchants::ShownName>> names_shown() const;

  // ---- Biller names (bills.cpp) ----

  // Empty when the setting is absent or does not read as an object of texts.
  Result<bills::BillerNames> biller_names() const;

  // ---- Transaction list (transactions.cpp) ----

  // The lines of the range, newest first (day, then id, descending), without the categorised
  // ones when `only_uncategorized`; at most the 500 newest.
  Result<std::vector<transactions::TxnRow>> transactions(Day first, Day last,
                                                         bool only_uncategorized) const;
  // Every line of the range.
  Result<std::vector<transactions::TxnRow>> all_transactions(Day first, Day last) const;
  // The ids of the netted lines.
  Result<transactions::IdSet> netted_set() const;
  // Hides the line from totals, or counts it again.
  Result<void> set_hidden(std::int64_t id, bool hidden);

  // ---- Splits, notes and tags, manual lines (line_edits.cpp) ----

  // Replaces the line's split parts (none removes the split); a changed list is recorded in the
  // line's history together with the parts.
  Result<void> set_splits(std::int64_t id, std::span<const transactions::SplitPart> parts);
  // Stores the trimmed note and the tags by the tag rule, each tag once.
  Result<void> set_note_tags(std::int64_t id, std::string_view note, std::string_view tags);
  // Adds a line by hand, with its note, and answers its id. A blank or absent category lets the
  // rule set choose. Once the line is stored the answer is its id: a failure of the transfer or
  // side rules that follow is logged.
  Result<std::int64_t> add_transaction(std::int64_t account_id, std::string_view day,
                                       std::string_view payee, std::int64_t cents,
                                       std::optional<std::string_view> category,
                                       std::string_view note);

  // ---- Categorising lines (categorize.cpp) ----

  // Files the line under the trimmed category; with `remember` the rule set learns the payee
  // and every uncategorised line of an open month that the rules now file is filed too.
  Result<transactions::Recategorized> set_category(std::int64_t id, std::string_view category,
                                                   bool remember);
  // Takes a category step back: the line's previous category, the other lines cleared while
  // they still hold what the rule gave them (in open months; lines gone since are skipped), and
  // the user rules as they were.
  Result<void> undo_category(const transactions::CategoryUndo& undo);
  // Files every uncategorised line of an open month that the rules file; adds to the count and
  // the ids. Stops at the first failure, keeping what was filed.
  Result<void> file_others_by_rule(std::uint64_t& count, std::vector<std::int64_t>& ids);
  // Sets the line's shown merchant name; none or blank clears it.
  Result<void> set_merchant_name(std::int64_t id, std::optional<std::string_view> name);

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

  // ---- Split rules (split_rules.cpp) ----

  // The remembered shares by merchant stem; empty when absent or unreadable.
  split_rules::RuleMap split_rules() const;
  // Splits the line; with `remember` keeps the shares under the payee's merchant stem (or drops
  // the stem's rule for no shares) and splits the books by the rules. The number they split.
  Result<std::uint64_t> save_split(std::int64_t id, std::span<const transactions::SplitPart> parts,
                                   bool remember);
  // Splits every unsplit, un-netted, non-transfer line of an open month whose merchant has a
  // rule; the number split.
  Result<std::uint64_t> apply_split_rules();

  // ---- Smart rules (smart_rules.cpp) ----

  // "saved rules: {}" when the setting does not read.
  Result<std::vector<smart_rules::SmartRuleRow>> smart_rules() const;
  Result<smart_rules::SmartRuleRow> save_smart_rule(smart_rules::SmartRule rule);
  // One place earlier (`up`) or later; at an end nothing changes.
  Result<void> move_smart_rule(std::int64_t id, bool up);
  Result<void> delete_smart_rule(std::int64_t id);
  // What the rule would do to the books; writes nothing.
  Result<smart_rules::RulePreview> preview_smart_rule(const smart_rules::SmartRule& rule) const;
  // Runs the one rule (even switched off) over the books; the number of lines changed.
  Result<std::uint64_t> apply_smart_rule(std::int64_t id);
  // Runs the enabled rules over the lines added since they last ran; the number changed.
  Result<std::uint64_t> apply_smart_rules_to_new();
  Result<std::vector<smart_rules::SmartRule>> load_smart_rules() const;
  // Writes the list and marks every present line as seen.
  Result<void> store_smart_rules(std::span<const smart_rules::SmartRule> rules);
  Result<void> mark_rules_seen();
  // The books as the rules see them; with `after_id`, only the lines of higher id.
  Result<smart_rules::Ledger> ledger_state(std::optional<std::int64_t> after_id) const;
  // Carries the rules' outcomes out on the eligible lines of open months; the number changed.
  Result<std::uint64_t> apply_rules_to(std::span<const smart_rules::SmartRule> rules,
                                       std::span<const smart_rules::LineState> lines);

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

  // ---- Sides of the books (side_books.cpp) ----

  // Sets or clears the line's own side; with `remember` the payee's merchant stem learns the
  // side in "side_rules". The number of other lines the learned rule moved.
  Result<std::uint64_t> move_txn_side(std::int64_t id, std::optional<std::string_view> side,
                                      bool remember);
  // Refused while a line that follows the account lies in a closed month.
  Result<void> set_account_side(std::int64_t account_id, std::string_view side);
  // One row per period of `grain` from the one holding `first` to the one holding `last`, of
  // one side (none: both); the side counts only while the business side is on.
  Result<std::vector<PeriodRow>> side_cash_flow(Day first, Day last, Grain grain,
                                                std::optional<fin_db::sides::Side> side) const;
  // The category totals of the period of `grain` holding `day`, money in or out, of one side
  // as above.
  Result<std::vector<CategoryRow>> side_categories(Day day, Grain grain, bool money_in,
                                                   std::optional<fin_db::sides::Side> side) const;
  // Merchant stem to "personal" or "business"; text that does not read gives none, a store
  // failure its message.
  Result<fin_ledger::side_rules::RuleSet> side_rules() const;
  Result<void> save_side_rules(const fin_ledger::side_rules::RuleSet& rules);
  // Puts each line without a side by hand on the side its merchant's rule gives, or back on its
  // account's; lines of closed months stay. Changes nothing while the saved rules do not read.
  // The number of lines changed.
  Result<std::uint64_t> apply_side_rules();
  // The business switch: "1" on, "0" off.
  Result<void> set_business_enabled(bool on);

  // ---- Marking over the whole ledger (transfers.cpp, refunds.cpp, side_books.cpp) ----

  // Files trades in investment accounts and transfer pairs between own accounts under
  // "Transfer", lines of closed months left alone; gives the number of lines filed.
  Result<std::uint64_t> mark_transfers();
  // Nets full reversals with their payment and flags refunds against an earlier purchase;
  // gives the number of lines newly marked.
  Result<std::uint64_t> mark_refunds();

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

  // ---- Imported-file memory (imported_files.cpp) ----

  // The remembered content hashes, oldest first; empty when none or unreadable.
  std::vector<std::string> seen_hashes() const;
  // Whether a file with these bytes was imported before.
  bool file_already_imported(std::string_view bytes) const;
  // Remembers the bytes' hash, keeping the newest 5000. Fails with the store's message when the
  // list can't be read, rather than writing over it.
  Result<void> remember_file(std::string_view bytes);

  // ---- Statement import (import.cpp) ----
  // Each records its changes under the history author "statement" and puts the earlier author
  // back. "Give the account a name." for a blank account; the reader's text for a file it can't
  // read; a line in a closed month refuses the whole statement before anything is written, and
  // so does a line above 100,000,000,000 cents either way ("Line {n} of the statement: That
  // amount is too large."). An import that answers a failure leaves none of its lines (and no
  // account it added), except where the filed copy failed, whose text says the lines stay.

  // Reads the statement bytes (PDF, OFX/QFX or CSV) into the named account, found or added.
  Result<ImportReport> import_statement(std::string_view bytes, std::string_view account,
                                        std::string_view kind);
  // The same from what statement_import::read gave for those bytes.
  Result<ImportReport> import_read(statement_import::Read read, std::string_view bytes,
                                   std::string_view account, std::string_view kind);
  // The same from a statement's recognised text.
  Result<ImportReport> import_statement_text(std::string_view text, std::string_view account,
                                             std::string_view kind);
  // The common core from read lines; `account` is trimmed and not blank. With `bytes`, a CSV's
  // signs may be turned over for the account. Runs the after-import passes.
  Result<ImportReport> import_rows(std::vector<fin_ingest::ParsedTxn> lines,
                                   std::optional<std::string_view> bytes,
                                   std::optional<fin_core::money::Money> balance,
                                   std::string_view account, std::string_view kind);
  // import_statement, then a copy of the file (only its name's extension is used) into the
  // library when lines were added, then the content hash remembered. "The transactions were
  // imported, but filing the original failed: {}".
  Result<ImportReport> import_file(std::string_view name, std::string_view bytes,
                                   std::string_view account, std::string_view kind);
  // The same from what statement_import::read gave for those bytes.
  Result<ImportReport> import_file(std::string_view name, std::string_view bytes,
                                   statement_import::Read read, std::string_view account,
                                   std::string_view kind);

  // ---- CSV column mapping (column_map.cpp) ----

  // The header, the first 5 rows and a guessed pick. "This doesn't look like a CSV table with a
  // header row."
  Result<csv_mapping::CsvPreview> csv_preview(std::string_view bytes) const;
  // Renames the picked columns to the names the reader knows and imports the rewritten file
  // with import_file. "Pick columns from this file.", "Pick the column with the date.", "Pick
  // the amount column, or the money out and money in columns.", "Each column can only be used
  // once.", in that order.
  Result<ImportReport> import_file_mapped(std::string_view name, std::string_view bytes,
                                          std::string_view account, std::string_view kind,
                                          const csv_mapping::ColumnPick& pick);

  // ---- Folder import (folder_import.cpp) ----

  // Imports the folder's first 200 statement files (csv, ofx, qfx, pdf; links left out) by file
  // name, skipping those imported before; OFX files name their own account, the others go to
  // `account`. A file's failure is reported and the run goes on. "Could not open that folder:
  // {}".
  Result<folder::FolderReport> import_folder(const std::filesystem::path& path,
                                             std::string_view account, std::string_view kind);

  // ---- Past balances (past_balances.cpp) ----

  // The stored list by month; empty when absent; the JSON reader's message when unreadable.
  Result<std::vector<past_balances::PastBalance>> past_balances() const;
  // Merges the months read from the pasted text into the stored list; unreadable lines become
  // problems and never stop the import.
  Result<past_balances::PastImport> import_past_balances(std::string_view text);
  // The remaining list; a month not stored changes nothing.
  Result<std::vector<past_balances::PastBalance>> remove_past_balance(std::string_view month);
  // Sorts and stores the list. "Keep at most 1200 months."
  Result<void> save_past(std::vector<past_balances::PastBalance> list);

 private:
  // import_rows' store work, which import_rows runs in one transaction.
  Result<ImportReport> store_rows(std::vector<fin_ingest::ParsedTxn> lines,
                                  std::optional<std::string_view> bytes,
                                  std::optional<fin_core::money::Money> balance,
                                  std::string_view account, std::string_view kind);
  // The error of a failed write to an account: "No such account." when there is none.
  AppError account_write_failure(const fin_db::DbError& e, std::int64_t account_id) const;
  // Runs a rename or merge in one store transaction; when it fails, the rule set is put back
  // as it was too (categories.cpp).
  template <class T, class F>
  Result<T> renaming(F&& run);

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
  // import_file's transaction is open: the import inside it takes no savepoint of its own, which
  // would keep a copy of every page the new lines change.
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
