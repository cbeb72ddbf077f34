// fin_db/db.hpp: the books' store, one SQLCipher database file on one connection.
//
// Every query and update of the books is an operation of `Db`, grouped below by the source file
// that implements it. A `Db` exists only ready: keyed, proven, configured and migrated. It is
// used by one thread at a time (the application's lock serialises every use) and may be moved
// between threads. Operations of several statements run in one transaction and leave nothing
// behind on error; a look-up whose row may be missing answers std::nullopt, not an error.
// REQUIRES for every operation: the `Db` has not been moved from.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <functional>  // in_transaction, each_txn_newest_first (app_support_*.cpp)
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/bank.hpp"
#include "fin_db/db_error.hpp"
#include "fin_db/documents.hpp"
#include "fin_db/history.hpp"
#include "fin_db/import.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/trash.hpp"
#include "fin_db/outbox.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/sync_apply.hpp"
#include "fin_db/visibility.hpp"

struct sqlite3;  // the engine's connection, seen only by the store's own source files

namespace fin_db {

namespace detail {
struct DbAccess;
}

namespace ledger {
// What the per-line readers of the transaction list answer (all_sided_splits, txn_extras,
// netted_ids, refund_ids, txn_sides, txn_side_by, txn_owners, txn_merchants, hidden_ids,
// manual_ids, private_txn_ids, split_owners), for some lines only.
struct LineFacts {
  std::map<std::int64_t, std::vector<SidedSplit>> splits;
  // One entry per part in part order, for the lines with at least one part owned.
  std::map<std::int64_t, std::vector<std::optional<owners::Owner>>> part_owners;
  std::map<std::int64_t, NoteTags> extras;
  std::set<std::int64_t> netted;
  std::set<std::int64_t> refunds;
  std::map<std::int64_t, sides::Side> sides;
  std::map<std::int64_t, sides::SideBy> side_by;
  std::map<std::int64_t, owners::Owner> owners;
  std::map<std::int64_t, std::string> merchants;
  std::set<std::int64_t> hidden;
  std::set<std::int64_t> manual;
  std::set<std::int64_t> private_lines;
};
}  // namespace ledger

class Db;

// Opens second connections to one store, keyed as its own, that only read: each read sees the
// last commit of any connection, never the changes of a transaction still open on another, so
// a reader may answer while the store's own connection is in the middle of a long change. Every
// write through a reader fails (Sqlite "attempt to write a readonly database"). Holds the
// passphrase (wiped when it goes) and may be used from any thread.
class ReaderOpener {
 public:
  ReaderOpener(std::filesystem::path path, std::string_view key)
      : path_(std::move(path)), key_(key) {}
  ReaderOpener(const ReaderOpener& other) : ReaderOpener(other.path_, other.key_) {}
  ReaderOpener& operator=(const ReaderOpener&) = delete;
  ~ReaderOpener();

  // Errors as `Db::open_encrypted`'s, and Invalid "the store's schema is not this program's"
  // (a reader never migrates).
  [[nodiscard]] tl::expected<Db, DbError> open() const;

 private:
  std::filesystem::path path_;
  std::string key_;
};

class Db {
 public:
  // ---- Opening, converting and snapshotting (db.cpp) ----

  // Opens or creates the store at `path` with the passphrase `key`, turns foreign keys and
  // write-ahead logging on and migrates the schema to the current version.
  // Errors: Invalid "wrong key or not a Marlow database" (wrong key, damaged or unencrypted
  // file); Invalid for a file written by a newer program or an empty key; Sqlite otherwise.
  // On error nothing stays open and an unencrypted file is left as it was.
  [[nodiscard]] static tl::expected<Db, DbError> open_encrypted(const std::filesystem::path& path,
                                                                std::string_view key);

  // What opens readers of this store, kept apart from this connection, so any thread may use it
  // while this connection is busy (see `ReaderOpener`).
  [[nodiscard]] ReaderOpener reader_opener() const;

