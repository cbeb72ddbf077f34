// usage_table.cpp: the feature catalogue and the commands that count for each feature, as data.
// Features are in catalogue order; each command appears once.
#include "usage_table.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace fin_service::usage::table {

namespace {

// A name's position is its number in the rows below: "marlow.budgets.set" stands at 17, and
// set_budget carries 17. A name put in the middle shifts those after it, so the rows' numbers must
// move with it. Surplus names don't compile, but missing ones would leave empty names at the end.
constexpr std::array<std::string_view, feature_count> feature_names = {
    "marlow.transactions.view",
    "marlow.transactions.categorize",
    "marlow.transactions.split",
    "marlow.transactions.notes",
    "marlow.accounts.view",
    "marlow.accounts.edit",
    "marlow.import.statement",
    "marlow.import.watch_folder",
    "marlow.import.paystub",
    "marlow.import.ssa",
    "marlow.export.transactions",
    "marlow.export.workbook",
    "marlow.export.plan_file",
    "marlow.backup.export",
    "marlow.backup.restore",
    "marlow.report.save",
    "marlow.budgets.view",
    "marlow.budgets.set",
    "marlow.cash_flow.view",
    "marlow.recurring.view",
    "marlow.recurring.cancel_mark",
    "marlow.forecast.view",
    "marlow.balance_sheet.view",
    "marlow.net_worth.view",
    "marlow.goals.view",
    "marlow.goals.set",
    "marlow.journal.add",
    "marlow.insights.view",
    "marlow.month.close",
    "marlow.debts.view",
    "marlow.debts.edit",
    "marlow.household.view",
    "marlow.household.edit",
    "marlow.plan.view",
    "marlow.plan.run",
    "marlow.plan.make",
    "marlow.plan.quick",
    "marlow.plan.assumptions",
    "marlow.scenarios.view",
    "marlow.scenarios.edit",
    "marlow.scenarios.compare",
    "marlow.tools.whatif",
    "marlow.tools.retire_when",
    "marlow.tools.safe_spend",
    "marlow.tools.roth",
    "marlow.tools.sepp",
    "marlow.tools.social_security",
    "marlow.tools.backtest",
    "marlow.tools.rent_vs_buy",
    "marlow.tools.daf",
    "marlow.tools.mortgage",
    "marlow.tools.care_cost",
    "marlow.tools.withholding",
    "marlow.tools.rsu",
    "marlow.tools.espp",
    "marlow.tax.estimate",
    "marlow.tax.prior_year",
    "marlow.investments.view",
    "marlow.investments.edit",
    "marlow.investments.checkup",
    "marlow.investments.allocate",
    "marlow.investments.harvest",
    "marlow.watch_lists.view",
    "marlow.watch_lists.edit",
    "marlow.vault.view",
    "marlow.vault.add",
    "marlow.vault.match",
    "marlow.business.enable",
    "marlow.business.schedule_c",
    "marlow.business.quarterly",
    "marlow.business.estimated_payments",
    "marlow.chat.ask",
    "marlow.ai.settings",
    "marlow.ai.suggest",
    "marlow.model.download",
    "marlow.bank.connect",
    "marlow.bank.sync",
    "marlow.bank.unlink",
    "marlow.bank.pause",
    "marlow.feedback.send",
    "marlow.data.erase",
    "marlow.help.log",
};

// Several commands may share a feature and differ in kind: add_watched_folder is Used and
// remove_watched_folder is Abandoned, both for feature 7. The order here doesn't affect lookup,
// which works on a sorted copy. A new row needs command_count raised, or the initializer is too
// long to compile.
constexpr std::array<Entry, command_count> entries = {{
    {"all_transactions", 0, UseKind::Opened},
    {"transactions", 0, UseKind::Opened},
    {"set_category", 1, UseKind::Used},
    {"set_txn_owner", 1, UseKind::Used},
    {"set_txn_side", 1, UseKind::Used},
    {"set_split_owners", 2, UseKind::Used},
    {"set_splits", 2, UseKind::Used},
    {"set_note_tags", 3, UseKind::Used},
    {"accounts", 4, UseKind::Opened},
    {"set_account_owner", 5, UseKind::Used},
    {"set_account_side", 5, UseKind::Used},
    {"set_amounts_reversed", 5, UseKind::Used},
    {"set_opening_balance", 5, UseKind::Used},
    {"import_file", 6, UseKind::Used},
    {"import_folder", 6, UseKind::Used},
    {"import_statement", 6, UseKind::Used},
    {"add_watched_folder", 7, UseKind::Used},
    {"watch_folder", 7, UseKind::Used},
    {"remove_watched_folder", 7, UseKind::Abandoned},
    {"stop_watching", 7, UseKind::Abandoned},
    {"read_paystub", 8, UseKind::Opened},
    {"apply_paystub", 8, UseKind::Used},
    {"read_ssa_statement", 9, UseKind::Opened},
    {"apply_ssa_statement", 9, UseKind::Used},
    {"export_transactions", 10, UseKind::Used},
    {"export_transactions_xlsx", 10, UseKind::Used},
    {"export_household_workbook", 11, UseKind::Used},
    {"export_plan_file", 12, UseKind::Used},
    {"import_plan_file", 12, UseKind::Used},
    {"export_backup", 13, UseKind::Used},
    {"restore_backup", 14, UseKind::Used},
    {"save_report", 15, UseKind::Used},
    {"budget_status", 16, UseKind::Opened},
    {"set_budget", 17, UseKind::Used},
    {"set_budget_rollover", 17, UseKind::Used},
    {"cash_flow", 18, UseKind::Opened},
    {"recurring", 19, UseKind::Opened},
    {"set_cancel_mark", 20, UseKind::Used},
    {"forecast", 21, UseKind::Opened},
    {"balance_sheet", 22, UseKind::Opened},
    {"net_worth_history", 23, UseKind::Opened},
    {"goals", 24, UseKind::Opened},
    {"progress", 24, UseKind::Opened},
    {"remove_goal", 25, UseKind::Used},
    {"set_goal", 25, UseKind::Used},
    {"add_journal_entry", 26, UseKind::Used},
    {"insights", 27, UseKind::Opened},
    {"close_month", 28, UseKind::Used},
    {"reopen_month", 28, UseKind::Abandoned},
    {"debt_plan", 29, UseKind::Opened},
    {"add_debt", 30, UseKind::Used},
    {"set_debt_terms", 30, UseKind::Used},
    {"household", 31, UseKind::Opened},
    {"save_household", 32, UseKind::Used},
    {"set_pick", 32, UseKind::Used},
    {"assumptions", 33, UseKind::Opened},
    {"run_plan", 34, UseKind::Used},
    {"make_plan", 35, UseKind::Used},
    {"undo_make_plan", 35, UseKind::Abandoned},
    {"quick_plan", 36, UseKind::Used},
    {"suggest_assumptions", 37, UseKind::Used},
    {"list_scenarios", 38, UseKind::Opened},
    {"delete_scenario", 39, UseKind::Used},
    {"duplicate_scenario", 39, UseKind::Used},
    {"move_scenario", 39, UseKind::Used},
    {"rename_scenario", 39, UseKind::Used},
    {"save_scenario", 39, UseKind::Used},
    {"compare_scenarios", 40, UseKind::Used},
    {"keep_whatif", 41, UseKind::Used},
    {"whatif", 41, UseKind::Used},
    {"retire_when", 42, UseKind::Used},
    {"safe_spend", 43, UseKind::Used},
    {"roth_explore", 44, UseKind::Used},
    {"sepp", 45, UseKind::Used},
    {"ss_explore", 46, UseKind::Used},
    {"backtest", 47, UseKind::Used},
    {"backtest_compare", 47, UseKind::Used},
    {"bootstrap", 47, UseKind::Used},
    {"rent_vs_buy", 48, UseKind::Used},
    {"daf_bunching", 49, UseKind::Used},
    {"mortgage_offset", 50, UseKind::Used},
    {"care_cost", 51, UseKind::Used},
    {"withholding_check", 52, UseKind::Used},
    {"rsu_vest", 53, UseKind::Used},
    {"espp_purchase", 54, UseKind::Used},
    {"estimate_tax", 55, UseKind::Used},
    {"set_prior_year_tax", 56, UseKind::Used},
    {"holdings", 57, UseKind::Opened},
    {"add_holding", 58, UseKind::Used},
    {"add_manual_account", 58, UseKind::Used},
    {"estimate_value", 58, UseKind::Used},
    {"parse_holdings", 58, UseKind::Used},
    {"save_holdings", 58, UseKind::Used},
    {"investment_checkup", 59, UseKind::Used},
    {"suggest_allocation", 60, UseKind::Used},
    {"harvest_plan", 61, UseKind::Used},
    {"watch_lists", 62, UseKind::Opened},
    {"save_watch_lists", 63, UseKind::Used},
    {"vault_list", 64, UseKind::Opened},
    {"vault_add", 65, UseKind::Used},
    {"link_receipt", 66, UseKind::Used},
    {"match_receipts", 66, UseKind::Used},
    {"set_business_enabled", 67, UseKind::Used},
    {"schedule_c", 68, UseKind::Opened},
    {"quarterly_estimate", 69, UseKind::Opened},
    {"add_estimated_payment", 70, UseKind::Used},
    {"ask", 71, UseKind::Used},
    {"set_ai_settings", 72, UseKind::Used},
    {"set_model", 72, UseKind::Used},
    {"explain_result", 73, UseKind::Used},
    {"suggest_categories", 73, UseKind::Used},
    {"start_model_download", 74, UseKind::Used},
    {"cancel_model_download", 74, UseKind::Abandoned},
    {"bank_connect", 75, UseKind::Used},
    {"bank_finish_link", 75, UseKind::Used},
    {"bank_sync_all", 76, UseKind::Used},
    {"bank_unlink", 77, UseKind::Used},
    {"bank_set_paused", 78, UseKind::Used},
    {"send_feedback", 79, UseKind::Used},
    {"erase_all_data", 80, UseKind::Used},
    {"log_folder", 81, UseKind::Used},
}};

// The rows ordered by name length, with where each length begins, and for each row a key made
// of its first and last eight bytes: a lookup tests the length, then compares the keys of the
// few names of that length, and the whole name only when a key matches.
constexpr std::array<Entry, command_count> by_length = [] {
  auto sorted = entries;
  // Length decides first, so names of one length form one unbroken run; the text only settles the
  // order inside a run.
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
    return a.command.size() != b.command.size() ? a.command.size() < b.command.size()
                                                : a.command < b.command;
  });
  return sorted;
}();

