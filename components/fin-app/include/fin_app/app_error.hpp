// fin_app/app_error.hpp: the one error of every application operation: a sentence the page
// shows unchanged.
#pragma once
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_app {

class AppError {
 public:
  explicit AppError(std::string message) : message_(std::move(message)) {}
  // A failed store call shows the store error's display text ("not found: ...").
  static AppError from(const fin_db::DbError& e) { return AppError(e.text()); }

  const std::string& text() const { return message_; }
  bool operator==(const AppError&) const = default;

 private:
  std::string message_;
};

template <class T>
using Result = tl::expected<T, AppError>;

inline tl::unexpected<AppError> fail(std::string message) {
  return tl::unexpected(AppError(std::move(message)));
}

inline AppError store_error(const fin_db::DbError& e) {
  return AppError::from(e);
}

// A store result as an application result.
template <class T>
Result<T> from_store(tl::expected<T, fin_db::DbError> r) {
  return std::move(r).map_error(store_error);
}

}  // namespace fin_app
