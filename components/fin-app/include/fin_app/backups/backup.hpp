// fin_app/backups/backup.hpp: the portable backup: all the books, the settings they need and the
// documents in one readable JSON file, and its merge back into these books or others. A merge
// adds only what is missing and is all or nothing.
//
// The file is a pretty dump with two-space indents and keys in byte order at every level, with
// no final newline: {"accounts","app":"Marlow","backupVersion":1,"documents","exportedOn",
// "settings","transactions"}. Lines are named by account name; a document's "receiptFor" is
// its line's position in "transactions".
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"
#include "fin_db/owners.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::backup {

// The settings the file carries, in the order they are restored and reported: what a person
// made that the books need to read the same elsewhere. Device-only and secret settings stay out.
inline constexpr std::string_view kSettingKeys[] = {
    "spending.needs", "budget.kinds", "refine.kept", "smart_rules", "household", "prior_year_tax",
    "estimated_payments", "schedule_c_map", "budgets.business", "budgets.owners",
    "business_enabled", "side_rules", "split_rules", "budgets", "user_rules", "goals", "debt_terms",
    "withholding", "scenarios", "investments.holdings", "watch_lists", "closed_months",
    "progress.baseline", "progress.journal", "plan_vs_actual", "cancel_marks", "biller_names",
    "dashboard.layout", "past_balances", "estate_documents",
    // Names, groups and visibility of categories and accounts.
    "categories.aliases", "categories.groups", "categories.hidden", "account_groups"};

// The whole file.
Result<std::string> backup_json(const App& app);
// Writes the file into `folder` (made private when missing) as a new 0600 file
// "marlow-backup-{today}.json", else "… (2).json" and on; never replaces anything, and a
// failure leaves no part of a file. The written file's path.
Result<std::filesystem::path> export_backup(const App& app, const std::filesystem::path& folder);

// ---- Matching the file's people to the household's ----

struct Person {
  std::string key;
  std::string name;
  bool operator==(const Person&) const = default;
};

// The people of a "household" setting's value: the "people" entries whose "id" is a string
// not blank after trimming (the key is the trimmed id), with their "name" or "".
std::vector<Person> people_of(const fin_core::json::Json& household);

struct People {
  std::map<std::string, std::string, std::less<>> map;  // file key to household key
  std::vector<Person> unmatched_people;                 // in file order

  // An owner text of the file as an owner of these books: joint stays joint, a person key
  // goes through the map; none for a text that does not read or a key the map lacks.
  std::optional<fin_db::owners::Owner> owner(const std::optional<std::string>& text) const;
  std::vector<std::string> unmatched() const;
};

// Every file key to itself: the books keep no household of their own yet.
People same_keys(const std::vector<Person>& file);
// Pairs by same key, then same trimmed name (ASCII case ignored), then, for lists of one length,
// by position; each side is paired once.
People match(const std::vector<Person>& file, const std::vector<Person>& household);

// ---- Restore ----

struct RestoreReport {
  std::uint64_t accounts = 0;            // account names matched or created
  std::uint64_t added = 0;               // lines inserted
  std::uint64_t skipped_duplicates = 0;  // lines already held
  std::uint64_t skipped_closed = 0;      // lines of months closed in these books
  std::vector<std::string> settings_restored;
  std::uint64_t documents_restored = 0;
  std::vector<std::string> unmatched_people;
  // What the restore had to cut to the length the books keep, one sentence each kind of text.
  std::vector<std::string> shortened;
  bool operator==(const RestoreReport&) const = default;
};

// {"accounts","added","skippedDuplicates","skippedClosed","settingsRestored",
// "documentsRestored","unmatchedPeople","shortened"}.
fin_core::json::OrderedJson to_json(const RestoreReport& report);

// Checks and reads the whole file first; then writes in one store transaction, so a failure
// leaves every table as it was.
Result<RestoreReport> restore_backup(App& app, std::string_view text);

}  // namespace fin_app::backup
