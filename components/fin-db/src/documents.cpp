// documents.cpp: documents kept inside the books (bytes, extracted text, what was read from
// them) and their links to lines as receipts. A document is the receipt of one line at most.
#include <limits>

#include "db_impl.hpp"
#include "fin_core/text.hpp"
#include "fin_db/documents.hpp"
#include "row_lists.hpp"

namespace fin_db {

using detail::Statement;
using documents::DocRow;

namespace documents {
namespace {

// Every query that lists documents selects these, in DocRow's order.
constexpr std::string_view kColumns =
    "SELECT id, name, kind, year, added, size, fields, length(trim(body)) > 0 ";

// The indexes follow the order of kColumns, so a column added or moved there must be matched here.
// Column 7 is the test on the body: the engine's trim() takes off spaces only, so a body of
// nothing but spaces counts as having no text.
DocRow row(const Statement& s) {
  std::optional<std::int32_t> year;
  // The column is read as 64 bits and checked before it is narrowed. Without the check 4294969320
  // (2^32 + 2024) would wrap to 2024 and pass for a real year; as it is, such a value reads as no
  // year.
  if (const auto y = s.opt_i64(3); y && *y >= std::numeric_limits<std::int32_t>::min() &&
                                   *y <= std::numeric_limits<std::int32_t>::max()) {
    year = static_cast<std::int32_t>(*y);
  }
  return {s.i64(0), s.text(1), s.text(2), year, s.text(4), s.i64(5), s.text(6), s.i64(7) != 0};
}

// None means that no row has the id, which is apart from an engine error. add_document and
// update_document_reading both end here, so they return what the store now holds and not an echo
// of their arguments.
tl::expected<std::optional<DocRow>, DbError> by_id(sqlite3* db, std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(db, std::string(kColumns) + "FROM document WHERE id = ?1"));
  return st.bind(id).first(row);
}

}  // namespace
}  // namespace documents

namespace documents {

// The size is stored as the caller gives it and is not checked against the content.
// find_document_by_content looks for a size equal to the content's byte count, so a row is found
// by it only when the two agree.
tl::expected<DocRow, DbError> add_document(Db& store, std::string_view name, std::string_view kind,
                                           std::optional<std::int32_t> year, std::string_view added,
                                           std::int64_t size, std::string_view fields,
                                           std::string_view body, std::string_view content) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_TRY(
      detail::run(db,
                  "INSERT INTO document (name, kind, year, added, size, fields, body, content) "
                  "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
                  name, kind, year, added, size, fields, body, detail::Blob{content}));
  // The last row id belongs to the connection, so it has to be read before anything else is
  // inserted through it. Rows inserted by a trigger do not disturb it: the engine puts the value
  // back when the trigger ends.
  MARLOW_ASSIGN_OR_RETURN(auto stored, documents::by_id(db, sqlite3_last_insert_rowid(db)));
  // A row just inserted must be there, so its absence is an error here, while
  // update_document_reading passes the same answer on as none.
  if (!stored) return tl::unexpected(detail::no_rows());
  return std::move(*stored);
}

// This is the read that brings the stored bytes into memory; kColumns leaves them out, so listing
// documents does not load every file.
tl::expected<std::optional<documents::DocFile>, DbError> get_document(const Db& db,
                                                                      std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(detail::DbAccess::conn(db),
                                             "SELECT name, content FROM document WHERE id = ?1"));
  return st.bind(id).first([](const Statement& s) {
    return documents::DocFile{s.text(0), s.bytes(1)};
  });
}

// None means there is no such document. One whose body is empty still gives a text, an empty one.
tl::expected<std::optional<std::string>, DbError> document_text(const Db& db, std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(detail::DbAccess::conn(db),
                                                      "SELECT body FROM document WHERE id = ?1"));
  return st.bind(id).first([](const Statement& s) { return s.text(0); });
}

// All three must match, so the same bytes under another name are not found here. When several rows
// match, the lowest id is returned, which keeps the answer the same from call to call.
tl::expected<std::optional<std::int64_t>, DbError> find_document(const Db& db,
                                                                 std::string_view name,
                                                                 std::string_view content,
                                                                 std::int64_t size) {
  // The size goes first, so bytes are compared only between files of equal length.
  return detail::query_i64(detail::DbAccess::conn(db),
                           "SELECT id FROM document WHERE name = ?1 AND size = ?2 AND content = ?3 "
                           "ORDER BY id LIMIT 1",
                           name, size, detail::Blob{content});
}

