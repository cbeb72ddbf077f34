// holdings.cpp: header search by words, then comma-delimited positions.
#include "fin_ingest/holdings.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "csv_records.hpp"
#include "edge.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/encoding.hpp"
#include "words.hpp"

namespace fin_ingest::holdings {

namespace {

using fin_core::text::ascii_lower;

// Order is preference, because find_column takes the earliest word that matches: with both "Value"
// and "Market Value" in the header, the market value column wins wherever it stands. In all these
// lists the words must be lower case, since they are compared with lower-cased header fields.
constexpr std::array<std::string_view, 7> kValueWords = {
    "market value",   "current value", "value",         "total value",
    "ending balance", "balance",       "position value"};
constexpr std::array<std::string_view, 11> kNameWords = {
    "name",       "description",     "security",  "security name", "security description",
    "investment", "investment name", "fund name", "holding",       "symbol",
    "ticker"};
constexpr std::array<std::string_view, 6> kClassWords = {
    "asset class", "asset type", "security type", "investment type", "type", "category"};
constexpr std::array<std::string_view, 4> kExpenseWords = {"expense ratio", "expense ratio (%)",
                                                           "net expense ratio", "expenses"};

constexpr std::string_view kNoColumns = "could not find a name column and a value column";

// The words are tried in order; the first that some name equals gives its leftmost column.
template <std::size_t N>
std::optional<std::size_t> find_column(const std::vector<std::string>& names,
                                       const std::array<std::string_view, N>& words) {
  for (const auto word : words) {
    const auto at = std::find(names.begin(), names.end(), word);
    if (at != names.end()) return static_cast<std::size_t>(at - names.begin());
  }
  return std::nullopt;
}

template <std::size_t N>
bool is_one_of(std::string_view s, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

// The offset of the first line naming both a value and a name column.
std::optional<std::size_t> header_offset(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto nl = text.find('\n', start);
    const std::string_view line =
        text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    bool value = false, name = false;
    std::size_t from = 0;
    while (from <= line.size()) {
      const auto cut = line.find_first_of(",;\t", from);
      std::string_view f = fin_core::text::trim_view(
          line.substr(from, cut == std::string_view::npos ? cut : cut - from));
      while (f.starts_with('"')) f.remove_prefix(1);
      while (f.ends_with('"')) f.remove_suffix(1);
      const std::string folded = ascii_lower(f);
      value = value || is_one_of(folded, kValueWords);
      name = name || is_one_of(folded, kNameWords);
      if (cut == std::string_view::npos) break;
      from = cut + 1;
    }
    // Both kinds are required so that a summary line above the table, such as "Total Value,1000",
    // is not taken for the header.
    if (value && name) return start;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return std::nullopt;
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// Summary rows would count their positions twice. "Account Total" is caught by its ending, while
// "Total Market Index" stays a holding.
bool is_total(std::string_view name) {
  const std::string lower = fin_core::text::to_lower(name);
  return lower == "total" || lower == "totals" || lower == "grand total" ||
         lower == "total value" || lower == "total holdings" ||
         std::string_view(lower).ends_with(" total");
}

// A percentage from 0 to 10 in basis points, rounded half away from zero; 0 when unusable.
// Exact decimal arithmetic, so "0.145" is 15 and not 14.
std::int64_t expense_bp(std::string_view field) {
  std::string_view s = fin_core::text::trim_view(field);
  while (s.ends_with('%')) s.remove_suffix(1);
  s = fin_core::text::trim_view(s);
  if (s.starts_with('+'))
    s.remove_prefix(1);
  else if (s.starts_with('-'))
    return 0;  // below 0, or a zero that gives 0 all the same
  const auto dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  const std::string_view frac =
      dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  const auto digits_or_empty = [](std::string_view d) {
    return d.empty() || words::all_ascii_digits(d);
  };
  // One side of the point may be missing, but not both: ".5" gives 50 and "5." gives 500, while
  // "." and a bare "%" give 0.
  if ((whole.empty() && frac.empty()) || !digits_or_empty(whole) || !digits_or_empty(frac))
    return 0;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // With leading zeros gone, three digits mean at least 100 percent. Stopping here also keeps bp
  // small however long the field is.
  if (whole.size() > 2) return 0;
  std::int64_t bp = 0;
  for (char c : whole) bp = bp * 10 + (c - '0');
  // Appends exactly two decimals, with 0 for a missing one: "0.5" gives 50, and "0.145" gives 14
  // with "5" left over for the rounding.
  for (std::size_t i = 0; i < 2; ++i) bp = bp * 10 + (i < frac.size() ? frac[i] - '0' : 0);
  const std::string_view rest = frac.size() > 2 ? frac.substr(2) : std::string_view{};
  const bool rest_zero = rest.find_first_not_of('0') == std::string_view::npos;
  // The limit is tested on the exact value, before rounding: "10.00" passes as 1000 and "10.001"
  // gives 0, while "9.999" passes as 999 and is then rounded up to 1000.
  if (bp > 1000 || (bp == 1000 && !rest_zero)) return 0;
  if (!rest.empty() && rest[0] >= '5') ++bp;
  return bp;
}

}  // namespace

// The class text is tried in full before the name, and within each the first matching group wins.
// With no class text, "Treasury Money Market" is a bond because "treasury" is tested before "money
// market"; with the class "Money Market" it is cash.
AssetClass classify(std::string_view class_text, std::string_view name) {
  const std::string c = ascii_lower(class_text);
  const std::string n = ascii_lower(name);
  const auto any = [](std::string_view s, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view p) { return contains(s, p); });
  };
  if (any(c, {"bond", "fixed income", "treasury", "debt"})) return AssetClass::Bond;
  if (any(c, {"cash", "money market", "sweep", "mmf"})) return AssetClass::Cash;
  if (any(c, {"stock", "equity", "equities"})) return AssetClass::Stock;
  if (any(n, {"bond", "treasury", "fixed income"})) return AssetClass::Bond;
  if (any(n, {"money market", "cash"})) return AssetClass::Cash;
  if (any(n, {"stock", "equity", "s&p 500", "total market"})) return AssetClass::Stock;
  // Comes last so that "Bond Index" has already been classed as a bond.
  if (contains(n, "index")) return AssetClass::Stock;
  return AssetClass::Other;
}

namespace {

tl::expected<std::vector<ParsedHolding>, IngestError> read_holdings(std::string_view input) {
  // Owns the bytes that text views and that the records are read from, so it has to live until the
  // function returns. What goes into the result is copied out.
  const std::string decoded = decode_text(input);
  const std::string_view text = decoded;
  if (fin_core::text::trim_view(text).empty()) return tl::unexpected(IngestError::empty_file());
  const auto offset = header_offset(text);
  if (!offset) return tl::unexpected(IngestError::message(std::string(kNoColumns)));

  CsvRecords records(text.substr(*offset), ',');
  std::vector<std::string_view> fields;
  auto got = records.next(fields);
  if (!got) return tl::unexpected(IngestError::message(got.error()));
  std::vector<std::string> names;
  for (const auto f : fields) names.push_back(ascii_lower(f));
  const auto name_col = find_column(names, kNameWords);
  const auto value_col = find_column(names, kValueWords);
  // Checked again although header_offset found both words: it also splits at semicolons and tabs
  // and pays no heed to quoting, whereas the records are split at commas.
  if (!name_col || !value_col) return tl::unexpected(IngestError::message(std::string(kNoColumns)));
  const auto class_col = find_column(names, kClassWords);
  const auto expense_col = find_column(names, kExpenseWords);

  // Looks at the current record, because fields is captured by reference and refilled by each next
  // call. An absent column or a row too short for it reads as empty.
  const auto field = [&](std::optional<std::size_t> at) {
    return at && *at < fields.size() ? fields[*at] : std::string_view{};
  };
  std::vector<ParsedHolding> out;
  // Skipped rows are counted too, so the number in an error follows the table: the header is row 1
  // and record 0 is reported as row 2. Lines above the header are not counted.
  for (std::uint64_t record = 0;; ++record) {
    got = records.next(fields);
    if (!got) return tl::unexpected(IngestError::message(got.error()));
    if (!*got) break;
    const std::string_view name = field(name_col);
    // Tested before the amount is parsed, so nothing in the value column of a total or nameless
    // row can fail the file.
    if (name.empty() || is_total(name)) continue;
    const std::string_view value_text = field(value_col);
    if (value_text.empty()) continue;
    const auto value = Money::parse(value_text);
    // An empty value only skips its row, but one that cannot be parsed ends the reading, and no
    // partial list is returned.
    if (!value) return tl::unexpected(IngestError::bad_row(record + 2, value.error().text()));
    if (value->cents() <= 0) continue;
    const std::string_view class_text = field(class_col);
    const std::string class_lower = ascii_lower(class_text);
    ParsedHolding h;
    h.name = std::string(name);
    h.value_cents = *value;
    h.asset_class = classify(class_text, name);
    // Decided by the class text alone, more narrowly than classify: "Common Stock" qualifies,
    // "Equity" does not although it is classed as stock, and "Common Stock Fund" is ruled out by
    // "fund".
    h.single_stock = (contains(class_lower, "common stock") || class_lower == "stock" ||
                      class_lower == "stocks") &&
                     !contains(class_lower, "fund") && !contains(class_lower, "etf");
    h.expense_bp =
        expense_col && *expense_col < fields.size() ? expense_bp(fields[*expense_col]) : 0;
    out.push_back(std::move(h));
  }
  return out;
}

}  // namespace

// The guard surrounds the whole reading, so running out of memory while decoding or while
// collecting rows gives the same error.
tl::expected<std::vector<ParsedHolding>, IngestError> parse(std::string_view text) {
  return read_guarded<std::vector<ParsedHolding>>([&] { return read_holdings(text); });
}

}  // namespace fin_ingest::holdings