// The length of "export_household_workbook". A longer command needs this raised, which the
// assertion on by_length enforces.
constexpr std::size_t longest = 25;
// Names of length n occupy rows start[n] up to, not including, start[n + 1]. The two extra places
// cover length 0 and the end of the run for the longest names, so n = 25 may read start[26].
constexpr std::array<std::uint8_t, longest + 2> length_start = [] {
  std::array<std::uint8_t, longest + 2> start{};
  std::size_t i = 0;
  // i only moves forward, stopping at the first row at least len long. With "ask" the only name of
  // three letters and "sepp" the only one of four, start[3] is 0, start[4] is 1 and start[5] is 2.
  // At len 26 no row is left, so the entry is the row count, 121.
  for (std::size_t len = 0; len <= longest + 1; ++len) {
    while (i < by_length.size() && by_length[i].command.size() < len) ++i;
    // The row count has to fit eight bits; past 255 rows this cast would wrap and the runs would
    // be wrong.
    start[len] = static_cast<std::uint8_t>(i);
  }
  return start;
}();

// The stored keys are built by shifting bytes, while the lookup loads them straight from memory.
// The two give the same number only when the first byte in memory is the lowest.
static_assert(std::endian::native == std::endian::little, "the keys read bytes little-endian");

// Up to eight bytes from `at`, the first in the lowest place.
constexpr std::uint64_t bytes_of(const char* at, std::size_t n) {
  // For "ask" the bytes 0x61, 0x73 and 0x6B give 0x6B7361. The cast to unsigned char keeps a byte
  // above 0x7F from being negative where char is signed, which the braces would not accept as a
  // constant conversion.
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i)
    v |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  return v;
}