  // A number that changes whenever another connection has committed since this one last asked:
  // a reader is still current while it answers the same number.
  [[nodiscard]] tl::expected<std::int64_t, DbError> data_version() const;

  // True when the file begins with the 16-byte header of an unencrypted SQLite database.
  // Never fails: a missing, unreadable or short file gives false.
  static bool is_plain_file(const std::filesystem::path& path);

  // Converts the unencrypted database at `path`, which nobody holds open, in place into an
  // encrypted one under `key`, keeping its schema version. Errors: Sqlite "database is busy" when
  // its write-ahead log cannot be folded in first; Sqlite for a failed copy (the plain file is
  // untouched); Invalid with the system's text when the final rename fails, in which case the
  // encrypted copy stays beside it under the name ending "db.enc-tmp".
  [[nodiscard]] static tl::expected<void, DbError> encrypt_plain_file(
      const std::filesystem::path& path, std::string_view key);

  // Writes a consistent encrypted copy of the store, under the same key and schema version and
  // with every committed change, to `target`, which must not exist yet (Invalid "{} already
  // exists", nothing written). Other failures are Sqlite; nothing is left at `target` then.
  [[nodiscard]] tl::expected<void, DbError> snapshot_to(const std::filesystem::path& target);

  // ---- Settings (settings.cpp) ----
  // Keys and values are opaque texts; an absent key and an empty value differ.

  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> get_setting(
      std::string_view key) const;
  [[nodiscard]] tl::expected<void, DbError> set_setting(std::string_view key,
                                                        std::string_view value);
  // Deleting an absent key is no error.
  [[nodiscard]] tl::expected<void, DbError> delete_setting(std::string_view key);
  // Compare-and-set: true when the key existed with exactly `expected` and now holds `value`.
  // Never creates the key.
  [[nodiscard]] tl::expected<bool, DbError> replace_setting_if(std::string_view key,
                                                               std::string_view expected,
                                                               std::string_view value);
  // Stores `value` unless the key exists; answers the text stored after the call.
  [[nodiscard]] tl::expected<std::string, DbError> set_setting_if_absent(std::string_view key,
                                                                         std::string_view value);
  // Every (key, value) whose key begins with `prefix` (no pattern characters), by key.
  [[nodiscard]] tl::expected<std::vector<std::pair<std::string, std::string>>, DbError>
  settings_with_prefix(std::string_view prefix) const;
  // Deletes every line, trash entry, history entry, bank link, account, person and document, and
  // every setting whose key is not in `keep`; categories and the sync tables stay. All or nothing.
  [[nodiscard]] tl::expected<void, DbError> erase_personal_data(std::span<const std::string> keep);

  // ---- Change history (history.cpp) ----

  // Records a change the triggers cannot see (the split parts of a line), by the current actor
  // or "you".
  [[nodiscard]] tl::expected<void, DbError> add_history(std::int64_t txn_id, std::string_view field,
                                                        std::optional<std::string_view> before,
                                                        std::optional<std::string_view> after);
  // The line's entries, newest first.
  [[nodiscard]] tl::expected<std::vector<history::HistoryRow>, DbError> txn_history(
      std::int64_t txn_id) const;
  [[nodiscard]] tl::expected<std::optional<history::HistoryRow>, DbError> history_entry(
      std::int64_t entry_id) const;
  // Who is making the changes now; none means a person ("you"), or "import" for added lines.
  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> history_actor() const;
  [[nodiscard]] tl::expected<void, DbError> set_history_actor(std::optional<std::string_view> who);
  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> category_name(
      std::int64_t category_id) const;
  // The stored text of an undoable field (note, tags, side, owner, merchant, hidden, category) in
  // the form history entries hold it; none for another name, a missing line or NULL.
  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> txn_field_raw(
      std::int64_t txn_id, std::string_view field) const;
  // Writes such a text back (integers for hidden and category, NULL when it does not read as
  // one). Invalid "That change can't be undone here." for another field; a missing line is no
  // error; NULL into note, tags or hidden fails with Sqlite.
  [[nodiscard]] tl::expected<void, DbError> set_txn_field_raw(
      std::int64_t txn_id, std::string_view field, std::optional<std::string_view> value);
  // Deletes the entries of lines that are neither in the ledger nor in the trash; the count.
  [[nodiscard]] tl::expected<std::uint64_t, DbError> purge_orphan_history();

