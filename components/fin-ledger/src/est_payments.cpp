// est_payments.cpp: the recorded payments' list, the payment checks and the search for payments.
#include "fin_ledger/est_payments.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "fin_core/text.hpp"
#include "json_read.hpp"

namespace fin_ledger::est_payments {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

namespace {

// Stores recorded tax payments as a JSON list, checks new ones before they enter it, and picks
// likely tax payments out of account lines. read_one decides what a stored payment must look like,
// and to_json writes the same six names back. check_new turns typed input into a NewPayment, which
// append stores under an id from next_id. found reads the recorded list only to leave out lines
// that a payment is already linked to. No state is kept here: the list belongs to the caller, and
// only append and remove change it.
constexpr std::array<std::string_view, 6> kFields{"id", "year", "day", "cents", "kind", "txnId"};

// The first field that fails decides the error, and p is filled only after all six have been read.
// Any text is taken as the kind and the day, and a stored amount may be zero or negative, unlike
// one that comes through check_new.
tl::expected<EstPayment, std::string> read_one(const Json& value) {
  // An array must have exactly one element per name in kFields; five elements give "invalid length
  // 5, expected 6 elements".
  if (value.is_array() && value.size() != kFields.size())
    return tl::unexpected(
        fmt::format("invalid length {}, expected {} elements", value.size(), kFields.size()));
  auto record = fin_core::json::Record::from(
      value, std::vector<std::string_view>(kFields.begin(), kFields.end()));
  if (!record) return tl::unexpected(record.error());
  EstPayment p;
  auto id = record->i64("id");
  if (!id) return tl::unexpected(id.error());
  auto year = record->i64("year");
  if (!year) return tl::unexpected(year.error());
  // The year arrives as 64 bits, so its range is tested before the narrowing cast below:
  // 2147483648 is refused instead of turning into another year.
  if (*year < std::numeric_limits<std::int32_t>::min() ||
      *year > std::numeric_limits<std::int32_t>::max())
    return tl::unexpected(fmt::format("invalid value: integer `{}`, expected i32", *year));
  auto day = record->str("day");
  if (!day) return tl::unexpected(day.error());
  auto cents = record->i64("cents");
  if (!cents) return tl::unexpected(cents.error());
  // paid_for_year adds amounts without an overflow check and relies on this limit, on both sides
  // of zero.
  if (*cents > kLargestPayment || *cents < -kLargestPayment)
    return tl::unexpected(std::string("That amount is too large."));
  auto kind = record->str("kind");
  if (!kind) return tl::unexpected(kind.error());
  // There are two layers here: !txn means the read failed, while *txn is itself optional and stays
  // empty for a payment with no linked line.
  auto txn = record->opt_i64("txnId");
  if (!txn) return tl::unexpected(txn.error());
  p.id = *id;
  p.year = static_cast<std::int32_t>(*year);
  p.day = std::move(*day);
  p.cents = *cents;
  p.kind = std::move(*kind);
  p.txn_id = *txn;
  return p;
}

// Only a to z change; the bytes of other characters pass through as they are.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool is_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The runs of ASCII letters and digits.
std::set<std::string_view> words_of(std::string_view text) {
  // The words are views into the caller's text, so that text must outlive the set.
  std::set<std::string_view> words;
  std::size_t start = 0;
  // i runs one past the last character so that a word ending the text is closed too: "IRS-TAX 12"
  // gives IRS, TAX and 12.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && is_ascii_alnum(text[i])) continue;
    // Two separators in a row leave i equal to start, so no empty word gets in.
    if (i > start) words.insert(text.substr(start, i - start));
    start = i + 1;
  }
  return words;
}

}  // namespace

