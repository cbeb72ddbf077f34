// column_map.cpp: the CSV preview with its guessed pick, and the import with the user's pick,
// which renames the header row to the names the reader knows.
#include "fin_app/import/column_map.hpp"

#include <array>

#include <fmt/format.h>

#include "books/records.hpp"
#include "fin_app/app.hpp"
#include "fin_app/import/import.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/csv_reader.hpp"
#include "fin_ingest/encoding.hpp"
#include "json_null.hpp"

namespace fin_app {

namespace csv_mapping {

namespace {

using Index = std::optional<std::size_t>;

constexpr std::array<std::string_view, 4> kDateWords{"date", "when", "day", "posted"};
constexpr std::array<std::string_view, 8> kDescriptionWords{
    "desc", "payee", "name", "merchant", "detail", "narrative", "who", "memo"};
constexpr std::array<std::string_view, 6> kAmountWords{"amount", "amt",      "value",
                                                       "sum",    "how much", "total"};
constexpr std::array<std::string_view, 5> kDebitWords{"debit", "withdraw", "out", "paid", "charge"};
constexpr std::array<std::string_view, 4> kCreditWords{"credit", "deposit", "received", " in"};

// Headers that say money out or money in by their words alone, with or without "Amount" in them:
// "Debit", "Amount Credit", "Withdrawal Amount", "Paid out", "Money In", "In".
enum class Side { Out, In };
constexpr std::array<std::pair<std::string_view, Side>, 14> kSideHeaders{{
    {"debit", Side::Out},
    {"debits", Side::Out},
    {"withdrawal", Side::Out},
    {"withdrawals", Side::Out},
    {"paid out", Side::Out},
    {"money out", Side::Out},
    {"out", Side::Out},
    {"credit", Side::In},
    {"credits", Side::In},
    {"deposit", Side::In},
    {"deposits", Side::In},
    {"paid in", Side::In},
    {"money in", Side::In},
    {"in", Side::In},
}};

// Rows looked at for amounts a pick would lose; a statement export is far shorter.
constexpr std::size_t kMaxCheckedRows = 200000;

constexpr std::string_view kNotATable = "This doesn't look like a CSV table with a header row.";

// The header's words (runs of ASCII letters, lower-cased) without "amount" or "amt", joined by
// single spaces, so case, spacing and punctuation do not matter.
std::string side_words(std::string_view header) {
  const auto letter = [&](std::size_t at) {
    const char c = header[at];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  std::string out;
  std::size_t i = 0;
  while (i < header.size()) {
    if (!letter(i)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < header.size() && letter(j)) ++j;
    const std::string word = fin_core::text::ascii_lower(header.substr(i, j - i));
    if (word != "amount" && word != "amt") {
      if (!out.empty()) out.push_back(' ');
      out += word;
    }
    i = j;
  }
  return out;
}

std::optional<Side> side_of(std::string_view header) {
  const std::string words = side_words(header);
  for (const auto& [phrase, side] : kSideHeaders)
    if (words == phrase) return side;
  return std::nullopt;
}

// The first header that contains one of the words and is not refused by `skip`.
template <std::size_t N, class Skip>
Index first_with(const std::vector<std::string>& lower,
                 const std::array<std::string_view, N>& words, Skip skip) {
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (skip(lower[i])) continue;
    for (const auto w : words)
      if (lower[i].find(w) != std::string::npos) return i;
  }
  return std::nullopt;
}

template <std::size_t N>
Index first_with(const std::vector<std::string>& lower,
                 const std::array<std::string_view, N>& words) {
  return first_with(lower, words, [](const std::string&) { return false; });
}

Index first_on_side(const std::vector<std::string>& lower, Side side) {
  for (std::size_t i = 0; i < lower.size(); ++i)
    if (side_of(lower[i]) == side) return i;
  return std::nullopt;
}

// The header's index, unless an earlier role holds it.
Index unless_taken(Index found, std::initializer_list<Index> earlier) {
  for (const Index& e : earlier)
    if (found && e == found) return std::nullopt;
  return found;
}

bool is_blank(std::string_view cell) {
  return fin_core::text::trim(cell).empty();
}

// A cell that reads as an amount: digits with at most the signs, separators and currency marks
// an export writes around them.
bool holds_amount(std::string_view cell) {
  const std::string t = fin_core::text::trim(cell);
  bool digit = false;
  for (const char c : t) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (std::string_view("+-.,()$ ").find(c) == std::string_view::npos)
      return false;
  }
  return digit;
}

// A pick that leaves the columns the reader takes amounts from empty on a row while another
// column holds a figure would bring that row in as 0.00: the usual sign of a money in or money
// out column not picked. The refusal names that column and the money it holds on such rows. With
// an amount column picked the reader takes amounts from it alone.
tl::expected<void, std::string> amounts_not_lost(std::string_view text, const ColumnPick& pick) {
  const auto table = fin_ingest::csv_reader::table(text, kMaxCheckedRows);
  if (!table) return {};
  const char delimiter = fin_ingest::csv_reader::delimiter_of(text);
  std::vector<Index> read_from{pick.amount};
  if (!pick.amount) read_from = {pick.debit, pick.credit};
  // The columns whose figures would be lost: all but the date, the description and those read.
  std::vector<bool> elsewhere(table->headers.size(), true);
  for (const Index& c : {pick.date, pick.description})
    if (c && *c < elsewhere.size()) elsewhere[*c] = false;
  for (const Index& c : read_from)
    if (c && *c < elsewhere.size()) elsewhere[*c] = false;

  // Per column: the rows it would lose a figure on, and the figures' sum.
  struct Lost {
    std::size_t rows = 0;
    __int128 cents = 0;
  };
  std::vector<Lost> by_column(elsewhere.size());
  std::size_t lost = 0;
  std::size_t first = 0;
  for (std::size_t r = 0; r < table->rows.size(); ++r) {
    const auto& row = table->rows[r];
    const auto cell = [&](std::size_t i) { return i < row.size() ? std::string_view(row[i]) : ""; };
    if (pick.date && is_blank(cell(*pick.date))) continue;
    if (std::any_of(read_from.begin(), read_from.end(),
                    [&](const Index& c) { return c && !is_blank(cell(*c)); }))
      continue;
    bool counted = false;
    for (std::size_t i = 0; i < row.size() && i < elsewhere.size(); ++i) {
      if (!elsewhere[i] || !holds_amount(row[i])) continue;
      counted = true;
      Lost& column = by_column[i];
      ++column.rows;
      if (const auto cents = fin_ingest::csv_reader::field_amount(row[i], delimiter))
        column.cents += cents->cents();
    }
    if (counted && lost++ == 0) first = r + 2;  // the header is row 1
  }
  if (lost == 0) return {};
  // The column to name: one whose header says money in or out, else the one losing most rows;
  // the leftmost of equals.
  std::size_t named = by_column.size();
  const auto better = [&](std::size_t i) {
    if (named == by_column.size()) return true;
    const bool side = side_of(table->headers[i]).has_value();
    const bool named_side = side_of(table->headers[named]).has_value();
    if (side != named_side) return side;
    return by_column[i].rows > by_column[named].rows;
  };
  for (std::size_t i = 0; i < by_column.size(); ++i)
    if (by_column[i].rows > 0 && better(i)) named = i;
  const Lost& column = by_column[named];
  const std::string header = fin_core::text::trim(table->headers[named]);
  // A column without a name is called as the column choice calls it.
  const std::string called =
      header.empty() ? fmt::format("column {}", named + 1) : fmt::format("\"{}\"", header);
  return tl::unexpected(fmt::format(
      "{} {} would come in as $0.00 while {} holds {} on {} (first on row {}). Pick the money in "
      "and money out columns{}.",
      lost, lost == 1 ? "row" : "rows", called,
      fin_core::money::Money(fin_core::money::held(column.cents)).to_string(),
      column.rows == 1 ? "it" : "them", first, pick.amount ? ", and no amount column" : ""));
}

}  // namespace

ColumnPick guess(std::span<const std::string> headers) {
  std::vector<std::string> lower;
  lower.reserve(headers.size());
  for (const auto& h : headers) lower.push_back(fin_core::text::ascii_lower(h));
  const auto on_side = [](Side side) {
    return [side](const std::string& header) { return side_of(header) == side; };
  };
  ColumnPick pick;
  pick.date = first_with(lower, kDateWords);
  pick.description = unless_taken(first_with(lower, kDescriptionWords), {pick.date});
  // "Amount Debit" beside "Amount Credit" is money out, not one signed amount.
  pick.amount = unless_taken(
      first_with(lower, kAmountWords, [](const std::string& h) { return side_of(h).has_value(); }),
      {pick.date, pick.description});
  if (pick.amount) return pick;
  Index debit = first_on_side(lower, Side::Out);
  if (!debit) debit = first_with(lower, kDebitWords, on_side(Side::In));
  pick.debit = unless_taken(debit, {pick.date, pick.description});
  Index credit = first_on_side(lower, Side::In);
  if (!credit) credit = first_with(lower, kCreditWords, on_side(Side::Out));
  pick.credit = unless_taken(credit, {pick.date, pick.description, pick.debit});
  return pick;
}

fin_core::json::OrderedJson to_json(const ColumnPick& p) {
  fin_core::json::OrderedJson j = fin_core::json::OrderedJson::object();
  j["date"] = json_null::or_null(p.date);
  j["description"] = json_null::or_null(p.description);
  j["amount"] = json_null::or_null(p.amount);
  j["debit"] = json_null::or_null(p.debit);
  j["credit"] = json_null::or_null(p.credit);
  return j;
}

fin_core::json::OrderedJson to_json(const CsvPreview& p) {
  fin_core::json::OrderedJson j = fin_core::json::OrderedJson::object();
  j["headers"] = p.headers;
  j["rows"] = p.rows;
  j["guess"] = to_json(p.guess);
  return j;
}

tl::expected<ColumnPick, std::string> read_pick(const fin_core::json::Json& value) {
  MARLOW_ASSIGN_OR_RETURN(
      auto record,
      fin_core::json::Record::from(value, {"date", "description", "amount", "debit", "credit"},
                                   "struct ColumnPick"));
  ColumnPick pick;
  const std::pair<std::string_view, Index*> fields[] = {{"date", &pick.date},
                                                        {"description", &pick.description},
                                                        {"amount", &pick.amount},
                                                        {"debit", &pick.debit},
                                                        {"credit", &pick.credit}};
  for (const auto& [name, slot] : fields) {
    MARLOW_ASSIGN_OR_RETURN(auto got, record.opt_i64(name));
    if (got && *got < 0)
      return tl::unexpected("invalid value for field `" + std::string(name) +
                            "`: expected a column number");
    if (got) *slot = static_cast<std::size_t>(*got);
  }
  return pick;
}

tl::expected<std::string, std::string> mapped_file(std::string_view bytes, const ColumnPick& pick) {
  if (const auto refused = statement_import::size_refusal(bytes))
    return tl::unexpected(std::string(*refused));
  const fin_ingest::Decoded decoded(bytes);
  const std::string_view text = decoded.text;
  const auto table = fin_ingest::csv_reader::table(text, 0);
  if (!table) return tl::unexpected(std::string(kNotATable));
  const std::size_t columns = table->headers.size();
  const std::pair<std::optional<std::size_t>, std::string_view> roles[] = {
      {pick.date, "Date"},
      {pick.description, "Description"},
      {pick.amount, "Amount"},
      {pick.debit, "Debit"},
      {pick.credit, "Credit"}};
  for (const auto& [index, role] : roles)
    if (index && *index >= columns)
      return tl::unexpected(std::string("Pick columns from this file."));
  if (!pick.date) return tl::unexpected(std::string("Pick the column with the date."));
  if (!pick.amount && !pick.debit && !pick.credit)
    return tl::unexpected(
        std::string("Pick the amount column, or the money out and money in columns."));

  std::vector<std::string> names(columns);
  for (std::size_t i = 0; i < columns; ++i) names[i] = "col" + std::to_string(i + 1);
  std::vector<bool> used(columns, false);
  for (const auto& [index, role] : roles) {
    if (!index) continue;
    if (used[*index]) return tl::unexpected(std::string("Each column can only be used once."));
    used[*index] = true;
    names[*index] = std::string(role);
  }
  MARLOW_TRY(amounts_not_lost(text, pick));
  return fin_ingest::csv_reader::with_header(text, names);
}

}  // namespace csv_mapping

Result<csv_mapping::CsvPreview> csv_mapping::csv_preview(const App& /*app*/,
                                                         std::string_view bytes) {
  if (const auto refused = statement_import::size_refusal(bytes))
    return fail(std::string(*refused));
  // Decoded as the statement reader decodes, so Windows-1252 and UTF-16 exports preview too.
  const fin_ingest::Decoded decoded(bytes);
  const std::string_view text = decoded.text;
  auto table = fin_ingest::csv_reader::table(text, csv_mapping::kPreviewRows);
  if (!table) return fail(std::string(csv_mapping::kNotATable));
  csv_mapping::CsvPreview preview;
  preview.guess = csv_mapping::guess(table->headers);
  preview.headers = std::move(table->headers);
  preview.rows = std::move(table->rows);
  return preview;
}

Result<ImportReport> csv_mapping::import_file_mapped(App& app, std::string_view name,
                                                     std::string_view bytes,
                                                     std::string_view account,
                                                     std::string_view kind,
                                                     const csv_mapping::ColumnPick& pick) {
  auto rewritten = csv_mapping::mapped_file(bytes, pick);
  if (!rewritten) return fail(rewritten.error());
  return statement_import::import_file(app, name, *rewritten, account, kind);
}

}  // namespace fin_app
