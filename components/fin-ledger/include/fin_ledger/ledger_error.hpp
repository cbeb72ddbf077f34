// fin_ledger/ledger_error.hpp: the error of reading rule records from JSON.
#pragma once
#include <string>
#include <utility>

namespace fin_ledger {

class LedgerError {
 public:
  // `text` names the key or value at fault, e.g. "missing field `id`".
  static LedgerError invalid(std::string text) { return LedgerError(std::move(text)); }

  const std::string& text() const { return text_; }
  bool operator==(const LedgerError&) const = default;

 private:
  explicit LedgerError(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace fin_ledger
