// commands.hpp: the command functions of the books and of the application's own screens, one
// per command and named after it. Each takes its injected state, then its JSON parameters in
// declaration order, and answers the value or the operation's message unchanged. Those of the
// books hold the books' lock for their one operation only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "business_commands.hpp"
#include "budget_commands.hpp"
#include "backup_commands.hpp"
#include "bank_commands.hpp"
#include "dispatch.hpp"
#include "documents_commands.hpp"
#include "fin_plan/aca.hpp"
#include "fin_plan/daf.hpp"
#include "fin_plan/equity.hpp"
#include "fin_plan/estimate.hpp"
#include "fin_plan/harvest.hpp"
#include "fin_plan/quickplan.hpp"
#include "fin_plan/rentbuy.hpp"
#include "fin_plan/sepp.hpp"
#include "fin_plan/tax/byrate.hpp"
#include "fin_plan/tax/federal.hpp"
#include "household_commands.hpp"
#include "plan_commands.hpp"

namespace marlow_desktop_lib {

// ---- Transactions (txn_commands.cpp) ----

Reply<std::vector<fin_app::transactions::TxnRow>> transactions(Books& books, std::string from,
                                                               std::string to,
                                                               bool only_uncategorized);
// Takes the same range and answers the same row type as `transactions`, but has no
// `only_uncategorized` flag, so a caller that needs that narrowing has to use the other command.
Reply<std::vector<fin_app::transactions::TxnRow>> all_transactions(Books& books, std::string from,
                                                                   std::string to);
// Money crosses as whole cents in a signed 64-bit integer: 12.34 is passed as 1234. `account_id`
// and `cents` share that type, so swapping them here still compiles while changing which JSON
// value lands in which parameter.
Reply<std::int64_t> add_transaction(Books& books, std::int64_t account_id, std::string day,
                                    std::int64_t cents, std::string payee,
                                    std::optional<std::string> category, std::string note);
// `remember` is a plain bool, so the choice is always definite here; `set_splits` and
// `set_txn_side` take an optional and can also be told nothing.
Reply<fin_app::transactions::Recategorized> set_category(Books& books, std::int64_t id,
                                                         std::string category, bool remember);
// The caller hands back a whole `CategoryUndo` record, whereas `undo_history` is given just a
// number.
Reply<void> undo_category(Books& books, fin_app::transactions::CategoryUndo undo);
Reply<void> set_note_tags(Books& books, std::int64_t id, std::string note, std::string tags);
// The parts travel as one list, so the whole split is set under a single hold of the books' lock.
// Sending them one by one would let another command see a half-made split.
Reply<std::uint64_t> set_splits(Books& books, std::int64_t id,
                                std::vector<fin_app::transactions::SplitPart> parts,
                                std::optional<bool> remember);
Reply<void> set_hidden(Books& books, std::int64_t id, bool hidden);
// One call takes the whole list of ids, and so one hold of the lock covers them all.
Reply<std::uint64_t> delete_transactions(Books& books, std::vector<std::int64_t> ids);
Reply<std::vector<fin_db::trash::TrashedTxn>> recently_deleted(Books& books);
// Takes a single id, unlike `delete_transactions`: bringing back three deleted rows takes three
// calls, with the lock released between them.
Reply<void> restore_transaction(Books& books, std::int64_t id);
Reply<std::vector<fin_app::txn_history::HistoryEntry>> transaction_history(Books& books,
                                                                           std::int64_t id);
// `entry` stands for a history entry, while `transaction_history` takes a transaction's id. Both
// are 64-bit integers, so the compiler will not catch one passed for the other.
Reply<void> undo_history(Books& books, std::int64_t entry);

// ---- Accounts, categories, merchants, views (account_commands.cpp) ----

Reply<std::vector<fin_app::AccountRow>> accounts(Books& books);
// On the JSON side the parameters are "accountId" and "cents", as the accounts table lists them;
// names there are in camel case and are matched by position, so the order must agree.
Reply<void> set_opening_balance(Books& books, std::int64_t account_id, std::int64_t cents);
// Sides of the books.
Reply<std::uint64_t> set_txn_side(Books& books, std::int64_t id, std::string side,
                                  std::optional<bool> remember);
Reply<void> set_account_side(Books& books, std::int64_t account_id, std::string side);
Reply<std::vector<fin_app::CategoryRow>> categories(Books& books, std::string day,
                                                    std::string grain, bool income,
                                                    std::optional<std::string> side);
// Covers a range with two ends, split by `grain`; `categories` takes one day and a grain instead.
Reply<std::vector<fin_app::PeriodRow>> cash_flow(Books& books, std::string from, std::string to,
                                                 std::string grain,
                                                 std::optional<std::string> side);
// `reversed` has three states: true, false and no value. Narrowing it to a plain bool would lose
// the difference between false and nothing set.
Reply<void> set_amounts_reversed(Books& books, std::int64_t account_id,
                                 std::optional<bool> reversed);
Reply<void> set_account_group(Books& books, std::int64_t account_id,
                              std::optional<std::string> group);
// The balance is signed cents under the JSON name "balanceCents": 1,500.00 is 150000, and a
// negative balance can be carried as well.
Reply<std::int64_t> add_manual_account(Books& books, std::string name, std::string kind,
                                       std::int64_t balance_cents);
Reply<std::vector<fin_app::business::SideSuggestion>> side_suggestions(Books& books);
// This row type is `fin_app::categories::CategoryRow`, a different type from the
// `fin_app::CategoryRow` that `categories` answers, so the namespace has to stay spelled out.
Reply<std::vector<fin_app::categories::CategoryRow>> category_list(Books& books);
Reply<std::vector<std::string>> category_choices(Books& books);
Reply<void> add_category(Books& books, std::string name, std::string kind,
                         std::optional<std::string> group);
Reply<void> rename_category(Books& books, std::string old_name, std::string new_name);
// `from` and `into` are both strings: exchanging them compiles and turns the merge round.
Reply<fin_app::categories::MergeResult> merge_category(Books& books, std::string from,
                                                       std::string into, bool rewrite_rules);
Reply<void> set_category_hidden(Books& books, std::string name, bool hidden);
Reply<void> set_category_group(Books& books, std::string name, std::optional<std::string> group);
Reply<std::vector<fin_app::merchants::LookalikeGroup>> merchant_lookalikes(Books& books);
Reply<std::uint64_t> merge_merchants(Books& books, std::vector<std::string> names,
                                     std::string into);
Reply<void> dismiss_lookalike(Books& books, std::string key);
Reply<void> set_merchant_name(Books& books, std::int64_t id, std::optional<std::string> name);
Reply<std::vector<fin_app::saved_views::SavedView>> saved_views(Books& books);
// Answers the same list type as `saved_views`, so a page can redraw from the reply without a
// second call.
Reply<std::vector<fin_app::saved_views::SavedView>> save_view(Books& books,
                                                              fin_app::saved_views::SavedView view);
Reply<std::vector<fin_app::saved_views::SavedView>> delete_view(Books& books, std::string name);
Reply<std::vector<fin_app::watchlists::WatchList>> watch_lists(Books& books);
Reply<std::vector<fin_app::watchlists::WatchList>> save_watch_lists(
    Books& books, std::vector<fin_app::watchlists::WatchList> lists);

// ---- Smart rules, month close, forecast (rule_commands.cpp) ----

Reply<std::vector<fin_app::smart_rules::SmartRuleRow>> smart_rules(Books& books);
Reply<fin_app::smart_rules::SmartRuleRow> save_smart_rule(Books& books,
                                                          fin_ledger::smart_rules::SmartRule rule);
Reply<void> delete_smart_rule(Books& books, std::int64_t id);
Reply<void> move_smart_rule(Books& books, std::int64_t id, bool up);
// Takes the rule itself and not an id, so a rule that has not been saved can be previewed.
Reply<fin_app::smart_rules::RulePreview> preview_smart_rule(
    Books& books, fin_ledger::smart_rules::SmartRule rule);
// Works from an id, unlike the preview, so the rule has to be stored before it can be applied.
Reply<std::uint64_t> apply_smart_rule(Books& books, std::int64_t id);
Reply<fin_app::close::CloseReport> month_close_check(Books& books, std::string month);
// The check, the close and the reopening answer the same report type, so one piece of page code
// can show the result of all three.
Reply<fin_app::close::CloseReport> close_month(Books& books, std::string month);
Reply<fin_app::close::CloseReport> reopen_month(Books& books, std::string month);
Reply<fin_app::forecast::Forecast> forecast(Books& books, std::uint32_t months);

// ---- Statement import and past balances (import_commands.cpp) ----

Reply<fin_app::ImportReport> import_statement(Books& books, std::vector<std::uint8_t> bytes,
                                              std::string account, std::string kind);
Reply<fin_app::ImportReport> import_file(Books& books, std::string name,
                                         std::vector<std::uint8_t> bytes, std::string account,
                                         std::string kind);
// Takes the file's bytes in full, as `csv_preview` does, so a caller that previews first and then
// picks columns passes the same bytes a second time.
Reply<fin_app::ImportReport> import_file_mapped(Books& books, std::string name,
                                                std::vector<std::uint8_t> bytes,
                                                std::string account, std::string kind,
                                                fin_app::csv_mapping::ColumnPick pick);
// The path is taken without the white space at its ends.
Reply<fin_app::folder::FolderReport> import_folder(Books& books, std::string path,
                                                   std::string account, std::string kind);
Reply<fin_app::csv_mapping::CsvPreview> csv_preview(Books& books, std::vector<std::uint8_t> bytes);
Reply<fin_app::past_balances::PastImport> import_past_balances(Books& books, std::string text);
Reply<std::vector<fin_app::past_balances::PastBalance>> past_balances(Books& books);
Reply<std::vector<fin_app::past_balances::PastBalance>> remove_past_balance(Books& books,
                                                                            std::string month);

// ---- The application's own screens (app_commands.cpp) ----

// {"build","commit","mode","name","version"}.
Reply<fin_core::json::Json> app_info(shell::Shell& app);
Reply<void> os_notify(shell::Shell& app, std::uint32_t count);
// Three outcomes are possible: a message on failure, success with no folder, and success with a
// folder. Callers must test the optional as well as the reply.
Reply<std::optional<std::string>> downloads_folder(shell::Shell& app);
Reply<void> client_log(std::string level, std::string source, std::string message);
Reply<std::optional<std::string>> log_folder();
// A request for 5000 lines gets at most 2000, the value of `kMaxTailLines`.
Reply<std::string> log_tail(std::size_t lines);
Reply<std::optional<fin_app::terms::TermsAcceptance>> terms_acceptance(Books& books);
Reply<fin_app::terms::TermsAcceptance> accept_terms(Books& books, std::string version);
Reply<std::string> erase_all_data(Books& books, std::string confirm);
Reply<fin_app::setup::Setup> setup_progress(Books& books);

// ---- Taxes (tax_commands.cpp): no books, no lock ----

Reply<fin_plan::estimate::TaxEstimate> estimate_tax(fin_plan::estimate::TaxRequest req);
Reply<std::vector<fin_plan::tax::byrate::YearByRate>> tax_by_rate(
    fin_plan::tax::federal::FilingStatus filing,
    std::vector<fin_plan::tax::byrate::YearIncome> years);

// A specialization must be declared before the first use that would instantiate the general
// template, and in the same namespace as it. Keeping these in the header shows them to each source
// file that includes it.
template <>
struct ArgReader<fin_plan::estimate::TaxRequest>
    : RecordReader<fin_plan::estimate::TaxRequest, &fin_plan::estimate::tax_request_from_json> {};
// One reader serves the three commands that take a filing status directly: `tax_by_rate`,
// `harvest_plan` and `daf_bunching`.
template <>
struct ArgReader<fin_plan::tax::federal::FilingStatus>
    : RecordReader<fin_plan::tax::federal::FilingStatus,
                   &fin_plan::tax::federal::filing_from_json> {};
// Reads one year, although `tax_by_rate` takes a vector of them; the specialization is for the
// element type.
template <>
struct ArgReader<fin_plan::tax::byrate::YearIncome>
    : RecordReader<fin_plan::tax::byrate::YearIncome,
                   &fin_plan::tax::byrate::year_income_from_json> {};

// ---- Calculators (calculator_commands.cpp): no books, no lock ----

// The yearly cost of a kind of long-term care in a state.
struct CareCost {
  // A whole year's cost: 60,000.00 a year is 6000000 here, which makes 500000 a month.
  std::int64_t annual_cents = 0;
  bool national = false;  // the national figure stood in for the state's
};
// {"annualCents","national"}.
fin_core::json::OrderedJson to_json(const CareCost& cost);

// "Unknown kind of care." for a kind outside the five keys.
Reply<CareCost> care_cost(std::string state, std::string kind);
// At the fixed benchmark of 62,500 cents a month for a 40-year-old.
Reply<fin_plan::aca::AcaEstimate> aca_estimate(std::vector<std::int32_t> ages,
                                               std::int64_t household_size,
                                               std::int64_t income_cents);
// `household_size` comes last here but before the income in `aca_estimate`. It is a count with the
// same integer type as the amounts, so a call copied from one to the other compiles with the
// values misplaced.
Reply<fin_plan::harvest::HarvestPlan> harvest_plan(fin_plan::tax::federal::FilingStatus filing,
                                                   std::int64_t income_cents,
                                                   std::int64_t gains_cents,
                                                   std::int64_t household_size);
// `shares` is read as a whole number of zero or more: a fraction or a sign is refused.
Reply<fin_plan::equity::VestResult> rsu_vest(std::uint64_t shares, std::int64_t price_cents,
                                             double federal_rate, double other_rate);
// The three leading amounts share one type, so their order is all that tells contributions,
// offering price and purchase price apart.
Reply<fin_plan::equity::EsppResult> espp_purchase(std::int64_t contributions_cents,
                                                  std::int64_t offering_cents,
                                                  std::int64_t purchase_cents, double discount,
                                                  bool lookback);
// The inputs arrive as one record, so a new input is a change to `Request` and
// `request_from_json`, and this signature stays as it is.
Reply<fin_plan::rentbuy::Outcome> rent_vs_buy(fin_plan::rentbuy::Request req);
Reply<fin_plan::daf::Bunching> daf_bunching(fin_plan::tax::federal::FilingStatus filing,
                                            std::int64_t income_cents,
                                            std::int64_t other_itemized_cents,
                                            std::int64_t giving_cents, std::int32_t years);
// Required minimum first, then fixed amortization.
Reply<std::array<fin_plan::sepp::Sepp, 2>> sepp(std::int64_t balance_cents, std::int32_t age,
                                                std::int64_t rate_bp);

// Standing below `rent_vs_buy` does no harm, since declaring a function does not instantiate its
// argument's reader; code that reads the argument must come after this.
template <>
struct ArgReader<fin_plan::rentbuy::Request>
    : RecordReader<fin_plan::rentbuy::Request, &fin_plan::rentbuy::request_from_json> {};

// The texts of the heads-up notification for `count` new heads-ups.
struct Notice {
  std::string title;
  std::string body;
};
// Needs the count alone and no application handle, so the wording can be checked without showing a
// notification. `os_notify` takes a count of the same type.
Notice heads_up_notice(std::uint32_t count);

// The largest number of lines `log_tail` answers.
inline constexpr std::size_t kMaxTailLines = 2000;

// Finds the command `call` names and runs its arm; false for a name not in the list, whose
// request is left unanswered.
bool dispatch(Call call);

}  // namespace marlow_desktop_lib
