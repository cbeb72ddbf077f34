// plaid_error.cpp: the kinds of bank-link failure and their display texts.
#include "fin_plaid/plaid_error.hpp"

#include <fmt/format.h>

namespace fin_plaid {

PlaidError PlaidError::api(std::string code, std::string message) {
  return PlaidError(Kind::Api, std::move(code), std::move(message));
}
PlaidError PlaidError::unreachable(std::string message) {
  return PlaidError(Kind::Unreachable, {}, std::move(message));
}
PlaidError PlaidError::unexpected(std::string fault) {
  return PlaidError(Kind::Unexpected, {}, std::move(fault));
}

// The two codes named here get kinds of their own, and the message that came with them is dropped,
// since text() has fixed wording for both. Any other code stays an Api error that keeps code and
// message, so "UNKNOWN" with "down" reads "Plaid said UNKNOWN: down".
PlaidError PlaidError::from_code(std::string_view code, std::string_view message) {
  if (code == "ITEM_LOGIN_REQUIRED") return login_required();
  if (code == "TRANSACTIONS_SYNC_MUTATION_DURING_PAGINATION") return mutation_during_pagination();
  return api(std::string(code), std::string(message));
}

std::string PlaidError::text() const {
  switch (kind_) {
    case Kind::MutationDuringPagination:
      return "the bank data changed while syncing";
    case Kind::LoginRequired:
      return "the bank needs you to sign in again";
    case Kind::Api:
      return fmt::format("Plaid said {}: {}", code_, message_);
    case Kind::Unreachable:
      return fmt::format("could not reach the sync service: {}", message_);
    case Kind::Unexpected:
      return fmt::format("the sync service sent something unexpected: {}", message_);
  }
  // Reached when kind_ matches none of the cases above; without it control would run off the end
  // of a function that must return a string.
  return message_;
}

}  // namespace fin_plaid
