// fin_db/db_error.hpp: the one error type of every store operation.
#pragma once
#include <string>

namespace fin_db {

class DbError {
 public:
  enum class Kind { NotFound, Invalid, Sqlite };

  // A sentence in the store's wording, for the user ("That line is no longer in Recently
  // deleted.").
  static DbError not_found(std::string sentence) {
    return DbError(Kind::NotFound, std::move(sentence));
  }
  static DbError invalid(std::string sentence) {
    return DbError(Kind::Invalid, std::move(sentence));
  }
  // The engine's own error text, or the statement layer's.
  static DbError sqlite(std::string engine_text) {
    return DbError(Kind::Sqlite, std::move(engine_text));
  }

  Kind kind() const { return kind_; }
  // The carried sentence or engine text, without the kind's prefix.
  const std::string& detail() const { return detail_; }
  // The display text: "not found: {}", "invalid: {}" or "database error: {}".
  std::string text() const;
  // What a caller shows the user: the sentence of NotFound and Invalid, the display text of Sqlite.
  std::string message() const;

  bool operator==(const DbError&) const = default;

 private:
  DbError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
};

}  // namespace fin_db
