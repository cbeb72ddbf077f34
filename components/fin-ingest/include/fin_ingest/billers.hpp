// fin_ingest/billers.hpp: well-known banks, card issuers, brokers, utilities, phone, internet and
// insurance companies and loan servicers, found in a document's text by their names.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace fin_ingest::billers {

// What kind of company a known biller is; the codes 0 to 7 are stored with bills.
enum class BillerKind : std::uint8_t {
  Bank,
  CardIssuer,
  Broker,
  Utility,
  Phone,
  Internet,
  Insurer,
  LoanServicer,
};

struct Known {
  std::string_view name;                      // the display name
  std::span<const std::string_view> aliases;  // lower-case; each names this company alone
  BillerKind kind;
};

// Every known biller, in table order.
std::span<const Known> table();

// The bill kind label a biller of `kind` gives when a bill names no kind of its own: "Credit
// card", "Phone", "Internet", "Insurance", or empty.
std::string_view bill_kind(BillerKind kind);

// The known biller named earliest in the text, an alias counting only as a whole word (no letter
// or digit right before or after it); at the same start the longer alias wins. None when the text
// names no known company.
std::optional<Known> find(std::string_view text);

}  // namespace fin_ingest::billers
