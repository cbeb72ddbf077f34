// fin_app/import/account_match.hpp: which account of the books a statement belongs to, before an
// import makes a new one: the account already holding its lines, else the one its own account
// name or last four digits point to.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "fin_ingest/statement.hpp"

namespace fin_app {
class App;
}

namespace fin_app::account_match {

// What a statement says of its own account. A payee on it never fills these.
struct StatementAccount {
  std::string institution;           // the bank as the statement names itself; may be empty
  std::string account;               // the account's own name ("Joint Checking"); may be empty
  std::optional<std::string> last4;  // the account number's last four digits
};

// The open account that holds more of the lines (same day and amount) than any other, and at
// least half of them or five; none when no account does.
std::optional<std::string> holding_account(const App& app,
                                           std::span<const fin_ingest::ParsedTxn> lines);

// The open account the statement is from: the one holding its lines, else the only one whose
// name holds the last four digits, else the only one whose name holds the statement's account
// name, else the only one whose name holds the institution (both without regard to case); none
// when no single account fits. A store failure counts as no accounts.
std::optional<std::string> existing_account(const App& app, const StatementAccount& statement,
                                            std::span<const fin_ingest::ParsedTxn> lines);

}  // namespace fin_app::account_match
