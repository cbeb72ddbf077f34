// exports.cpp: export rows, their CSV and workbook forms, names and files.
#include "fin_report/exports.hpp"

#include <algorithm>
#include <array>

#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"
#include "fin_report/xlsx.hpp"

namespace fin_report::exports {

namespace {

// The rows one sheet holds under its header row.
constexpr std::size_t max_sheet_lines = 1'048'576 - 1;

std::string side_text(Side side) {
  return side == Side::Business ? "Business" : "Personal";
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return fin_core::text::iequals_ascii(a, b);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// An optional sign, then digits with an optional fraction and exponent, or inf, infinity, nan.
bool reads_as_number(std::string_view s) {
  // One sign at most is taken off, so "-42" and "-.5" are numbers but "--5" is not.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (ascii_iequals(s, "inf") || ascii_iequals(s, "infinity") || ascii_iequals(s, "nan"))
    return true;
  std::size_t i = 0;
  // Counts the digits on both sides of the point, so "5." and ".5" pass while "." alone does not.
  std::size_t mantissa = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++mantissa;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++mantissa;
  }
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    // An exponent needs a digit of its own: "1e5" is a number, "1e" and "1e+" are not.
    if (i == exponent_start) return false;
  }
  // The whole text must be used up: "+1 555 0100" stops at its first space and is therefore no
  // number.
  return i == s.size();
}

}  // namespace

void add_rows(Line&& line, const Books& books, bool business, std::optional<Side> only,
              std::vector<Row>& out) {
  // While the business side is off every line is exported whole.
  const bool every_side = !business || !only.has_value();
  // The fallback is never compared with anything: `wanted` is read only when one side is asked
  // for, and then `only` holds a value.
  const Side wanted = only.value_or(Side::Personal);
  Side side = Side::Personal;
  if (const auto own = books.line_sides.find(line.id); own != books.line_sides.end()) {
    side = own->second;
  } else if (const auto acc = books.account_sides.find(line.account_id);
             acc != books.account_sides.end()) {
    side = acc->second;
  }
  // Stays null for an empty list of parts as well. Otherwise such a line would vanish from a
  // one-side export, where the loop over its parts would give no row.
  const std::vector<Part>* parts = nullptr;
  if (business) {
    const auto it = books.parts.find(line.id);
    if (it != books.parts.end() && !it->second.empty()) parts = &it->second;
  }
  const auto account = books.account_names.find(line.account_id);
  // `last`: the line gives no more rows, so its texts move into this one.
  const auto emit = [&](std::string category, std::int64_t cents, Side row_side, bool last) {
    // The payee and memo may be moved out only for the line's final row; moved earlier, they would
    // leave the following rows with empty texts.
    out.push_back(Row{
        .day = line.day,
        .account = account == books.account_names.end() ? std::string() : account->second,
        .payee = last ? std::move(line.payee) : line.payee,
        .memo = last ? std::move(line.memo) : line.memo,
        .category = std::move(category),
        .side = business ? side_text(row_side) : std::string(),
        .cents = cents,
    });
  };
  const auto whole = [&] {
    emit(line.category ? std::move(*line.category) : std::string(), line.cents, side, true);
  };
  // A part without a side takes the side resolved for the line, which may be the line's own and
  // not its account's.
  const auto part_side = [&](const Part& p) { return p.side.value_or(side); };
  if (every_side) {
    // Take a personal line of -5000 cents with parts of -3000 (no side) and -2000. If the second
    // part is personal too, one row of -5000 with the line's own category comes out. If it is
    // business, two rows come out, -3000 Personal and -2000 Business, each with its part's
    // category.
    if (parts == nullptr || std::all_of(parts->begin(), parts->end(),
                                        [&](const Part& p) { return part_side(p) == side; })) {
      whole();
    } else {
      for (const auto& p : *parts) emit(p.category, p.cents, part_side(p), false);
    }
  } else if (parts == nullptr) {
    if (side == wanted) whole();
  } else {
    // Asked for business only, the split line above gives just the -2000 row. Parts are listed
    // singly here even when all are on the wanted side, and a line with none there gives no row.
    for (const auto& p : *parts)
      if (part_side(p) == wanted) emit(p.category, p.cents, wanted, false);
  }
}

