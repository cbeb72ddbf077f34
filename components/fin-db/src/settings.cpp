// settings.cpp: the `setting` table, text values under fixed keys owned by the features.
// The store never reads the values; synced keys reach the outbox through the table's triggers.
#include <algorithm>

#include "db_impl.hpp"

namespace fin_db {

using detail::Statement;

tl::expected<std::optional<std::string>, DbError> Db::get_setting(std::string_view key) const {
  return detail::query_text(conn(), "SELECT value FROM setting WHERE key=?1", key);
}

tl::expected<void, DbError> Db::set_setting(std::string_view key, std::string_view value) {
  return detail::update_or_insert(conn(), "UPDATE setting SET value=?2 WHERE key=?1",
                                  "INSERT INTO setting(key,value) VALUES (?1,?2)", key, value);
}

tl::expected<void, DbError> Db::delete_setting(std::string_view key) {
  return detail::run(conn(), "DELETE FROM setting WHERE key=?1", key).map([](std::int64_t) {});
}

tl::expected<bool, DbError> Db::replace_setting_if(std::string_view key, std::string_view expected,
                                                   std::string_view value) {
  return detail::run(conn(), "UPDATE setting SET value=?3 WHERE key=?1 AND value=?2", key, expected,
                     value)
      .map([](std::int64_t changed) { return changed == 1; });
}

tl::expected<std::string, DbError> Db::set_setting_if_absent(std::string_view key,
                                                             std::string_view value) {
  // OR IGNORE only skips the insert; it never deletes a row, so no trigger misfires.
  MARLOW_TRY(
      detail::run(conn(), "INSERT OR IGNORE INTO setting(key,value) VALUES (?1,?2)", key, value));
  MARLOW_ASSIGN_OR_RETURN(auto stored, get_setting(key));
  return stored.value_or(std::string(value));
}

tl::expected<std::vector<std::pair<std::string, std::string>>, DbError> Db::settings_with_prefix(
    std::string_view prefix) const {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(
          conn(),
          "SELECT key, value FROM setting WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key"));
  std::vector<std::pair<std::string, std::string>> out;
  MARLOW_TRY(
      st.bind(prefix).each([&](const Statement& s) { out.emplace_back(s.text(0), s.text(1)); }));
  return out;
}

tl::expected<void, DbError> Db::erase_personal_data(std::span<const std::string> keep) {
  sqlite3* db = conn();
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  // A delete of every row may skip the update hook.
  impl_->line_log.everything();
  // Split parts, receipt links, reconciled ids and import spans go by cascade.
  if (auto r = detail::exec(
          db,
          "DELETE FROM txn; DELETE FROM txn_trash; DELETE FROM txn_history; DELETE FROM txn_gone; "
          "DELETE FROM category_former_name; DELETE FROM account_block_sum; "
          "DELETE FROM bank_account; DELETE FROM account; DELETE FROM person; "
          "DELETE FROM document;");
      !r) {
    return r;
  }
  MARLOW_ASSIGN_OR_RETURN(auto keys, Statement::prepare(db, "SELECT key FROM setting"));
  std::vector<std::string> doomed;
  MARLOW_TRY(keys.each([&](const Statement& s) {
    std::string key = s.text(0);
    if (std::find(keep.begin(), keep.end(), key) == keep.end()) doomed.push_back(std::move(key));
  }));
  MARLOW_ASSIGN_OR_RETURN(auto remove, Statement::prepare(db, "DELETE FROM setting WHERE key=?1"));
  for (const auto& key : doomed) {
    MARLOW_TRY(remove.bind(key).run());
  }
  return tx.commit();
}

}  // namespace fin_db
