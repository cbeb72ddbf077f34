// commands.cpp: the command list, the matcher, and the command handler the shell is given.
#include "commands.hpp"

#include <algorithm>
#include <array>

#include "report_commands.hpp"
#include "service_commands.hpp"
#include "usage.hpp"

namespace marlow_desktop_lib {

namespace {

using Arm = void (*)(Call&);

// One row of the command table. Both members are constant expressions, which lets the table be
// copied, sorted and checked while compiling.
struct Command {
  // Views a string literal, which lives as long as the program, so sorted copies of the row may
  // share it.
  std::string_view name;
  // A plain function pointer. The lambdas in the table convert to it because they capture nothing;
  // one with a capture would not compile here. Most rows bind a command function and its JSON keys
  // through quick or blocking, while the rows that name an _arm function hand it the whole Call to
  // deal with itself.
  Arm arm;
};

// Every command this build serves, with its arm: the command function and the keys of its JSON
// parameters in declaration order.
constexpr Command kCommands[] = {
    // Transactions.
    {"transactions", [](Call& c) { quick(c, &transactions, "from", "to", "onlyUncategorized"); }},
    {"all_transactions", [](Call& c) { quick(c, &all_transactions, "from", "to"); }},
    {"add_transaction",
     [](Call& c) {
       // Keys are matched to parameters by position, so this list has to follow the declaration of
       // add_transaction and not the order in which a page happens to send them.
       quick(c, &add_transaction, "accountId", "day", "cents", "payee", "category", "note");
     }},
    {"set_category", [](Call& c) { quick(c, &set_category, "id", "category", "remember"); }},
    {"undo_category", [](Call& c) { quick(c, &undo_category, "undo"); }},
    {"set_note_tags", [](Call& c) { quick(c, &set_note_tags, "id", "note", "tags"); }},
    {"set_splits", [](Call& c) { quick(c, &set_splits, "id", "parts", "remember"); }},
    {"set_hidden", [](Call& c) { quick(c, &set_hidden, "id", "hidden"); }},
    {"delete_transactions", [](Call& c) { quick(c, &delete_transactions, "ids"); }},
    {"recently_deleted", [](Call& c) { quick(c, &recently_deleted); }},
    {"restore_transaction", [](Call& c) { quick(c, &restore_transaction, "id"); }},
    {"transaction_history", [](Call& c) { quick(c, &transaction_history, "id"); }},
    {"undo_history", [](Call& c) { quick(c, &undo_history, "entry"); }},
    // Accounts.
    {"accounts", [](Call& c) { quick(c, &accounts); }},
    {"set_opening_balance", [](Call& c) { quick(c, &set_opening_balance, "accountId", "cents"); }},
    {"set_amounts_reversed",
     [](Call& c) { quick(c, &set_amounts_reversed, "accountId", "reversed"); }},
    {"set_account_group", [](Call& c) { quick(c, &set_account_group, "accountId", "group"); }},
    {"add_manual_account",
     [](Call& c) { quick(c, &add_manual_account, "name", "kind", "balanceCents"); }},
    {"side_suggestions", [](Call& c) { quick(c, &side_suggestions); }},
    {"set_txn_side", [](Call& c) { quick(c, &set_txn_side, "id", "side", "remember"); }},
    {"set_account_side", [](Call& c) { quick(c, &set_account_side, "accountId", "side"); }},
    {"categories", [](Call& c) { quick(c, &categories, "day", "grain", "income", "side"); }},
    {"cash_flow", [](Call& c) { quick(c, &cash_flow, "from", "to", "grain", "side"); }},
    // Categories.
    {"category_list", [](Call& c) { quick(c, &category_list); }},
    {"category_choices", [](Call& c) { quick(c, &category_choices); }},
    {"add_category", [](Call& c) { quick(c, &add_category, "name", "kind", "group"); }},
    {"rename_category", [](Call& c) { quick(c, &rename_category, "old", "new"); }},
    {"merge_category", [](Call& c) { quick(c, &merge_category, "from", "into", "rewriteRules"); }},
    {"set_category_hidden", [](Call& c) { quick(c, &set_category_hidden, "name", "hidden"); }},
    {"set_category_group", [](Call& c) { quick(c, &set_category_group, "name", "group"); }},
    // Merchants.
    {"merchant_lookalikes", [](Call& c) { quick(c, &merchant_lookalikes); }},
    {"merge_merchants", [](Call& c) { quick(c, &merge_merchants, "names", "into"); }},
    {"dismiss_lookalike", [](Call& c) { quick(c, &dismiss_lookalike, "key"); }},
    {"set_merchant_name", [](Call& c) { quick(c, &set_merchant_name, "id", "name"); }},
    // Saved views and watch lists.
    {"saved_views", [](Call& c) { quick(c, &saved_views); }},
    {"save_view", [](Call& c) { quick(c, &save_view, "view"); }},
    {"delete_view", [](Call& c) { quick(c, &delete_view, "name"); }},
    {"watch_lists", [](Call& c) { quick(c, &watch_lists); }},
    {"save_watch_lists", [](Call& c) { quick(c, &save_watch_lists, "lists"); }},
    // Smart rules.
    {"smart_rules", [](Call& c) { quick(c, &smart_rules); }},
    {"save_smart_rule", [](Call& c) { quick(c, &save_smart_rule, "rule"); }},
    {"delete_smart_rule", [](Call& c) { quick(c, &delete_smart_rule, "id"); }},
    {"move_smart_rule", [](Call& c) { quick(c, &move_smart_rule, "id", "up"); }},
    {"preview_smart_rule", [](Call& c) { quick(c, &preview_smart_rule, "rule"); }},
    {"apply_smart_rule", [](Call& c) { quick(c, &apply_smart_rule, "id"); }},
    // Budgets, bills and subscriptions.
    {"budget_status", [](Call& c) { quick(c, &budget_status, "day", "grain", "side"); }},
    {"set_budget",
     [](Call& c) { quick(c, &set_budget, "category", "monthlyCents", "side"); }},
    {"set_budget_rollover",
     [](Call& c) { quick(c, &set_budget_rollover, "category", "on", "side"); }},
    {"budget_fill", [](Call& c) { quick(c, &budget_fill, "day", "months", "side"); }},
    {"apply_budget_fill",
     [](Call& c) { quick(c, &apply_budget_fill, "picks", "total", "side"); }},
    {"budget_groups", [](Call& c) { quick(c, &budget_groups, "day", "side"); }},
    {"set_budget_kind", [](Call& c) { quick(c, &set_budget_kind, "category", "kind"); }},
    {"budget_grid",
     [](Call& c) { quick(c, &budget_grid, "from", "grain", "count", "side"); }},
    {"set_budget_months",
     [](Call& c) { quick(c, &set_budget_months, "category", "months", "cents", "side"); }},
    {"set_planned_income",
     [](Call& c) { quick(c, &set_planned_income, "category", "monthlyCents", "side"); }},
    {"needs_wants", [](Call& c) { quick(c, &needs_wants, "day"); }},
    {"set_category_need", [](Call& c) { quick(c, &set_category_need, "category", "need"); }},
    {"match_bills", [](Call& c) { quick(c, &match_bills); }},
    {"rename_biller", [](Call& c) { quick(c, &rename_biller, "documentId", "name"); }},
    {"link_bill", [](Call& c) { quick(c, &link_bill, "documentId", "txnId"); }},
    {"unlink_bill", [](Call& c) { quick(c, &unlink_bill, "documentId"); }},
    {"cancel_marks", [](Call& c) { quick(c, &cancel_marks); }},
    {"set_cancel_mark", [](Call& c) { quick(c, &set_cancel_mark, "payee", "on"); }},
    {"recurring", [](Call& c) { quick(c, &recurring, "from", "to"); }},
    // Month close and the forecast.
    {"month_close_check", [](Call& c) { quick(c, &month_close_check, "month"); }},
    {"close_month", [](Call& c) { quick(c, &close_month, "month"); }},
    {"reopen_month", [](Call& c) { quick(c, &reopen_month, "month"); }},
    {"forecast", [](Call& c) { quick(c, &forecast, "months"); }},
    // Statement import (the file commands run on the worker pool) and past balances.
    {"import_statement",
     [](Call& c) { blocking(c, &import_statement, "bytes", "account", "kind"); }},
    {"import_file", [](Call& c) { blocking(c, &import_file, "name", "bytes", "account", "kind"); }},
    {"import_file_mapped",
     [](Call& c) { blocking(c, &import_file_mapped, "name", "bytes", "account", "kind", "pick"); }},
    {"import_folder", [](Call& c) { blocking(c, &import_folder, "path", "account", "kind"); }},
    {"csv_preview", [](Call& c) { quick(c, &csv_preview, "bytes"); }},
    {"import_past_balances", [](Call& c) { quick(c, &import_past_balances, "text"); }},
    {"past_balances", [](Call& c) { quick(c, &past_balances); }},
    {"remove_past_balance", [](Call& c) { quick(c, &remove_past_balance, "month"); }},
    // The document library: filing, the Inbox, the vault, receipts and the filing log.
    {"file_document", [](Call& c) { blocking(c, &file_document, "name", "bytes"); }},
    {"library_folder", [](Call& c) { quick(c, &library_folder); }},
    {"set_library_folder", [](Call& c) { quick(c, &set_library_folder, "path"); }},
    {"inbox_folder", [](Call& c) { quick(c, &inbox_folder); }},
    {"scan_inbox", [](Call& c) { blocking(c, &scan_inbox); }},
    {"open_marlow_folder", [](Call& c) { quick(c, &open_marlow_folder, "which"); }},
    {"add_watched_folder",
     [](Call& c) { blocking(c, &add_watched_folder, "path", "mode", "onlyFinancial"); }},
    {"watched_folders", [](Call& c) { quick(c, &watched_folders); }},
    {"update_watched_folder", [](Call& c) { quick(c, &update_watched_folder, "folder"); }},
    {"remove_watched_folder", [](Call& c) { quick(c, &remove_watched_folder, "path"); }},
    {"scan_watched_folders", [](Call& c) { blocking(c, &scan_watched_folders); }},
    {"watch_folder", [](Call& c) { quick(c, &watch_folder, "path", "account", "kind"); }},
    {"watched_folder", [](Call& c) { quick(c, &watched_folder); }},
    {"stop_watching", [](Call& c) { quick(c, &stop_watching); }},
    {"watch_receipts", [](Call& c) { blocking(c, &watch_receipts, "path"); }},
    {"receipt_folder", [](Call& c) { quick(c, &receipt_folder); }},
    {"stop_watching_receipts", [](Call& c) { quick(c, &stop_watching_receipts); }},
    {"read_paystub", [](Call& c) { quick(c, &read_paystub, "text"); }},
    {"apply_paystub", [](Call& c) { quick(c, &apply_paystub, "text", "person"); }},
    {"read_ssa_statement", [](Call& c) { quick(c, &read_ssa_statement, "text"); }},
    {"apply_ssa_statement",
     [](Call& c) { quick(c, &apply_ssa_statement, "text", "person", "claim"); }},
    {"filing_log", [](Call& c) { quick(c, &filing_log); }},
    {"clear_filing_log", [](Call& c) { quick(c, &clear_filing_log); }},
    {"vault_add", [](Call& c) { blocking(c, &vault_add, "name", "bytes"); }},
    {"vault_list", [](Call& c) { quick(c, &vault_list, "query"); }},
    {"vault_delete", [](Call& c) { quick(c, &vault_delete, "id"); }},
    {"vault_export", [](Call& c) { quick(c, &vault_export, "id"); }},
    {"vault_read_again", [](Call& c) { blocking(c, &vault_read_again); }},
    {"match_receipts", [](Call& c) { quick(c, &match_receipts); }},
    {"link_receipt", [](Call& c) { quick(c, &link_receipt, "documentId", "txnId"); }},
    {"unlink_receipt", [](Call& c) { quick(c, &unlink_receipt, "documentId"); }},
    // Business books.
    {"business_enabled", [](Call& c) { quick(c, &business_enabled); }},
    {"set_business_enabled", [](Call& c) { quick(c, &set_business_enabled, "on"); }},
    {"schedule_c", [](Call& c) { quick(c, &schedule_c, "year"); }},
    {"schedule_c_lines", [](Call& c) { quick(c, &schedule_c_lines); }},
    {"set_schedule_c_line", [](Call& c) { quick(c, &set_schedule_c_line, "category", "line"); }},
    {"estimated_payments", [](Call& c) { quick(c, &estimated_payments, "year"); }},
    {"add_estimated_payment",
     [](Call& c) { quick(c, &add_estimated_payment, "year", "day", "cents", "kind", "txnId"); }},
    {"remove_estimated_payment", [](Call& c) { quick(c, &remove_estimated_payment, "id"); }},
    {"found_estimated_payments", [](Call& c) { quick(c, &found_estimated_payments, "year"); }},
    // Backups.
    {"backup_overview", [](Call& c) { quick(c, &backup_overview); }},
    {"set_backup_settings", [](Call& c) { quick(c, &set_backup_settings, "settings"); }},
    {"open_backup_folder", [](Call& c) { quick(c, &open_backup_folder); }},
    {"choose_backup_folder", [](Call& c) { quick(c, &choose_backup_folder); }},
    {"back_up_now", [](Call& c) { blocking(c, &back_up_now); }},
    {"export_backup", [](Call& c) { blocking(c, &export_backup); }},
    {"restore_backup", [](Call& c) { blocking(c, &restore_backup, "bytes"); }},
    // Taxes: pure calculations, without the books.
    {"estimate_tax", [](Call& c) { quick(c, &estimate_tax, "req"); }},
    {"tax_by_rate", [](Call& c) { quick(c, &tax_by_rate, "filing", "years"); }},
    // Calculators: pure, without the books.
    {"care_cost", [](Call& c) { quick(c, &care_cost, "state", "kind"); }},
    {"aca_estimate",
     [](Call& c) { quick(c, &aca_estimate, "ages", "householdSize", "incomeCents"); }},
    {"harvest_plan",
     [](Call& c) {
       // The last three parameters are all 64-bit integers, so exchanging two of these keys would
       // compile and feed, for instance, the gains in as income.
       quick(c, &harvest_plan, "filing", "incomeCents", "gainsCents", "householdSize");
     }},
    {"rsu_vest",
     [](Call& c) { quick(c, &rsu_vest, "shares", "priceCents", "federalRate", "otherRate"); }},
    {"espp_purchase",
     [](Call& c) {
       // The order is that of the command, with discount before lookback. The calculator behind it
       // takes those two the other way round, and espp_purchase makes that switch; copying the
       // calculator's order here would read the discount as a bool.
       quick(c, &espp_purchase, "contributionsCents", "offeringCents", "purchaseCents", "discount",
             "lookback");
     }},
    {"rent_vs_buy", [](Call& c) { quick(c, &rent_vs_buy, "req"); }},
    {"daf_bunching",
     [](Call& c) {
       // Three cent amounts stand in a row between filing and years, and the compiler cannot tell
       // them apart; only this order ties each key to its parameter.
       quick(c, &daf_bunching, "filing", "incomeCents", "otherItemizedCents", "givingCents",
             "years");
     }},
    {"sepp", [](Call& c) { quick(c, &sepp, "balanceCents", "age", "rateBp"); }},
    // Exports and reports: files in the Exports folder of the data folder.
    {"export_transactions", [](Call& c) { quick(c, &export_transactions, "from", "to", "side"); }},
    {"export_transactions_xlsx",
     [](Call& c) { quick(c, &export_transactions_xlsx, "from", "to", "side"); }},
    {"save_report", [](Call& c) { quick(c, &save_report, "stem", "kind", "content"); }},
    {"save_pdf_report", [](Call& c) { quick(c, &save_pdf_report, "stem", "doc"); }},
    // Plans: simulations on the worker pool, without the books.
    {"quick_plan", [](Call& c) { blocking(c, &quick_plan, "req"); }},
    // The household, who owns what, and mine, yours and ours.
    {"household", [](Call& c) { quick(c, &household); }},
    {"save_household", [](Call& c) { quick(c, &save_household, "household"); }},
    {"household_is_saved", [](Call& c) { quick(c, &household_is_saved); }},
    {"preview_household", [](Call& c) { blocking(c, &preview_household, "household"); }},
    {"owner_choices", [](Call& c) { quick(c, &owner_choices); }},
    {"set_account_owner", [](Call& c) { quick(c, &set_account_owner, "accountId", "owner"); }},
    {"set_txn_owner", [](Call& c) { quick(c, &set_txn_owner, "id", "owner"); }},
    {"set_split_owners", [](Call& c) { quick(c, &set_split_owners, "id", "owners"); }},
    {"set_txn_private", [](Call& c) { quick(c, &set_txn_private, "id", "private"); }},
    {"mine_yours_ours", [](Call& c) { quick(c, &mine_yours_ours, "from", "to"); }},
    {"set_owner_budget",
     [](Call& c) { quick(c, &set_owner_budget, "owner", "category", "monthlyCents"); }},
    // The application.
    {"app_info", [](Call& c) { quick(c, &app_info); }},
    {"os_notify", [](Call& c) { quick(c, &os_notify, "count"); }},
    {"downloads_folder", [](Call& c) { quick(c, &downloads_folder); }},
    {"client_log", [](Call& c) { quick(c, &client_log, "level", "source", "message"); }},
    {"log_folder", [](Call& c) { quick(c, &log_folder); }},
    {"log_tail", [](Call& c) { quick(c, &log_tail, "lines"); }},
    {"terms_acceptance", [](Call& c) { quick(c, &terms_acceptance); }},
    {"accept_terms", [](Call& c) { quick(c, &accept_terms, "version"); }},
    {"erase_all_data", [](Call& c) { quick(c, &erase_all_data, "confirm"); }},
    {"setup_progress", [](Call& c) { quick(c, &setup_progress); }},
    // The maker's services: feedback and self-update.
    {"send_feedback", &send_feedback_arm},
    {"feedback_available", [](Call& c) { quick(c, &feedback_available); }},
    {"check_for_update", &check_for_update_arm},
    {"install_update", &install_update_arm},
    {"pending_update", [](Call& c) { quick(c, &pending_update); }},
    {"update_settings", [](Call& c) { quick(c, &update_settings); }},
    {"set_update_auto_check", [](Call& c) { quick(c, &set_update_auto_check, "on"); }},
    // Bank links and company logos.
    {"bank_items", [](Call& c) { quick(c, &bank_items); }},
    {"bank_set_paused", [](Call& c) { quick(c, &bank_set_paused, "itemId", "paused"); }},
    {"bank_connect", &bank_connect_arm},
    {"bank_relink", &bank_relink_arm},
    {"bank_finish_link", &bank_finish_link_arm},
    {"bank_sync_all", &bank_sync_all_arm},
    {"bank_unlink", &bank_unlink_arm},
    {"company_logos_on", [](Call& c) { quick(c, &company_logos_on); }},
    {"set_company_logos", [](Call& c) { quick(c, &set_company_logos, "on"); }},
    {"company_logo_images", [](Call& c) { quick(c, &company_logo_images); }},
    {"download_company_logos", &download_company_logos_arm},
};

// Lower bound of a name's length, used both by the compile-time check and by the lookup, so the
// two cannot disagree.
constexpr std::size_t kShortest = 3;
// Upper bound of a name's length, which also sizes the index in ByLength. A longer command name
// needs this raised, and the index then grows with it.
constexpr std::size_t kLongest = 25;

// The list ordered by name length, with where each length's names begin, made when the program
// is compiled: a request only compares its name with the names of its own length.
struct ByLength {
  // Sized from kCommands, so a new row needs no count to be updated. The braces give the elements
  // values at once, which the compile-time evaluation needs before they are overwritten.
  std::array<Command, std::size(kCommands)> commands{};
  // Holds kLongest + 2 entries, 27 with the present limit, for indexes 0 to 26. The extra one at
  // the end lets the longest names find their end at first[n + 1] like all the others.
  std::array<std::size_t, kLongest + 2> first{};  // names of length n: [first[n], first[n + 1])
};

// Builds the index in two steps: sort a copy of the rows by length, then walk it once and note
// where each length starts. The sort has to come first, as the walk assumes that lengths never
// fall.
constexpr ByLength by_length() {
  ByLength table;
  std::copy(std::begin(kCommands), std::end(kCommands), table.commands.begin());
  std::sort(table.commands.begin(), table.commands.end(), [](const Command& a, const Command& b) {
    // Length decides first, which is what groups the rows for the index. The name breaks ties, so
    // with unique names the order is fully fixed, whatever the sort does with equal elements. The
    // lookup itself relies only on the grouping.
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  // at stays outside the loop and only moves forward, so the whole index costs one pass over the
  // rows.
  std::size_t at = 0;
  // Runs one step past kLongest to fill the closing entry. At length 26 all names of up to 25
  // bytes have been passed, so first[26] is the number of rows. The bounds check on at comes
  // before the element is read, which matters once the walk has reached the end.
  for (std::size_t length = 0; length <= kLongest + 1; ++length) {
    while (at < table.commands.size() && table.commands[at].name.size() < length) ++at;
    // The first row whose name has at least this length. For a length without names it equals the
    // next entry, giving an empty range: sepp is the only name of 4 bytes and none has 5, so
    // first[4] is 0 while first[5] and first[6] are both 1.
    table.first[length] = at;
  }
  return table;
}

// Being constexpr, the table is finished before the program starts, so requests only read it and
// need no lock or first-use setup.
constexpr ByLength kByLength = by_length();

// Checks the rows as written in kCommands, not the sorted copy. The nested comparison is quadratic
// in the number of rows, but its cost falls on the compiler and not on a request.
constexpr bool well_formed() {
  for (const Command& command : kCommands) {
    // A name outside these bounds could never be found, because find_arm turns such lengths away
    // before it looks at the table.
    if (command.name.size() < kShortest || command.name.size() > kLongest) return false;
    for (const char c : command.name) {
      // Digits, capitals and hyphens fail here; an underscore is accepted in any position.
      if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
    }
    for (const Command& other : kCommands) {
      // Addresses are compared first so that a row is not taken for its own duplicate. Two rows
      // with one name would leave the second unreachable, as the lookup stops at the first match.
      if (&other != &command && other.name == command.name) return false;
    }
  }
  return true;
}
// A bad row stops the build here and so never shows up as a command that fails to answer at run
// time.
static_assert(well_formed(), "command names are unique lower-case snake_case of 3 to 25 bytes");

// Finds the arm of a command by exact, case-sensitive name, or gives nullptr when there is none.
// The name's length selects a range of the sorted rows, and only that range is searched. A request
// for sepp compares one name, and a request of 5 bytes compares none.
Arm find_arm(std::string_view name) {
  const std::size_t length = name.size();
  // Has to come before the index is read: the loop uses first[length + 1], and with length 25 that
  // is already the last entry. The name comes from the request, so any length can arrive here,
  // including 0.
  if (length < kShortest || length > kLongest) return nullptr;
  for (std::size_t i = kByLength.first[length]; i < kByLength.first[length + 1]; ++i) {
    // The lengths are equal already, so this comparison comes down to the bytes.
    if (kByLength.commands[i].name == name) return kByLength.commands[i].arm;
  }
  return nullptr;
}

}  // namespace

// Takes the Call by value and lends it to the arm by reference. The Call ends when this function
// returns, so an arm whose work goes on after that has to move or copy out what it needs and may
// not keep the reference.
bool dispatch(Call call) {
  const Arm arm = find_arm(call.command);
  // False means that no command has this name. The responder has not been used at this point, so
  // nothing here has answered the request.
  if (arm == nullptr) return false;
  arm(call);
  // True says that an arm accepted the call, not that the command succeeded; failures travel in
  // the command's own answer, which for work on the worker pool may come after this return.
  return true;
}

// Makes the handler through which the shell's requests reach dispatch. The handler keeps a
// reference to app, so the shell object has to outlive it and must not be moved elsewhere while it
// is in use.
shell::InvokeHandler command_handler(shell::Shell& app) {
  // The lambda is wrapped by logged, and usage::count is passed along as a function, not called
  // here.
  return logged(
      [&app](std::string_view command, shell::IpcArgs args, shell::Responder responder) {
        // The arguments and the responder are moved into the Call, so the lambda must not touch
        // them afterwards. The result of dispatch goes back unchanged, which lets the caller see
        // an unknown name.
        return dispatch(Call{app, command, std::move(args), std::move(responder)});
      },
      usage::count);
}

}  // namespace marlow_desktop_lib
