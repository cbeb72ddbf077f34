// fin_plaid/plaid_error.hpp: the one error of bank links.
#pragma once
#include <string>
#include <string_view>

namespace fin_plaid {

class PlaidError {
 public:
  enum class Kind {
    MutationDuringPagination,  // the feed changed while it was paged through
    LoginRequired,             // the bank wants a new sign-in
    Api,                       // any other error reply: code and message
    Unreachable,               // no reply: the transport's message
    Unexpected,                // a reply that does not read: what is wrong with it
  };

  static PlaidError mutation_during_pagination() {
    return PlaidError(Kind::MutationDuringPagination);
  }
  static PlaidError login_required() { return PlaidError(Kind::LoginRequired); }
  static PlaidError api(std::string code, std::string message);
  static PlaidError unreachable(std::string message);
  static PlaidError unexpected(std::string fault);
  // The two codes the program acts on by name, compared exactly; any other code is `Api`.
  static PlaidError from_code(std::string_view code, std::string_view message);

  Kind kind() const { return kind_; }
  const std::string& code() const { return code_; }        // `Api` only
  const std::string& message() const { return message_; }  // `Api`, `Unreachable`, `Unexpected`
  // The display text: lower-case first letter, no closing full stop.
  std::string text() const;

  bool operator==(const PlaidError&) const = default;

 private:
  explicit PlaidError(Kind kind, std::string code = {}, std::string message = {})
      : kind_(kind), code_(std::move(code)), message_(std::move(message)) {}

  Kind kind_;
  std::string code_;
  std::string message_;
};

}  // namespace fin_plaid