// From eight bytes up, head and tail may overlap: "transactions" gives "transact" and "sactions".
// Shorter names use the whole name for both.
constexpr std::uint64_t key_of(std::string_view s) {
  const std::size_t n = s.size() < 8 ? s.size() : 8;
  // Up to eight bytes, head and tail are the same number, and a plain exclusive-or would make
  // every such key 0; the multiplication keeps them apart. It wraps at 64 bits, which is defined
  // for unsigned numbers.
  return bytes_of(s.data(), n) ^ (bytes_of(s.data() + s.size() - n, n) * 0x9E3779B97F4A7C15ull);
}

// The same key at run time: two loads for names of eight bytes or more.
inline std::uint64_t key_at_run_time(std::string_view s) {
  // An eight-byte load from a shorter name would read beyond its end, so these go byte by byte.
  if (s.size() < 8) return key_of(s);
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  // memcpy because the name may start at an address not aligned for a 64-bit read. This formula
  // and the one in key_of must change together, or stored keys stop matching.
  std::memcpy(&head, s.data(), 8);
  std::memcpy(&tail, s.data() + s.size() - 8, 8);
  return head ^ (tail * 0x9E3779B97F4A7C15ull);
}

// Runs parallel to by_length: keys[i] belongs to row i, so both must keep the same order.
constexpr std::array<std::uint64_t, command_count> keys = [] {
  std::array<std::uint64_t, command_count> k{};
  for (std::size_t i = 0; i < by_length.size(); ++i) k[i] = key_of(by_length[i].command);
  return k;
}();