std::vector<Row> rows(std::vector<Line> lines, const Books& books, bool business,
                      std::optional<Side> only) {
  const auto before = [](const Line& a, const Line& b) {
    return a.day != b.day ? a.day < b.day : a.id < b.id;
  };
  // The store gives them in this order already; sorting is then only a check.
  if (!std::is_sorted(lines.begin(), lines.end(), before))
    std::stable_sort(lines.begin(), lines.end(), before);
  std::vector<Row> out;
  // One row a line is only the usual case; split lines may give more, and the vector then grows.
  out.reserve(lines.size());
  for (auto& line : lines) add_rows(std::move(line), books, business, only, out);
  return out;
}

tl::expected<fin_core::day::Day, std::string> read_day(std::string_view text) {
  if (const auto day = fin_core::day::parse_day(fin_core::text::trim_view(text))) return *day;
  return tl::unexpected("not a date: " + std::string(text));
}

std::string cell(std::string_view text) {
  std::string field;
  static constexpr std::string_view formula_starts = "\t\r+-=@";
  // "=SUM(A1:A2)" gets an apostrophe in front, while "-42" stays as it is, so negative numbers
  // remain numbers in the spreadsheet.
  if (!text.empty() && formula_starts.find(text.front()) != std::string_view::npos &&
      !reads_as_number(text))
    field = "'";
  field += text;
  if (field.find_first_of(",\"\n\r") == std::string::npos) return field;
  std::string quoted = "\"";
  // A double quote inside a quoted field is written twice, which is how CSV readers tell it from
  // the closing one.
  for (char c : field) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string amount(std::int64_t cents) {
  return xlsx::money_value(cents);
}

std::string csv(const std::vector<Row>& rows, bool business) {
  std::string out = "Date,Account,Payee,Memo,Amount,Category";
  if (business) out += ",Side";
  out += "\r\n";
  for (const auto& r : rows) {
    out += fin_core::day::format_day(r.day);
    out += ',';
    out += cell(r.account);
    out += ',';
    out += cell(r.payee);
    out += ',';
    out += cell(r.memo);
    out += ',';
    // Needs no `cell`: a negative amount starts with "-" but reads as a number, and it holds no
    // comma.
    out += amount(r.cents);
    out += ',';
    out += cell(r.category);
    if (business) {
      out += ',';
      // Written as it stands, since `add_rows` fills it with one of two plain words.
      out += r.side;
    }
    out += "\r\n";
  }
  return out;
}

tl::expected<void, std::string> fits_one_sheet(std::size_t lines) {
  if (lines <= max_sheet_lines) return {};
  return tl::unexpected(std::string(
      "That range has too many lines for one sheet. Export it as CSV, or pick a shorter range."));
}

namespace {

// Puts `value` into the cell as a text, reusing the room of a text already there.
void put_text(xlsx::Cell& cell, const std::string& value) {
  // A fresh cell is already a Text, the variant's first kind, so this branch serves the header
  // titles too.
  if (auto* held = std::get_if<xlsx::Text>(&cell)) {
    held->text = value;
  } else {
    cell = xlsx::Text{value};
  }
}

// Side comes last, so the first six columns keep their indexes whether or not the business side is
// on.
constexpr std::size_t columns(bool business) {
  return business ? 7 : 6;
}

}  // namespace

struct WorkbookRows::State {
  bool business = false;
  xlsx::SheetWriter sheet;
  std::vector<xlsx::Cell> cells;  // one row's, reused with their texts' room
  std::size_t rows = 0;           // under the header
};

WorkbookRows::WorkbookRows(bool business, std::size_t expected) {
  // A row's markup is under a hundred bytes a cell; its texts are seldom long.
  const std::size_t room = (expected + 1) * (64 + columns(business) * 96 + 128);
  // The header index 0 means that the first row added must be the titles. For 1,000 expected rows
  // with six columns the room is 1,001 * 768 = 768,768 bytes.
  state_.reset(new State{business, xlsx::SheetWriter("Transactions", 0, true, {}, room), {}, 0});
  static const std::string titles[] = {"Date",   "Account",  "Payee", "Memo",
                                       "Amount", "Category", "Side"};
  State& s = *state_;
  s.cells.resize(columns(business));
  for (std::size_t j = 0; j < s.cells.size(); ++j) put_text(s.cells[j], titles[j]);
  // Goes straight to the sheet and not through `add`, so the header is not counted in `rows`.
  s.sheet.add(s.cells);
}

// The moves and the destructor are defined here because deleting State needs its full definition,
// which the header lacks. A moved-from object holds no state: it may be assigned to or destroyed,
// but `add` and `finish` would follow a null pointer.
WorkbookRows::WorkbookRows(WorkbookRows&&) noexcept = default;
WorkbookRows& WorkbookRows::operator=(WorkbookRows&&) noexcept = default;
WorkbookRows::~WorkbookRows() = default;

void WorkbookRows::add(const Row& r) {
  State& s = *state_;
  // Past one sheet the file is refused: the rows are only counted.
  if (++s.rows > max_sheet_lines) return;
  auto& cells = s.cells;
  // The date and money cells change kind once, after the header row; the text cells keep their
  // kind and so their room from row to row.
  cells[0] = xlsx::Date{r.day};
  put_text(cells[1], r.account);
  put_text(cells[2], r.payee);
  put_text(cells[3], r.memo);
  cells[4] = xlsx::Money{r.cents};
  put_text(cells[5], r.category);
  if (s.business) put_text(cells[6], r.side);
  s.sheet.add(cells);
}

tl::expected<std::string, std::string> WorkbookRows::finish() && {
  // The count includes the rows `add` left out, so an export that is too long is refused as a
  // whole and never comes out cut short.
  if (auto fits = fits_one_sheet(state_->rows); !fits)
    return tl::unexpected(std::move(fits.error()));
  return std::move(state_->sheet).finish();
}

tl::expected<std::string, std::string> workbook(std::vector<Row>&& rows, bool business) {
  // Checked before the writer is made, so a refused export does not first claim room for all its
  // rows.
  if (auto fits = fits_one_sheet(rows.size()); !fits)
    return tl::unexpected(std::move(fits.error()));
  WorkbookRows sheet(business, rows.size());
  // The rows are only read: their texts are copied into the reused cells, one row at a time.
  for (const Row& r : rows) sheet.add(r);
  return std::move(sheet).finish();
}

std::string file_name(fin_core::day::Day from, fin_core::day::Day to, std::optional<Side> side) {
  std::string name = "marlow-";
  // The word is added whenever a side is given, so the caller must pass none while the business
  // side is off.
  if (side) name += *side == Side::Business ? "business-" : "personal-";
  return name + "transactions-" + fin_core::day::format_day(from) + "-to-" +
         fin_core::day::format_day(to);
}

tl::expected<std::filesystem::path, std::string> write_new(const std::filesystem::path& folder,
                                                           std::string_view name,
                                                           std::string_view extension,
                                                           std::string_view bytes) {
  const auto dir = fin_core::file_io::open_chosen_folder(folder, true, 0700);
  if (!dir) return tl::unexpected(fin_core::file_io::errno_text(dir.error()));
  // Owned copies, since the naming function below joins them with strings; it refers to them, so
  // they must outlive the call.
  const std::string base(name);
  const std::string ext(extension);
  auto written = fin_core::write_new(
      dir->get(),
      [&](std::uint64_t n) {
        // Number 1 gives the plain name, as in "a.csv", and number 2 gives "a (2).csv".
        return n == 1 ? base + "." + ext : base + " (" + std::to_string(n) + ")." + ext;
      },
      bytes);
  if (!written) return tl::unexpected(std::move(written.error()));
  // The answer is built on the folder as the caller gave it, not on the place its links lead to.
  return folder / *written;
}

}  // namespace fin_report::exports
