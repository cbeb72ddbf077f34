// fin_db/trash.hpp: one entry of "Recently deleted" as the trash list shows it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::trash {

struct TrashedTxn {
  std::int64_t id = 0;     // the line's own id, which it gets back on restore
  std::string deleted_at;  // "%Y-%m-%d"
  std::string day;         // from the kept row; empty when it is unreadable
  std::string payee;       // likewise
  std::int64_t cents = 0;  // likewise 0
  std::string account;     // the account's name now, or "An account that was removed"
  bool operator==(const TrashedTxn&) const = default;
};

// The page's form, members in field order: id, deletedAt, day, payee, cents, account.
template <class JsonT>
void to_json(JsonT& out, const TrashedTxn& t) {
  out = JsonT::object();
  out["id"] = t.id;
  out["deletedAt"] = t.deleted_at;
  out["day"] = t.day;
  out["payee"] = t.payee;
  out["cents"] = t.cents;
  out["account"] = t.account;
}

// A deleted line keeps its row, split parts and receipt links in "Recently deleted"; while it
// is there, no import brings a line with its dedupe key or bank id back.

// Moves the lines to the trash, stamped `deleted_at` ("%Y-%m-%d"), in the given order; ids that
// are no line, or repeat, are skipped. The number moved. All or nothing.
[[nodiscard]] tl::expected<std::uint64_t, DbError> delete_txns(Db& db,
                                                               std::span<const std::int64_t> ids,
                                                               std::string_view deleted_at);
// Newest deletion day first, the highest id first within a day.
[[nodiscard]] tl::expected<std::vector<trash::TrashedTxn>, DbError> trashed_txns(const Db& db);
// Puts the line back with its own id, household id and split parts, and its receipt links where
// the document still exists and is not linked elsewhere. NotFound "That line is no longer in
// Recently deleted."; Invalid "Its account was removed, so this line can't be restored." or
// "This line is already back in your transactions."; nothing changes on error.
[[nodiscard]] tl::expected<void, DbError> restore_txn(Db& db, std::int64_t id);
// Deletes the entries deleted before `cutoff` ("%Y-%m-%d"); the number deleted.
[[nodiscard]] tl::expected<std::uint64_t, DbError> purge_trash(Db& db, std::string_view cutoff);

}  // namespace fin_db::trash
