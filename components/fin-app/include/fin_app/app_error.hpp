// fin_app/app_error.hpp: the one error of every application operation: a sentence the page
// shows unchanged.
#pragma once
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "fin_core/result.hpp"
#include "fin_db/db_error.hpp"

namespace fin_app {

// A kind names a refusal the page acts on rather than only shows ("no_date_column"); most
// errors have none.
class AppError {
 public:
  explicit AppError(std::string message) : message_(std::move(message)) {}
  AppError(std::string message, std::string kind)
      : message_(std::move(message)), kind_(std::move(kind)) {}
  // A failed store call shows the store error's display text ("not found: ..."). Implicit, so a
  // store failure passes up through MARLOW_TRY and MARLOW_ASSIGN_OR_RETURN unchanged.
  AppError(const fin_db::DbError& e) : AppError(e.text()) {}  // NOLINT(google-explicit-constructor)
  static AppError from(const fin_db::DbError& e) { return AppError(e); }

  const std::string& text() const { return message_; }
  const std::string& kind() const { return kind_; }
  bool operator==(const AppError&) const = default;

 private:
  std::string message_;
  std::string kind_;
};

// The result of every application operation; it cannot be dropped unread.
template <class T>
using Result = fin_core::Result<T, AppError>;

inline tl::unexpected<AppError> fail(std::string message) {
  return tl::unexpected(AppError(std::move(message)));
}
inline tl::unexpected<AppError> fail(AppError error) {
  return tl::unexpected(std::move(error));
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
