// fin_db/documents.hpp: a stored document as listed, without its bytes or text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace fin_db::documents
