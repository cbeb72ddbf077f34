// fin_db/documents.hpp: a stored document as listed, without its bytes or text.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::documents {

struct DocRow {
  std::int64_t id = 0;
  std::string name;
  std::string kind;
  std::optional<std::int32_t> year;  // the year it belongs to, when one was read
  std::string added;                 // day added, "%Y-%m-%d"
  std::int64_t size = 0;             // bytes
  std::string fields;                // JSON text of what was read from it
  bool has_text = false;             // its text holds more than spaces
  bool operator==(const DocRow&) const = default;
};

// The bytes of a document with the name it is shown under.
struct DocFile {
  std::string name;
  std::string content;
  bool operator==(const DocFile&) const = default;
};

// A document linked as the receipt of a line.
struct ReceiptLink {
  std::int64_t document_id = 0;
  std::int64_t txn_id = 0;
  bool operator==(const ReceiptLink&) const = default;
};

// Stores a document; no duplicate check (see find_document). The stored row.
[[nodiscard]] tl::expected<documents::DocRow, DbError> add_document(
    Db& db, std::string_view name, std::string_view kind, std::optional<std::int32_t> year,
    std::string_view added, std::int64_t size, std::string_view fields, std::string_view body,
    std::string_view content);
[[nodiscard]] tl::expected<std::optional<documents::DocFile>, DbError> get_document(
    const Db& db, std::int64_t id);
[[nodiscard]] tl::expected<std::optional<std::string>, DbError> document_text(const Db& db,
                                                                              std::int64_t id);
// The oldest document with exactly that name, size and bytes.
[[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> find_document(
    const Db& db, std::string_view name, std::string_view content, std::int64_t size);
// The oldest document with exactly those bytes.
[[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> find_document_by_content(
    const Db& db, std::string_view content);
// Documents whose name, kind or text holds `search` (trimmed, "%" and "_" dropped; ASCII case
// ignored), newest added first, the higher id first within a day. Empty lists them all.
[[nodiscard]] tl::expected<std::vector<documents::DocRow>, DbError> list_documents(
    const Db& db, std::string_view search);
// True when a document was renamed.
[[nodiscard]] tl::expected<bool, DbError> rename_document(Db& db, std::int64_t id,
                                                          std::string_view name);
// Replaces what was read from the document; its row after, none when there is no such document.
[[nodiscard]] tl::expected<std::optional<documents::DocRow>, DbError> update_document_reading(
    Db& db, std::int64_t id, std::string_view kind, std::optional<std::int32_t> year,
    std::string_view fields, std::string_view body);
// True when a document was deleted; its receipt link goes with it.
[[nodiscard]] tl::expected<bool, DbError> delete_document(Db& db, std::int64_t id);
// Links the document as the line's receipt, moving an earlier link of it. A missing document or
// line fails the reference (Sqlite).
[[nodiscard]] tl::expected<void, DbError> link_receipt(Db& db, std::int64_t document_id,
                                                       std::int64_t txn_id);
// True when a link was removed.
[[nodiscard]] tl::expected<bool, DbError> unlink_receipt(Db& db, std::int64_t document_id);
// By document id.
[[nodiscard]] tl::expected<std::vector<documents::ReceiptLink>, DbError> receipt_links(
    const Db& db);

}  // namespace fin_db::documents
