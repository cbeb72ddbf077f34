// fin_ledger/est_payments.hpp: recorded estimated tax payments, the categories that hold tax
// payments, and the bank lines that look like estimated payments. Pure: the stored list's text
// and plain rows in, decisions out.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_ledger::est_payments {

using fin_core::day::Day;

// The most one recorded payment may be, in cents: far beyond any real payment, and small enough
// that no list a setting can hold sums past 64 bits.
inline constexpr std::int64_t kLargestPayment = 100'000'000'000;

// The category a recorded payment's bank line is filed under.
inline constexpr std::string_view kEstimatedTax = "Estimated tax";

struct EstPayment {
  std::int64_t id = 0;
  std::int32_t year = 0;  // the tax year, as the caller stated it
  std::string day;        // "%Y-%m-%d" when recorded here; kept as stored
  std::int64_t cents = 0;
  std::string kind;  // "federal" or "state" when recorded here; kept as stored
  std::optional<std::int64_t> txn_id;
  bool operator==(const EstPayment&) const = default;
};

// {"id","year","day","cents","kind","txnId"}.
fin_core::json::OrderedJson to_json(const EstPayment& payment);

// The stored list: a JSON array of payments, each an object or an array of exactly its six
// values in key order. `id`, `year`, `day`, `cents` and `kind` are required, `txnId` may be
// absent or null, other keys are skipped. Cents beyond `kLargestPayment` either way are refused.
// Any fault fails the whole list with the reader's message.
[[nodiscard]] tl::expected<std::vector<EstPayment>, std::string> read_list(std::string_view text);
// Compact JSON, in list order.
std::string write_list(std::span<const EstPayment> payments);

// The payments of `year`, by day text, then id.
std::vector<EstPayment> of_year(std::span<const EstPayment> payments, std::int32_t year);

struct Paid {
  std::int64_t federal_cents = 0;
  std::int64_t state_cents = 0;
  bool operator==(const Paid&) const = default;
};
// Over the payments of `year`: state sums the kind exactly "state", federal all the others.
Paid paid_for_year(std::span<const EstPayment> payments, std::int32_t year);

// "federal" or "state" from the text trimmed and lower-cased (empty: "federal"); else "A payment
// is federal or state, not {}." with that text.
[[nodiscard]] tl::expected<std::string_view, std::string> kind_of(std::string_view text);

// "federal", "state" or none, from the words of a bank line's payee.
std::optional<std::string_view> payment_kind(std::string_view payee);

// One of the ten category names, trimmed and lower-cased, that hold income and estimated tax
// payments.
bool is_tax_payment_category(std::string_view category);

// A payment about to be recorded, checked: its day, its cents and its kind.
struct NewPayment {
  Day day{};
  std::int64_t cents = 0;
  std::string_view kind;
};
// Checks in this order: the day text, trimmed, reads as "%Y-%m-%d" ("Enter the date as
// YYYY-MM-DD."); cents above 0 ("Enter what was paid, more than zero.") and at most
// `kLargestPayment` ("That amount is too large."); the kind by `kind_of`.
[[nodiscard]] tl::expected<NewPayment, std::string> check_new(std::string_view day,
                                                              std::int64_t cents,
                                                              std::string_view kind);

// True when a payment of any year already points at the line.
bool counts_line(std::span<const EstPayment> payments, std::int64_t txn_id);

// One more than the largest id, or 1 for an empty list. Should the largest id be the largest
// integer, the smallest positive id not in use.
std::int64_t next_id(std::span<const EstPayment> payments);

// Appends the payment under the next id and gives it.
EstPayment append(std::vector<EstPayment>& payments, std::int32_t year, const NewPayment& payment,
                  std::optional<std::int64_t> txn_id);

// Drops every payment with the id; false when there was none.
bool remove(std::vector<EstPayment>& payments, std::int64_t id);

// A bank line offered to the search.
struct PaymentLine {
  std::int64_t id = 0;
  Day day{};
  std::string_view payee;
  std::int64_t cents = 0;  // below 0 for money out
  std::optional<std::string_view> category;
};

struct FoundPayment {
  std::int64_t txn_id = 0;
  Day day{};
  std::string payee;
  std::int64_t cents = 0;  // the line's amount with its sign turned
  std::string_view kind;
  bool operator==(const FoundPayment&) const = default;
};

// {"txnId","day","payee","cents","kind"}.
fin_core::json::OrderedJson to_json(const FoundPayment& found);

// The lines, in the order given, that look like estimated payments: money out, not pointed at by
// a recorded payment, not filed under "Transfer", and either with a payee that names a tax
// payment or filed under a tax-payment category ("state" when that category's lower-cased name
// holds "state", else "federal").
std::vector<FoundPayment> found(std::span<const PaymentLine> lines,
                                std::span<const EstPayment> recorded);

}  // namespace fin_ledger::est_payments