// Sorting by length puts the shortest name first and the longest last, so two checks cover the
// whole table. Rows left unfilled by too large a command_count have empty names, sort to the front
// and fail the first check.
static_assert(by_length.front().command.size() >= 3 && by_length.back().command.size() <= longest);

}  // namespace

// Both spans view arrays that live as long as the program, so callers may keep them.
std::span<const std::string_view> features() {
  return feature_names;
}
std::span<const Entry> commands() {
  return entries;
}

}  // namespace fin_service::usage::table

namespace fin_service::usage {

// Matching is exact, byte for byte, and an unknown name gives nullopt. The returned name points
// into the static catalogue, not into the command passed in.
std::optional<Hit> command_feature(std::string_view command) noexcept {
  using table::by_length;
  const std::size_t n = command.size();
  // Must come before the table reads, since n + 1 is used as an index and the last one is 26.
  if (n > table::longest) return std::nullopt;
  const std::size_t first = table::length_start[n];
  const std::size_t last = table::length_start[n + 1];
  // Ends the search for lengths no command has. An empty command has first and last both 0 and
  // stops here, before its bytes are looked at.
  if (first == last) return std::nullopt;
  const std::uint64_t key = table::key_at_run_time(command);
  for (std::size_t i = first; i < last; ++i) {
    // The key is only a filter: in a name of 17 bytes or more the middle bytes are not part of it,
    // so the full comparison decides. Rows in this range are exactly n long, which keeps memcmp
    // inside both names.
    if (table::keys[i] == key && std::memcmp(by_length[i].command.data(), command.data(), n) == 0)
      return Hit{table::feature_names[by_length[i].feature], by_length[i].kind};
  }
  return std::nullopt;
}

// Scans the 82 names in turn; only the exact spelling counts, case included.
bool in_catalogue(std::string_view feature) noexcept {
  return std::find(table::feature_names.begin(), table::feature_names.end(), feature) !=
         table::feature_names.end();
}

}  // namespace fin_service::usage