OrderedJson to_json(const EstPayment& p) {
  OrderedJson out = OrderedJson::object();
  out["id"] = p.id;
  out["year"] = p.year;
  out["day"] = p.day;
  out["cents"] = p.cents;
  out["kind"] = p.kind;
  // An unlinked payment gets an explicit null, so all six names are present in each record.
  out["txnId"] = p.txn_id ? OrderedJson(*p.txn_id) : OrderedJson(nullptr);
  return out;
}

tl::expected<std::vector<EstPayment>, std::string> read_list(std::string_view text) {
  return fin_core::json::read_list<EstPayment>(text, read_one, "a sequence of payments");
}

std::string write_list(std::span<const EstPayment> payments) {
  return fin_core::json::write_list(payments, [](const EstPayment& p) { return to_json(p); });
}

std::vector<EstPayment> of_year(std::span<const EstPayment> payments, std::int32_t year) {
  std::vector<EstPayment> out;
  for (const auto& p : payments)
    if (p.year == year) out.push_back(p);
  // Days compare as text, which is calendar order for days written YYYY-MM-DD; the id settles
  // payments of one day.
  std::sort(out.begin(), out.end(), [](const EstPayment& a, const EstPayment& b) {
    return a.day != b.day ? a.day < b.day : a.id < b.id;
  });
  return out;
}

Paid paid_for_year(std::span<const EstPayment> payments, std::int32_t year) {
  // Each amount is within kLargestPayment, and a setting cannot hold the 92 million payments
  // that would take a sum past 64 bits.
  Paid paid;
  // Only the exact kind "state" goes to the state sum. Any other text counts as federal, since
  // read_one does not limit the kind.
  for (const auto& p : payments) {
    if (p.year != year) continue;
    (p.kind == "state" ? paid.state_cents : paid.federal_cents) += p.cents;
  }
  return paid;
}

// Blank input means federal, and " State " gives "state". The views returned point at literals, so
// they stay valid after kind is gone.
tl::expected<std::string_view, std::string> kind_of(std::string_view text) {
  const std::string kind = fin_core::text::to_lower(fin_core::text::trim_view(text));
  if (kind.empty() || kind == "federal") return std::string_view("federal");
  if (kind == "state") return std::string_view("state");
  return tl::unexpected(fmt::format("A payment is federal or state, not {}.", kind));
}

// The federal tests run before the state ones, so "IRS STATE TAX" is federal. No match at all
// gives none, which lets found fall back on the category.
std::optional<std::string_view> payment_kind(std::string_view payee) {
  const std::string text = ascii_upper(payee);
  const auto contains = [&](std::string_view part) { return text.find(part) != std::string::npos; };
  const std::set<std::string_view> words = words_of(text);
  if (contains("USATAXPYMT") || contains("1040ES") || contains("1040-ES")) return "federal";
  // These short marks must be whole words: as a plain substring, IRS would also be found in
  // "FIRST".
  if (words.contains("EFTPS") || words.contains("IRS")) return "federal";
  if (contains("TREAS") && contains("TAX")) return "federal";
  static constexpr std::array<std::string_view, 8> kStateParts{
      "DEPT OF REV", "DEPARTMENT OF REVENUE", "FRANCHISE TAX",          "TAX COMM",
      "STATE TAX",   "DEPT OF TAXATION",      "DEPARTMENT OF TAXATION", "COMPTROLLER"};
  if (std::any_of(kStateParts.begin(), kStateParts.end(), contains)) return "state";
  // A whole word again, as "VENDOR" contains DOR.
  if (words.contains("DOR")) return "state";
  return std::nullopt;
}