  // ---- Household ids (gids.cpp) ----
  // Tables are checked with fin_db::gids::table, whose refusal is passed on.

  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> gid_of(std::string_view table,
                                                                         std::int64_t id) const;
  [[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> id_of_gid(
      std::string_view table, std::string_view gid) const;
  // True when the row was created from a household partner's change.
  [[nodiscard]] tl::expected<bool, DbError> sync_from_partner(std::string_view table,
                                                              std::string_view gid) const;

  // ---- Reading for the transaction list and the smart rules (app_support_listing.cpp) ----

  // The lines of [first, last], newest first (day, then id, descending), each handed to `visit`
  // until it answers false; nothing more is read after that. A failed read stops the walk.
  // `only_uncategorized` skips lines with a category in the query, so they are never built.
  [[nodiscard]] tl::expected<void, DbError> each_txn_newest_first(
      ledger::Day first, ledger::Day last, const std::function<bool(ledger::Txn&&)>& visit,
      bool only_uncategorized = false) const;
  // The open accounts' names by id, as `accounts` has them, without adding up their lines.
  [[nodiscard]] tl::expected<std::map<std::int64_t, std::string>, DbError> account_names() const;
  // The lines of [first, last] whose id is above `after_id`, by day then id, as `txns_between`
  // gives them; the lines a smart-rule run counts as new.
  [[nodiscard]] tl::expected<std::vector<ledger::Txn>, DbError> txns_after(std::int64_t after_id, ledger::Day first,
                                                                          ledger::Day last) const;
  // The highest id of the lines of [first, last]; 0 when there are none.
  [[nodiscard]] tl::expected<std::int64_t, DbError> highest_txn_id(ledger::Day first, ledger::Day last) const;
  // The per-line facts of the lines `ids` (absent ids have none), each as its own reader gives
  // it; a stored text of one of these lines that does not read fails the whole call (Invalid).
  [[nodiscard]] tl::expected<ledger::LineFacts, DbError> line_facts(
      std::span<const std::int64_t> ids) const;

  // ---- Several writes as one, for the application (app_support_transaction.cpp) ----

  // Runs `body` inside one transaction: committed when `body` succeeds, rolled back completely
  // when it fails, whose error is answered. The operations `body` calls nest as savepoints.
  [[nodiscard]] tl::expected<void, DbError> in_transaction(
      const std::function<tl::expected<void, DbError>()>& body);

  // ---- Accounts and categories (ledger_accounts.cpp) ----
  // Account names are not unique and compare byte for byte; category names are unique and
  // compare byte for byte. Kinds outside the schema's lists fail its check (Sqlite).

  // A new account; absent optional texts are stored as NULL.
  [[nodiscard]] tl::expected<ledger::AccountId, DbError> add_account(std::string_view name, std::string_view kind,
                                                                     std::optional<std::string_view> institution,
                                                                     std::optional<std::string_view> last4);
  // The first account of exactly that name, closed ones included, else a new one.
  [[nodiscard]] tl::expected<ledger::AccountId, DbError> find_or_add_account(std::string_view name,
                                                                             std::string_view kind);
  // The open accounts in id order, each with opening cents plus all its lines as balance.
  [[nodiscard]] tl::expected<std::vector<ledger::Account>, DbError> accounts() const;
  // (account, opening cents) of the open accounts in id order.
  [[nodiscard]] tl::expected<std::vector<std::pair<ledger::AccountId, std::int64_t>>, DbError> openings() const;
  // Sqlite "Query returned no rows" when there is no such account.
  [[nodiscard]] tl::expected<void, DbError> set_opening(ledger::AccountId account, std::int64_t cents);
  // Account id to institution, for every account (closed too) with a non-empty one.
  [[nodiscard]] tl::expected<std::map<std::int64_t, std::string>, DbError> account_institutions() const;
  // Whether each open account's statements give money out as positive amounts; none while
  // undecided. In id order.
  [[nodiscard]] tl::expected<std::vector<std::pair<ledger::AccountId, std::optional<bool>>>, DbError>
  amounts_reversed() const;
  // None while undecided and for a missing account.
  [[nodiscard]] tl::expected<std::optional<bool>, DbError> account_amounts_reversed(ledger::AccountId account) const;
  // None makes it undecided again. Sqlite "Query returned no rows" for a missing account.
  [[nodiscard]] tl::expected<void, DbError> set_amounts_reversed(ledger::AccountId account,
                                                                 std::optional<bool> reversed);
  // The id of the category of exactly `name` (untrimmed), made when missing with the kind
  // `set_new_category_kinds` gives that name, else "expense".
  [[nodiscard]] tl::expected<std::int64_t, DbError> category_id(std::string_view name);
  // The kinds of categories made by name from now on, by exact name ("income", "expense" or
  // "transfer"): the application's own categories and those its rules file money in under.
  void set_new_category_kinds(std::map<std::string, std::string, std::less<>> kinds);
  // Adds the trimmed name with `kind` ("income", "expense" or "transfer", exactly), or gives an
  // existing one that kind. Invalid "name is empty", "unknown kind {}".
  [[nodiscard]] tl::expected<void, DbError> add_category(std::string_view name, std::string_view kind);
  // Every category name in byte order (capitals first).
  [[nodiscard]] tl::expected<std::vector<std::string>, DbError> category_names() const;
  // Every category by name with its kind and the count of its lines and split parts.
  [[nodiscard]] tl::expected<std::vector<ledger::CategoryUse>, DbError> category_usage() const;
  // Renames to the trimmed new name; lines and parts follow. A missing old name changes nothing.
  // Invalid "name is empty", "{} is already a category".
  [[nodiscard]] tl::expected<void, DbError> rename_category(std::string_view old_name, std::string_view new_name);
  // Moves every line and part of `source` to the trimmed `target` (made when missing) and deletes
  // `source`; the number of lines and parts moved, 0 when `source` does not exist. Invalid
  // "choose two different categories" when both name one category.
  [[nodiscard]] tl::expected<std::uint64_t, DbError> merge_category(std::string_view source,
                                                                    std::string_view target);

  // ---- Lines and totals (ledger_txns.cpp, ledger_totals.cpp) ----
  // Queries hand out every line whatever its flags; only the totals leave lines out (see
  // ledger_totals.cpp for the counting rules). A stored day that is not a date is Sqlite.

  // Lines with first <= day <= last, by day then id.
  [[nodiscard]] tl::expected<std::vector<ledger::Txn>, DbError> txns_between(ledger::Day first,
                                                                             ledger::Day last) const;
  // NotFound "transaction {}" when there is no such line.
  [[nodiscard]] tl::expected<ledger::Txn, DbError> get_txn(std::int64_t txn_id) const;
  // Lines without a category of their own (split ones too), by day then id.
  [[nodiscard]] tl::expected<std::vector<ledger::Txn>, DbError> uncategorized_txns() const;
  // None for an empty ledger.
  [[nodiscard]] tl::expected<std::optional<ledger::Day>, DbError> first_txn_day() const;
  // The lines with a netted or refund flag set.
  [[nodiscard]] tl::expected<std::map<std::int64_t, ledger::TxnFlags>, DbError> txn_flags() const;
  // The lines with a note or tags.
  [[nodiscard]] tl::expected<std::map<std::int64_t, ledger::NoteTags>, DbError> txn_extras() const;
  // The lines with a merchant-name override.
  [[nodiscard]] tl::expected<std::map<std::int64_t, std::string>, DbError> txn_merchants() const;
  // One total per period of `grain` from the one holding `first` to the one holding `last`,
  // oldest first, periods without lines as zeros. No side counts both sides.
  [[nodiscard]] tl::expected<std::vector<ledger::PeriodTotal>, DbError> side_totals(
      ledger::Day first, ledger::Day last, ledger::Grain grain, std::optional<sides::Side> side) const;
  [[nodiscard]] tl::expected<std::vector<ledger::PeriodTotal>, DbError> totals(ledger::Day first, ledger::Day last,
                                                                               ledger::Grain grain) const;
  // (category, amount) of one period in one direction, largest first, ties by name; money out
  // comes as positive amounts, a category whose refunds outweigh it as negative. Lines without a
  // category come as "Uncategorized".
  [[nodiscard]] tl::expected<std::vector<std::pair<std::string, ledger::Money>>, DbError> side_category_totals(
      const ledger::PeriodKey& period, bool money_in, std::optional<sides::Side> side) const;
  // The same totals, both directions in one pass, for every month from the one holding `first`
  // to the one holding `last`, by month key ("2026-05"); months without counted lines are left
  // out.
  [[nodiscard]] tl::expected<std::map<std::string, ledger::MonthCategoryTotals>, DbError>
  side_category_month_totals(ledger::Day first, ledger::Day last, std::optional<sides::Side> side) const;
  [[nodiscard]] tl::expected<std::vector<std::pair<std::string, ledger::Money>>, DbError> category_totals(
      const ledger::PeriodKey& period, bool money_in) const;
  // ("%Y-%m-%d", spending) of each day in the range with counted lines, in day order.
  [[nodiscard]] tl::expected<std::vector<std::pair<std::string, ledger::Money>>, DbError> daily_spending(
      ledger::Day first, ledger::Day last) const;

  // ---- Line flags and fields (ledger_flags.cpp) ----
  // Single-line writers fail with NotFound "transaction {}" when the line is missing.

  [[nodiscard]] tl::expected<std::set<std::int64_t>, DbError> hidden_ids() const;
  [[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> netted_ids() const;
  [[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> refund_ids() const;
  // Set the flag on every listed line, all or none; ids without a line are skipped.
  [[nodiscard]] tl::expected<void, DbError> set_netted(std::span<const std::int64_t> txn_ids, bool netted);
  [[nodiscard]] tl::expected<void, DbError> set_refund(std::span<const std::int64_t> txn_ids, bool refund);
  [[nodiscard]] tl::expected<void, DbError> set_txn_hidden(std::int64_t txn_id, bool hidden);
  // Files the line under the trimmed name (made as an "expense" when missing, and kept even when
  // the line is missing); none or a blank name clears it.
  [[nodiscard]] tl::expected<void, DbError> set_txn_category(std::int64_t txn_id,
                                                             std::optional<std::string_view> name);
  // The trimmed override; none or blank clears it.
  [[nodiscard]] tl::expected<void, DbError> set_txn_merchant(std::int64_t txn_id,
                                                             std::optional<std::string_view> merchant);
  // Both texts stored exactly as given.
  [[nodiscard]] tl::expected<void, DbError> set_txn_note_tags(std::int64_t txn_id, std::string_view note,
                                                              std::string_view tags);

  // ---- Sides, owners and visibility (sides.cpp, owners.cpp, visibility.cpp) ----
  // Readers fail whole with Invalid when one stored text does not read. Writers fail with
  // NotFound "transaction {}" / "account {}" on a missing row, except set_txn_private ("No such
  // transaction.") and set_account_visibility ("No such account.").

  // The lines with a side of their own.
  [[nodiscard]] tl::expected<std::map<std::int64_t, sides::Side>, DbError> txn_sides() const;
  // The lines whose side was set by a rule or a refund.
  [[nodiscard]] tl::expected<std::map<std::int64_t, sides::SideBy>, DbError> txn_side_by() const;
  // A side set by hand: clears its source. None leaves the account's side to apply.
  [[nodiscard]] tl::expected<void, DbError> set_txn_side(std::int64_t txn_id, std::optional<sides::Side> side);
  // A side with what set it; none clears both.
  [[nodiscard]] tl::expected<void, DbError> set_txn_side_by(
      std::int64_t txn_id, std::optional<std::pair<sides::Side, sides::SideBy>> side);
  // Every account's side, closed ones too.
  [[nodiscard]] tl::expected<std::map<std::int64_t, sides::Side>, DbError> account_sides() const;
  [[nodiscard]] tl::expected<void, DbError> set_account_side(ledger::AccountId account, sides::Side side);
  // The lines with an owner of their own (joint included).
  [[nodiscard]] tl::expected<std::map<std::int64_t, owners::Owner>, DbError> txn_owners() const;
  // None: the account's owner applies; joint is stored as "joint".
  [[nodiscard]] tl::expected<void, DbError> set_txn_owner(std::int64_t txn_id,
                                                          const std::optional<owners::Owner>& owner);
  // Every account's owner; joint where none is stored.
  [[nodiscard]] tl::expected<std::map<std::int64_t, owners::Owner>, DbError> account_owners() const;
  // Joint is stored as NULL.
  [[nodiscard]] tl::expected<void, DbError> set_account_owner(ledger::AccountId account, const owners::Owner& owner);
  // Every account's visibility, closed ones too.
  [[nodiscard]] tl::expected<std::map<std::int64_t, visibility::Visibility>, DbError> account_visibilities() const;
  [[nodiscard]] tl::expected<void, DbError> set_account_visibility(ledger::AccountId account,
                                                                   visibility::Visibility visibility);
  // The private lines in ascending id order.
  [[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> private_txn_ids() const;
  [[nodiscard]] tl::expected<void, DbError> set_txn_private(std::int64_t txn_id, bool is_private);

  // ---- Split parts (ledger_splits.cpp, owners.cpp) ----
  // Parts are read in the order they were written. A line with parts counts in totals only
  // through them.

  // The line's parts; empty for an unsplit or missing line.
  [[nodiscard]] tl::expected<std::vector<ledger::Split>, DbError> splits_of(std::int64_t txn_id) const;
  // Every split line's parts.
  [[nodiscard]] tl::expected<std::map<std::int64_t, std::vector<ledger::Split>>, DbError> all_splits() const;
  [[nodiscard]] tl::expected<std::map<std::int64_t, std::vector<ledger::SidedSplit>>, DbError> all_sided_splits()
      const;
  // Replaces the line's parts, all or nothing, finding each trimmed category or making it an
  // "expense". Nothing is checked (the caller's task); an empty list unsplits the line. The new
  // parts have no owners.
  [[nodiscard]] tl::expected<void, DbError> set_sided_splits(std::int64_t txn_id,
                                                             std::span<const ledger::SidedSplit> parts);
  // The owner of each part, for the lines with at least one owned part.
  [[nodiscard]] tl::expected<std::map<std::int64_t, std::vector<std::optional<owners::Owner>>>, DbError>
  split_owners() const;
  // One owner (or none) per part in part order. Invalid "transaction {} has {} split parts, not
  // {}" when the counts differ; nothing is written then.
  [[nodiscard]] tl::expected<void, DbError> set_split_owners(std::int64_t txn_id,
                                                             std::span<const std::optional<owners::Owner>> owners);

  // ---- Household sync: change outbox (outbox.cpp) ----
  // Tables named here are "account", "txn" or "document"; another name fails with Invalid
  // "{} is not synced", a field outside the table's synced list with "{}.{} is not synced".

  // Capture on or off; while `applying` is on, capture stays silent so that applied partner
  // changes are not sent back.
  [[nodiscard]] tl::expected<void, DbError> set_sync_enabled(bool on);
  [[nodiscard]] tl::expected<void, DbError> set_sync_applying(bool applying);
  // Replaces the list of setting keys that are captured and may be applied, in one transaction.
  [[nodiscard]] tl::expected<void, DbError> set_sync_setting_keys(
      std::span<const std::string> keys);
  // The row's current values of `fields` in their JSON forms; none when the row is gone or has no
  // gid.
  [[nodiscard]] tl::expected<std::optional<outbox::Values>, DbError> sync_values(
      std::string_view table, std::int64_t id, std::span<const std::string_view> fields) const;
  // The outbox folded into one change per row, oldest first, each changed field with its value
  // now; changes before a row's latest deletion are dropped. Only reads.
  [[nodiscard]] tl::expected<std::vector<outbox::Change>, DbError> sync_changes() const;
  [[nodiscard]] tl::expected<outbox::ChangedSettings, DbError> sync_changed_settings() const;
  // Removes the entries up to `up_to` (the highest_seq read); the count removed.
  [[nodiscard]] tl::expected<std::uint64_t, DbError> clear_sync_changes(std::int64_t up_to);

  // ---- Household sync: applying partner changes and bookkeeping (sync_apply.cpp) ----
  // Writes of partner changes expect the applying flag on, else they are captured like the
  // user's own.

  // Queues every row and synced setting never exchanged; the number of entries queued.
  [[nodiscard]] tl::expected<std::uint64_t, DbError> sync_seed_outbox();
  // Creates a partner's row under `gid` and marks it as the partner's; none when the fields do
  // not allow it yet (a line's account is not here, its day or cents do not read) or the trash
  // keeps a line with its key. Only the columns needed to create it are written.
  [[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> sync_create(
      std::string_view table, std::string_view gid, const sync_apply::FieldValues& fields);
  // Writes one synced field of a local row; a missing row or an unusable value changes nothing.
  [[nodiscard]] tl::expected<void, DbError> sync_set(std::string_view table, std::int64_t id,
                                                     std::string_view field,
                                                     const sync_apply::Json& value);
  // Deletes the row outright (not to the trash), its dependent rows with it.
  [[nodiscard]] tl::expected<void, DbError> sync_delete(std::string_view table, std::int64_t id);
  // Stores or (without a value) removes a synced setting. Invalid "{} is not synced" for a key
  // outside set_sync_setting_keys' list and for every "sync." key.
  [[nodiscard]] tl::expected<void, DbError> sync_put_setting(std::string_view key,
                                                             std::optional<std::string_view> value);
  [[nodiscard]] tl::expected<std::optional<sync_apply::TxnPlace>, DbError> sync_txn_place(
      std::string_view gid) const;
  // Leaves the household: capture off, every sync table but the key list emptied, every "sync."
  // setting removed; the books and their gids stay. All or nothing.
  [[nodiscard]] tl::expected<void, DbError> sync_reset();

  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> sync_field_at(
      std::string_view table, std::string_view gid, std::string_view field) const;
  [[nodiscard]] tl::expected<void, DbError> set_sync_field(std::string_view table,
                                                           std::string_view gid,
                                                           std::string_view field,
                                                           std::string_view at,
                                                           const sync_apply::Json& value);
  // (field, stamp) of every recorded field of the row, in no set order.
  [[nodiscard]] tl::expected<std::vector<std::pair<std::string, std::string>>, DbError>
  sync_row_ats(std::string_view table, std::string_view gid) const;
  [[nodiscard]] tl::expected<sync_apply::FieldValues, DbError> sync_field_values(
      std::string_view table, std::string_view gid) const;
  [[nodiscard]] tl::expected<void, DbError> forget_sync_fields(std::string_view table,
                                                               std::string_view gid);
  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> sync_tomb(
      std::string_view table, std::string_view gid) const;
  [[nodiscard]] tl::expected<void, DbError> set_sync_tomb(std::string_view table,
                                                          std::string_view gid,
                                                          std::string_view at);
  [[nodiscard]] tl::expected<void, DbError> add_sync_conflict(
      std::string_view table, std::string_view gid, std::string_view field,
      const sync_apply::Json& kept, const sync_apply::Json& lost, std::string_view lost_at,
      std::string_view at);
  // The unsettled conflicts, oldest first.
  [[nodiscard]] tl::expected<std::vector<sync_apply::Conflict>, DbError> sync_conflicts() const;
  // An unknown id is no error.
  [[nodiscard]] tl::expected<void, DbError> settle_sync_conflict(std::int64_t id);
  // The last change file read from the device; 0 when none.
  [[nodiscard]] tl::expected<std::int64_t, DbError> sync_cursor(std::string_view device) const;
  // Never moves a cursor back: a smaller number leaves the recorded one.
  [[nodiscard]] tl::expected<void, DbError> set_sync_cursor(std::string_view device,
                                                            std::int64_t seq);
  [[nodiscard]] tl::expected<sync_apply::Everything, DbError> sync_everything() const;
  [[nodiscard]] tl::expected<std::vector<sync_apply::RowGid>, DbError> sync_account_txns(
      ledger::AccountId account) const;
  // The documents with a gid that are receipts of the account's lines.
  [[nodiscard]] tl::expected<std::vector<sync_apply::RowGid>, DbError> sync_account_documents(
      ledger::AccountId account) const;
  // Gids recorded for the table that no local row has, in gid order.
  [[nodiscard]] tl::expected<std::vector<std::string>, DbError> sync_missing_rows(
      std::string_view table) const;

  // ---- Hand-entered lines (manual.cpp) ----

  // Stores a line entered by hand under a fresh "manual|" key, creating its category by name as
  // an expense one when missing (that category stays if the insert then fails). Its id.
  [[nodiscard]] tl::expected<std::int64_t, DbError> add_manual_txn(const ledger::NewTxn& row);
  // The ids of the lines still carrying a "manual|" key, ascending.
  [[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> manual_ids() const;

  // ---- Statement import (ledger_import.cpp) ----

  // Stores one statement's rows (of one or more accounts) without doubling a line: a row whose
  // key exists, that a hand-entered line stands for (taken over), or that an existing line
  // duplicates is skipped. Creates missing categories by name as expense ones and records the
  // day span per account. All or nothing.
  [[nodiscard]] tl::expected<ledger::Imported, DbError> import_batch(std::span<const ledger::NewTxn> rows);
  // The line that `row` was stored as when it was the n-th (from 0) identical row of its batch.
  [[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> imported_id(const ledger::NewTxn& row,
                                                                              std::uint64_t n) const;

  Db(Db&&) noexcept;
  Db& operator=(Db&&) noexcept;
  ~Db();  // closes the connection

 private:
  struct Impl;  // the connection; defined in src/db_impl.hpp for the store's own files
  friend struct detail::DbAccess;
  friend class ReaderOpener;

  explicit Db(std::unique_ptr<Impl> impl);
  // The one connection, for the operations' source files (defined in src/db_impl.hpp).
  sqlite3* conn() const;
  // The second half of opening: pragmas and migrations on a keyed, proven connection; a reader
  // is not migrated but must already be at this program's schema.
  static tl::expected<Db, DbError> init(std::unique_ptr<Impl> impl);
  // The first half: opens the file (`read_only`: never created, no writes) and proves the key.
  static tl::expected<Db, DbError> open_keyed(const std::filesystem::path& path,
                                              std::string_view key, bool read_only);

  std::unique_ptr<Impl> impl_;
};

}  // namespace fin_db
