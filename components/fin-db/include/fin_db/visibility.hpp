// fin_db/visibility.hpp: how much of an account the household partner sees.
#pragma once
#include <cstdint>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db::visibility {

class Visibility {
 public:
  enum class Value : std::uint8_t { Shared, Balance, Private };
  static constexpr Value Shared = Value::Shared;    // everything
  static constexpr Value Balance = Value::Balance;  // the balance only
  static constexpr Value Private = Value::Private;  // nothing

  constexpr Visibility() = default;  // shared, as a new account is
  constexpr Visibility(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }    // NOLINT

  // "shared", "balance" or "private": the stored text.
  std::string_view text() const;

  // Trims white space and lower-cases ASCII letters, then takes "shared", "balance",
  // "balance only" or "private". Anything else is Invalid "unknown visibility {}" with that
  // trimmed, lower-cased text quoted.
  [[nodiscard]] static tl::expected<Visibility, DbError> parse(std::string_view text);

 private:
  Value value_ = Value::Shared;
};

}  // namespace fin_db::visibility