bool is_tax_payment_category(std::string_view category) {
  static constexpr std::array<std::string_view, 10> kNames{
      "state tax",   "state taxes",   "state income tax",   "income tax",    "income taxes",
      "federal tax", "federal taxes", "federal income tax", "estimated tax", "estimated taxes"};
  // The whole trimmed name has to match, so "Income Tax" passes and "Income Tax Software" does
  // not.
  const std::string name = fin_core::text::to_lower(fin_core::text::trim_view(category));
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

tl::expected<NewPayment, std::string> check_new(std::string_view day, std::int64_t cents,
                                                std::string_view kind) {
  const auto read = fin_core::day::parse_day(fin_core::text::trim_view(day));
  if (!read) return tl::unexpected(std::string("Enter the date as YYYY-MM-DD."));
  // New amounts are positive, the opposite sign of the money-out lines that found reads.
  if (cents <= 0) return tl::unexpected(std::string("Enter what was paid, more than zero."));
  if (cents > kLargestPayment) return tl::unexpected(std::string("That amount is too large."));
  auto k = kind_of(kind);
  if (!k) return tl::unexpected(k.error());
  return NewPayment{*read, cents, *k};
}

// An empty txn_id never equals a number, so payments without a linked line match nothing.
bool counts_line(std::span<const EstPayment> payments, std::int64_t txn_id) {
  return std::any_of(payments.begin(), payments.end(),
                     [&](const EstPayment& p) { return p.txn_id == txn_id; });
}

std::int64_t next_id(std::span<const EstPayment> payments) {
  // Starting from 0 makes the first id 1, for an empty list and for one with only negative ids.
  std::int64_t largest = 0;
  for (const auto& p : payments) largest = std::max(largest, p.id);
  // At the largest 64-bit id, adding one would overflow, so the smallest unused positive id is
  // taken instead: ids 1, 2 and the maximum give 3.
  if (largest < std::numeric_limits<std::int64_t>::max()) return largest + 1;
  std::set<std::int64_t> used;
  for (const auto& p : payments) used.insert(p.id);
  std::int64_t id = 1;
  while (used.contains(id)) ++id;
  return id;
}

EstPayment append(std::vector<EstPayment>& payments, std::int32_t year, const NewPayment& payment,
                  std::optional<std::int64_t> txn_id) {
  // The id is worked out before the payment joins the list. The year is the caller's and is not
  // derived from the day.
  EstPayment p{
      next_id(payments),         year,  fin_core::day::format_day(payment.day), payment.cents,
      std::string(payment.kind), txn_id};
  payments.push_back(p);
  return p;
}

bool remove(std::vector<EstPayment>& payments, std::int64_t id) {
  // Every payment with this id goes, should there be several; false means none had it.
  return std::erase_if(payments, [&](const EstPayment& p) { return p.id == id; }) > 0;
}

OrderedJson to_json(const FoundPayment& f) {
  OrderedJson out = OrderedJson::object();
  out["txnId"] = f.txn_id;
  out["day"] = fin_core::day::format_day(f.day);
  out["payee"] = f.payee;
  out["cents"] = f.cents;
  out["kind"] = f.kind;
  return out;
}

std::vector<FoundPayment> found(std::span<const PaymentLine> lines,
                                std::span<const EstPayment> recorded) {
  std::set<std::int64_t> counted;
  for (const auto& p : recorded)
    if (p.txn_id) counted.insert(*p.txn_id);
  std::vector<FoundPayment> out;
  for (const auto& line : lines) {
    // A line beyond the largest payment could not be recorded, so it is not offered.
    if (line.cents >= 0 || line.cents < -kLargestPayment || counted.contains(line.id)) continue;
    if (line.category == "Transfer") continue;
    std::optional<std::string_view> kind = payment_kind(line.payee);
    // The category is asked only when the payee says nothing. "State income tax" then gives state
    // and "Income taxes" gives federal.
    if (!kind && line.category && is_tax_payment_category(*line.category))
      kind = fin_core::text::to_lower(*line.category).find("state") != std::string::npos
                 ? "state"
                 : "federal";
    if (!kind) continue;
    // Money out is negative on the line and positive as a payment: -150000 becomes 150000. The
    // limit tested above also keeps this negation from overflowing.
    out.push_back({line.id, line.day, std::string(line.payee), -line.cents, *kind});
  }
  return out;
}

}  // namespace fin_ledger::est_payments