// The name plays no part, so a renamed copy is still found. The size is taken from the content
// itself and lets the engine pass over files of other lengths.
tl::expected<std::optional<std::int64_t>, DbError> find_document_by_content(
    const Db& db, std::string_view content) {
  return detail::query_i64(
      detail::DbAccess::conn(db),
      "SELECT id FROM document WHERE size = ?1 AND content = ?2 ORDER BY id LIMIT 1",
      static_cast<std::int64_t>(content.size()), detail::Blob{content});
}

// One pattern is matched against name, kind and body, and a hit in any of them lists the document.
// For example " 10% " is trimmed to "10%", loses its wildcard and is searched as "%10%".
tl::expected<std::vector<DocRow>, DbError> list_documents(const Db& db, std::string_view search) {
  // "%" and "_" are dropped rather than escaped, so no search ever holds a wildcard; without an
  // ESCAPE clause a backslash is an ordinary character.
  std::string pattern = "%";
  for (const char c : fin_core::text::trim(search)) {
    if (c != '%' && c != '_') pattern += c;
  }
  // An empty search, or one made only of dropped characters, ends as "%%", which matches any text,
  // so the whole list comes back.
  pattern += '%';
  // Newest first; the id settles the order of documents that share the same added text.
  return detail::read_list(detail::DbAccess::conn(db),
                           std::string(documents::kColumns) +
                               "FROM document WHERE name LIKE ?1 OR kind LIKE ?1 OR body LIKE ?1 "
                               "ORDER BY added DESC, id DESC",
                           documents::row, pattern);
}

// False means that no row had the id; it is not an error.
tl::expected<bool, DbError> rename_document(Db& db, std::int64_t id, std::string_view name) {
  MARLOW_ASSIGN_OR_RETURN(
      auto n, detail::run(detail::DbAccess::conn(db), "UPDATE document SET name = ?2 WHERE id = ?1",
                          id, name));
  return n > 0;
}

// Kind, year, fields and body are replaced together, so a caller must pass on the values it wants
// to keep: a year of none clears the one stored before. Name, added, size and content stay as they
// were.
tl::expected<std::optional<DocRow>, DbError> update_document_reading(
    Db& store, std::int64_t id, std::string_view kind, std::optional<std::int32_t> year,
    std::string_view fields, std::string_view body) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_TRY(detail::run(
      db, "UPDATE document SET kind = ?2, year = ?3, fields = ?4, body = ?5 WHERE id = ?1", id,
      kind, year, fields, body));
  // The update's row count is not looked at. An unknown id changes nothing, and this read then
  // finds no row and returns none.
  return documents::by_id(db, id);
}

// Only the document's own row is named here. To take away a receipt link and keep the document,
// use unlink_receipt.
tl::expected<bool, DbError> delete_document(Db& db, std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(
      auto n, detail::run(detail::DbAccess::conn(db), "DELETE FROM document WHERE id = ?1", id));
  return n > 0;
}

tl::expected<void, DbError> link_receipt(Db& db, std::int64_t document_id, std::int64_t txn_id) {
  // Moves an existing link rather than replacing its row: REPLACE would delete it first.
  return detail::update_or_insert(
      detail::DbAccess::conn(db), "UPDATE receipt_link SET txn_id = ?2 WHERE document_id = ?1",
      "INSERT INTO receipt_link(document_id, txn_id) VALUES (?1, ?2)", document_id, txn_id);
}

// The document id is enough to find the link, since a document has one at most. The document and
// the line both stay; false means there was no link.
tl::expected<bool, DbError> unlink_receipt(Db& db, std::int64_t document_id) {
  MARLOW_ASSIGN_OR_RETURN(
      auto n, detail::run(detail::DbAccess::conn(db),
                          "DELETE FROM receipt_link WHERE document_id = ?1", document_id));
  return n > 0;
}

tl::expected<std::vector<documents::ReceiptLink>, DbError> receipt_links(const Db& db) {
  return detail::read_list(detail::DbAccess::conn(db),
                           "SELECT document_id, txn_id FROM receipt_link ORDER BY document_id",
                           [](const Statement& s) {
                             return documents::ReceiptLink{s.i64(0), s.i64(1)};
                           });
}

}  // namespace documents

}  // namespace fin_db
