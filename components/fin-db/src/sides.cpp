// sides.cpp: the side of the books of lines and accounts, and what set a line's side.
#include "fin_db/sides.hpp"
#include "fin_db/ledger.hpp"

#include "db_impl.hpp"
#include "fin_core/text.hpp"
#include "quoted.hpp"
#include "row_maps.hpp"

namespace fin_db {
namespace sides {

// Gives the word the setters below bind into the side columns. Side::parse() reads the same words
// back, so a word changed in one must change in the other, or rows already stored stop reading.
std::string_view Side::text() const {
  switch (value_) {
    case Value::Personal:
      return "personal";
    case Value::Business:
      return "business";
  }
  // Placed after the switch rather than in a default case, so a compiler that warns of unhandled
  // enumerators can still do so.
  return "personal";
}

// Case and outer blanks don't matter: " Business " gives Business. Empty text is an error like any
// other word, and the message quotes the trimmed, lower-cased form.
tl::expected<Side, DbError> Side::parse(std::string_view text) {
  const std::string word = fin_core::text::ascii_lower(fin_core::text::trim_view(text));
  if (word == "personal") return Side(Personal);
  if (word == "business") return Side(Business);
  return tl::unexpected(DbError::invalid("unknown side " + detail::quoted(word)));
}

std::string_view SideBy::text() const {
  switch (value_) {
    case Value::Rule:
      return "rule";
    case Value::Refund:
      return "refund";
  }
  return "rule";
}

// Matches exactly, unlike Side::parse(): "Rule" is refused.
tl::expected<SideBy, DbError> SideBy::parse(std::string_view text) {
  if (text == "rule") return SideBy(Rule);
  if (text == "refund") return SideBy(Refund);
  return tl::unexpected(DbError::invalid("unknown side source " + detail::quoted(text)));
}

}  // namespace sides

namespace {

using detail::Statement;

// Column 0 is the id in the queries that use this. A NULL side would read as empty text, which
// parse() refuses.
tl::expected<sides::Side, DbError> side_at(const Statement& row) {
  return sides::Side::parse(row.text(1));
}

// The view outlives `side`, since text() returns string literals; none is bound as NULL.
std::optional<std::string_view> side_text(const std::optional<sides::Side>& side) {
  if (!side) return std::nullopt;
  return side->text();
}

}  // namespace

// A line without a side is absent from the map, not given a default.
tl::expected<std::map<std::int64_t, sides::Side>, DbError> sides::txn_sides(const Db& store) {
  return detail::read_id_map(detail::DbAccess::conn(store),
                             "SELECT id, side FROM txn WHERE side IS NOT NULL", side_at);
}

// A line whose side came from set_txn_side() is missing here though txn_sides() has it, because
// its side_by is NULL.
tl::expected<std::map<std::int64_t, sides::SideBy>, DbError> sides::txn_side_by(const Db& store) {
  return detail::read_id_map(
      detail::DbAccess::conn(store),
      "SELECT id, side_by FROM txn WHERE side IS NOT NULL AND side_by IS NOT NULL",
      [](const Statement& row) { return sides::SideBy::parse(row.text(1)); });
}

// Clearing side_by in the same UPDATE keeps an earlier "rule" or "refund" from being credited with
// the new side. Passing none empties both columns.
tl::expected<void, DbError> sides::set_txn_side(Db& store, std::int64_t txn_id,
                                                std::optional<sides::Side> side) {
  return detail::update_row(
      detail::DbAccess::conn(store), DbError::not_found(detail::txn_sentence(txn_id)),
      "UPDATE txn SET side=?1, side_by=NULL WHERE id=?2", side_text(side), txn_id);
}

// One optional pair fills both columns or neither, so a source is never written without its side.
tl::expected<void, DbError> sides::set_txn_side_by(
    Db& store, std::int64_t txn_id, std::optional<std::pair<sides::Side, sides::SideBy>> side) {
  std::optional<std::string_view> side_word;
  std::optional<std::string_view> by_word;
  if (side) {
    side_word = side->first.text();
    by_word = side->second.text();
  }
  return detail::update_row(
      detail::DbAccess::conn(store), DbError::not_found(detail::txn_sentence(txn_id)),
      "UPDATE txn SET side=?1, side_by=?2 WHERE id=?3", side_word, by_word, txn_id);
}

tl::expected<std::map<std::int64_t, sides::Side>, DbError> sides::account_sides(const Db& store) {
  return detail::read_id_map(detail::DbAccess::conn(store), "SELECT id, side FROM account",
                             side_at);
}

// Takes a plain Side, so unlike a line's, an account's side can be changed here but not cleared.
tl::expected<void, DbError> sides::set_account_side(Db& store, ledger::AccountId account,
                                                    sides::Side side) {
  return detail::update_row(detail::DbAccess::conn(store),
                            DbError::not_found(detail::account_sentence(account.value)),
                            "UPDATE account SET side=?1 WHERE id=?2", side.text(), account.value);
}

}  // namespace fin_db
