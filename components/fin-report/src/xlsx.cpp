// xlsx.cpp: the workbook's XML parts, assembled from fixed texts and a few templates, packed by
// the ZIP writer. No white space between elements after each part's declaration line.
#include "fin_report/xlsx.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "fin_core/text.hpp"
#include "fin_report/zip.hpp"

namespace fin_report::xlsx {

namespace {

using namespace std::string_view_literals;

namespace text = fin_core::text;

// Every XML part begins with this line, including the styles part, whose text below leaves it out.
constexpr std::string_view declaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view package_rels_ns =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view rel_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Excel's limit on the length of a sheet name.
constexpr std::size_t name_limit = 31;
constexpr std::size_t text_limit = 32767;  // UTF-16 units

// Entries refer to each other by position: an xf names its font, fill and border by index, and the
// Style values are indexes into cellXfs. Add new entries at the end of a list and raise its count,
// since inserting one in the middle renumbers those after it. The first two fills are reserved by
// Excel and must keep their places.
constexpr std::string_view styles_xml =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"3\">"
    "<numFmt numFmtId=\"164\" formatCode=\"&quot;$&quot;#,##0.00;[Red]\\-&quot;$&quot;#,##0.00\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"yyyy\\-mm\\-dd\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"0.0%\"/>"
    "</numFmts>"
    "<fonts count=\"5\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><color rgb=\"FFFFFFFF\"/><name val=\"Calibri\"/><family "
    "val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"16\"/><color rgb=\"FF1C1C1C\"/><name val=\"Calibri\"/><family "
    "val=\"2\"/></font>"
    "<font><i/><sz val=\"10\"/><color rgb=\"FF6B6B6B\"/><name val=\"Calibri\"/><family "
    "val=\"2\"/></font>"
    "</fonts>"
    "<fills count=\"4\">"
    "<fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF1C1C1C\"/><bgColor "
    "indexed=\"64\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFF7F3EA\"/><bgColor "
    "indexed=\"64\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"3\">"
    "<border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left/><right/><top/><bottom style=\"medium\"><color "
    "rgb=\"FFD4A853\"/></bottom><diagonal/></border>"
    "<border><left/><right/><top style=\"thin\"><color rgb=\"FFD4A853\"/></top>"
    "<bottom style=\"double\"><color rgb=\"FFD4A853\"/></bottom><diagonal/></border>"
    "</borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
    "borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"11\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" "
    "applyFill=\"1\" "
    "applyBorder=\"1\" applyAlignment=\"1\"><alignment vertical=\"center\"/></xf>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"2\" fillId=\"3\" borderId=\"2\" xfId=\"0\" "
    "applyNumberFormat=\"1\" "
    "applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"3\" borderId=\"2\" xfId=\"0\" applyFont=\"1\" "
    "applyFill=\"1\" "
    "applyBorder=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"3\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"4\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"3\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Indexes into cellXfs.
enum Style : int {
  // Index 0 is the plain default and has no name here; open() writes no style attribute for it.
  // MoneyStyle = 2, for example, is the third xf, the one with number format 164.
  Header = 1,
  MoneyStyle = 2,
  DateStyle = 3,
  PercentStyle = 4,
  BoldStyle = 5,
  TotalMoney = 6,
  TotalLabelStyle = 7,
  TitleStyle = 8,
  NoteStyle = 9,
  IntegerStyle = 10,
};

// Bytes that are not copied as they stand: markup, control characters, and the start of every
// multi-byte sequence (checked whole, so invalid UTF-8 becomes U+FFFD).
constexpr std::array<bool, 256> special = [] {
  std::array<bool, 256> t{};
  // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0 allows, so
  // they are copied as they are.
  for (int b = 0; b < 0x20; ++b) t[b] = b != '\t' && b != '\n' && b != '\r';
  for (int b = 0x80; b < 0x100; ++b) t[b] = true;
  t['&'] = t['<'] = t['>'] = t['"'] = true;
  return t;
}();

void append_esc(std::string& out, std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Ordinary bytes are copied as one run up to the next special byte, which makes plain text
    // cheap to write.
    std::size_t run = i;
    while (run < s.size() && !special[static_cast<unsigned char>(s[run])]) ++run;
    out.append(s.data() + i, run - i);
    if (run == s.size()) return;
    i = run;
    switch (s[i]) {
      case '&':
        out += "&amp;"sv;
        ++i;
        continue;
      case '<':
        out += "&lt;"sv;
        ++i;
        continue;
      case '>':
        out += "&gt;"sv;
        ++i;
        continue;
      case '"':
        out += "&quot;"sv;
        ++i;
        continue;
      default:
        break;
    }
    // The markup characters were handled above, so a special byte below 0x80 can only be a control
    // character here.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;  // a control character: dropped
      continue;
    }
    const char32_t c = text::next_char(s, i);
    // U+FFFE and U+FFFF are not allowed in XML 1.0, so they are dropped even though their UTF-8 is
    // well formed.
    if (c != 0xFFFE && c != 0xFFFF) text::append_utf8(out, c);
  }
}

// The longest prefix of whole characters that is at most 32,767 UTF-16 units long.
std::string_view cut(std::string_view s) {
  if (s.size() <= text_limit) return s;  // a character never has more UTF-16 units than bytes
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t next = pos;
    const char32_t c = text::next_char(s, next);
    // Characters above U+FFFF take two UTF-16 units. Counting them together means the cut never
    // falls inside a surrogate pair.
    units += c > 0xFFFF ? 2 : 1;
    // Leaves before pos moves, so the character that would pass the limit is excluded; exactly
    // 32,767 units are kept.
    if (units > text_limit) break;
    pos = next;
  }
  return s.substr(0, pos);
}

void append_number(std::string& out, double v) {
  // Fixed notation can be long: the largest double has 309 digits and the smallest need about 324
  // decimals, and 400 holds either with its sign. The cell writers check for finite values first,
  // because to_chars would otherwise write "inf" or "nan".
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

template <class T>
void append_int(std::string& out, T v) {
  // A 64-bit integer needs at most 20 characters, sign included.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::uint64_t magnitude(std::int64_t v) {
  // Negating as unsigned also works for the lowest int64_t, whose magnitude does not fit the
  // signed type.
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

void append_money(std::string& out, std::int64_t cents) {
  // Integer arithmetic throughout, so no cent is lost to rounding: 123456 becomes "1234.56". The
  // sign is written separately because the whole part of -5 cents is 0; the result is "-0.05".
  const std::uint64_t abs = magnitude(cents);
  if (cents < 0) out.push_back('-');
  append_int(out, abs / 100);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + abs % 100 / 10));
  out.push_back(static_cast<char>('0' + abs % 10));
}

std::size_t digits(std::uint64_t v) {
  // Starts at one so that zero counts as one digit.
  std::size_t n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

bool is_total_row(const std::vector<Cell>& row) {
  // One total label or total formula anywhere is enough to make the whole row a total row. That
  // styles its empty cells and ends the filter range above it.
  return std::any_of(row.begin(), row.end(), [](const Cell& c) {
    return std::holds_alternative<TotalLabel>(c) || std::holds_alternative<TotalFormula>(c);
  });
}

bool has_title(const std::vector<Cell>& row) {
  return std::any_of(row.begin(), row.end(),
                     [](const Cell& c) { return std::holds_alternative<Title>(c); });
}

// Appends cells of one row; `ref` is the reference's column letters, `row` its number text.
class RowWriter {
 public:
  RowWriter(std::string& out, bool header, bool total)
      : out_(out), header_(header), total_(total) {}

  void cell(const std::string& letters, std::string_view row, const Cell& c) {
    // Picks the write overload for the type the cell holds, so a new cell type without an overload
    // fails to compile.
    std::visit([&](const auto& v) { write(letters, row, v); }, c);
  }

 private:
  void open(const std::string& letters, std::string_view row, int style) {
    // Leaves the start tag unfinished. The caller has to close it with "/>", with ">" or with
    // further attributes.
    out_ += "<c r=\""sv;
    out_ += letters;
    out_ += row;
    out_ += '"';
    if (style != 0) {
      out_ += " s=\""sv;
      append_int(out_, style);
      out_ += '"';
    }
  }
  void inline_text(const std::string& letters, std::string_view row, int style,
                   std::string_view s) {
    open(letters, row, style);
    // Text is stored in the cell itself, so the workbook needs no shared-strings part. xml:space
    // keeps leading and trailing blanks.
    out_ += " t=\"inlineStr\"><is><t xml:space=\"preserve\">"sv;
    // Cut before escaping: the limit applies to the characters the cell holds, not to the longer
    // entities such as "&amp;".
    append_esc(out_, cut(s));
    out_ += "</t></is></c>"sv;
  }
  template <class Value>
  void value(const std::string& letters, std::string_view row, int style, Value write_value) {
    open(letters, row, style);
    out_ += "><v>"sv;
    // The number is written by a callback straight into out_, which avoids a temporary string per
    // cell.
    write_value();
    out_ += "</v></c>"sv;
  }
  void formula(const std::string& letters, std::string_view row, int style, const std::string& f,
               std::int64_t cents) {
    open(letters, row, style);
    out_ += "><f>"sv;
    // The formula text carries no leading "=". The amount after it is the stored result, shown by
    // programs that do not calculate formulas.
    append_esc(out_, f);
    out_ += "</f><v>"sv;
    append_money(out_, cents);
    out_ += "</v></c>"sv;
  }

  void write(const std::string& l, std::string_view r, const Text& v) {
    // In the header row the header style wins, here and for Bold. Titles, notes, totals and
    // numbers keep their own style in any row.
    inline_text(l, r, header_ ? Header : 0, v.text);
  }
  void write(const std::string& l, std::string_view r, const Number& v) {
    // A value that is not finite produces no cell at all. Its neighbours stay in place because
    // every cell carries its own reference.
    if (std::isfinite(v.value)) value(l, r, 0, [&] { append_number(out_, v.value); });
  }
  void write(const std::string& l, std::string_view r, const Integer& v) {
    value(l, r, IntegerStyle, [&] { append_int(out_, v.value); });
  }
  void write(const std::string& l, std::string_view r, const Money& v) {
    value(l, r, MoneyStyle, [&] { append_money(out_, v.cents); });
  }
  void write(const std::string& l, std::string_view r, const Date& v) {
    // Day 0 of the serial dates. Excel counts a 29 February 1900 that did not exist; starting from
    // 30 December 1899 makes serials agree with it from 1 March 1900 on. 1 January 2024 becomes
    // 45292.
    static constexpr auto epoch = std::chrono::sys_days{std::chrono::year{1899} / 12 / 30};
    value(l, r, DateStyle, [&] { append_int(out_, (v.day - epoch).count()); });
  }
  void write(const std::string& l, std::string_view r, const Percent& v) {
    if (std::isfinite(v.fraction))
      value(l, r, PercentStyle, [&] { append_number(out_, v.fraction); });
  }
  void write(const std::string& l, std::string_view r, const Bold& v) {
    inline_text(l, r, header_ ? Header : BoldStyle, v.text);
  }
  void write(const std::string& l, std::string_view r, const Title& v) {
    inline_text(l, r, TitleStyle, v.text);
  }
  void write(const std::string& l, std::string_view r, const Note& v) {
    inline_text(l, r, NoteStyle, v.text);
  }
  void write(const std::string& l, std::string_view r, const TotalLabel& v) {
    inline_text(l, r, TotalLabelStyle, v.text);
  }
  void write(const std::string& l, std::string_view r, const TotalFormula& v) {
    formula(l, r, TotalMoney, v.formula, v.cents);
  }
  void write(const std::string& l, std::string_view r, const MoneyFormula& v) {
    formula(l, r, MoneyStyle, v.formula, v.cents);
  }
  void write(const std::string& l, std::string_view r, const Empty&) {
    // An empty cell is written only where it has a fill or border to show, so that the band of a
    // header or total row runs on without holes.
    if (!header_ && !total_) return;
    open(l, r, header_ ? Header : TotalLabelStyle);
    out_ += "/>"sv;
  }

  std::string& out_;
  bool header_;
  bool total_;
};

// A sheet's rows, one at a time: a held sheet's own, or a row sheet's, filled when asked.
struct HeldRows {
  // A reference: the sheet must outlive this object.
  const std::vector<std::vector<Cell>>& rows;
  std::size_t size() const { return rows.size(); }
  const std::vector<Cell>& operator()(std::size_t r) { return rows[r]; }
};
struct FilledRows {
  const RowSheet& sheet;
  std::vector<Cell> cells;
  std::size_t size() const { return sheet.rows; }
  const std::vector<Cell>& operator()(std::size_t r) {
    // The same vector is handed over each time, still holding the previous row, and the returned
    // reference is good only until the next call. workbook_of goes through the rows twice, once to
    // survey and once to write, so fill must give the same cells both times.
    sheet.fill(r, cells);
    return cells;
  }
};

// What the columns and the filter need to know of every row, from one pass over them.
struct Survey {
  // Columns whose width was given stay at 0 here, because add() does not measure them.
  std::vector<std::size_t> widest;  // the widest cell of each column, up to the longest row
  std::size_t header_cells = 0;
  std::optional<std::size_t>
      filter_end;        // the last row before the first total row under the header
  std::size_t room = 0;  // about the bytes the rows take written, seldom fewer
  bool totals = false;   // a total row came under the header

  // Row r, in order. The first `given` columns have their widths already, so their cells are not
  // measured.
  void add(std::size_t r, const std::vector<Cell>& row, std::optional<std::size_t> header,
           std::size_t given);
};

// The text a cell writes, escaped on the way (empty for numbers and days).
std::string_view written_text(const Cell& cell) {
  return std::visit(
      [](const auto& v) -> std::string_view {
        // Chosen by member name, formula before text. A new cell type that keeps its text under
        // another name would count as empty, and the size estimate would come out low.
        if constexpr (requires { v.formula; })
          return v.formula;
        else if constexpr (requires { v.text; })
          return v.text;
        else
          return {};
      },
      cell);
}

void Survey::add(std::size_t r, const std::vector<Cell>& row, std::optional<std::size_t> header,
                 std::size_t given) {
  if (row.size() > widest.size()) widest.resize(row.size(), 0);
  for (std::size_t j = given; j < row.size(); ++j)
    widest[j] = std::max(widest[j], shown_width(row[j]));
  // Without a header there is no filter, so neither its end nor the totals are tracked.
  if (!header) return;
  if (r == *header) {
    header_cells = row.size();
    // Starts at the header itself, so a header with no data rows still gives a valid one-row
    // range.
    filter_end = r;
  } else if (r > *header && !totals) {
    // Once a total row is seen the end stays fixed, even if ordinary rows follow. With the header
    // in row 0, data in rows 1 and 2 and a total in row 3, filter_end stays 2. Rows above the
    // header are ignored.
    totals = is_total_row(row);
    if (!totals) filter_end = r;
  }
}

// About the bytes a row takes written: a cell's markup is under a hundred bytes; a text grows
// by its escapes.
std::size_t room_of(const std::vector<Cell>& row) {
  std::size_t room = 64;
  // Feeds buffer sizes only; a poor estimate costs a reallocation, not a wrong file.
  for (const Cell& c : row) room += 96 + written_text(c).size() * 5 / 4;
  return room;
}

template <class Rows>
Survey survey(Rows& rows, std::optional<std::size_t> header, std::size_t given = 0) {
  Survey s;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<Cell>& row = rows(r);
    // Both uses of the row come before the next rows(r) call, which may overwrite it.
    s.add(r, row, header, given);
    s.room += room_of(row);
  }
  return s;
}

std::vector<double> widths_of(const Survey& s, const std::vector<double>& given_widths) {
  const std::size_t c = s.widest.size();
  // Widths given beyond the longest row are ignored.
  const std::size_t given = std::min(c, given_widths.size());
  std::vector<double> out(c);
  for (std::size_t j = 0; j < c; ++j) {
    // A measured width is held between 6 and 60, then gets 2 for padding: 3 becomes 8, 20 becomes
    // 22 and 100 becomes 62. Given widths are used as they are.
    out[j] = j < given ? given_widths[j]
                       : static_cast<double>(
                             std::min<std::size_t>(std::max<std::size_t>(s.widest[j], 6), 60) + 2);
  }
  return out;
}

std::optional<std::string> filter_of(const Survey& s, std::optional<std::size_t> header,
                                     bool filter) {
  // A header index past the last row leaves header_cells at 0. This check therefore also
  // guarantees that filter_end has a value when it is read below.
  if (!header || !filter || s.header_cells == 0) return std::nullopt;
  // Row indexes count from 0 and sheet rows from 1: a header in row 0 with 3 cells and filter_end
  // 5 gives "A1:C6".
  return "A" + std::to_string(*header + 1) + ":" + column(s.header_cells - 1) +
         std::to_string(*s.filter_end + 1);
}

// One sheet surveyed, ready to be packed: its filter's range and what it needs written.
struct SheetPart {
  Survey survey;
  std::optional<std::string> filter;
};

template <class Rows>
SheetPart surveyed(Rows& rows, std::size_t given_widths, std::optional<std::size_t> header_row,
                   bool filter) {
  SheetPart part{survey(rows, header_row, given_widths), {}};
  // Set in a second step because the range depends on the finished survey.
  part.filter = filter_of(part.survey, header_row, filter);
  return part;
}

// The sheet's part up to its first row.
void sheet_head(const Survey& s, const std::vector<double>& given_widths,
                std::optional<std::size_t> header_row, std::string& out) {
  out += declaration;
  out += "<worksheet xmlns=\""sv;
  out += main_ns;
  out +=
      "\"><sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><sheetViews><sheetView "
      "workbookViewId=\"0\">"sv;
  if (header_row) {
    out += "<pane ySplit=\""sv;
    // Freezes the header together with any rows above it. A header in row 0 gives ySplit 1 and a
    // scrolling area that starts at A2.
    append_int(out, *header_row + 1);
    out += "\" topLeftCell=\"A"sv;
    append_int(out, *header_row + 2);
    out += "\" activePane=\"bottomLeft\" state=\"frozen\"/>"sv;
  }
  out += "</sheetView></sheetViews>"sv;
  const std::size_t c = s.widest.size();
  // The file format does not allow an empty cols element, so it is left out for a sheet without
  // cells.
  if (c > 0) {
    out += "<cols>"sv;
    const auto w = widths_of(s, given_widths);
    for (std::size_t j = 0; j < c; ++j) {
      out += "<col min=\""sv;
      append_int(out, j + 1);
      out += "\" max=\""sv;
      append_int(out, j + 1);
      out += "\" width=\""sv;
      append_number(out, w[j]);
      out += "\" customWidth=\"1\"/>"sv;
    }
    out += "</cols>"sv;
  }
  out += "<sheetData>"sv;
}

// The column letters of a row's cells, made as rows get longer.
struct Letters {
  std::vector<std::string> of;
  // Letters are worked out once per column and kept for later rows. The list can be longer than n
  // after a wider row.
  const std::vector<std::string>& upto(std::size_t n) {
    while (of.size() < n) of.push_back(column(of.size()));
    return of;
  }
};

// Row r of the sheet.
void sheet_row(std::size_t r, const std::vector<Cell>& row, Letters& letters,
               std::optional<std::size_t> header_row, std::string& out) {
  // The row number is converted once and reused in the reference of every cell.
  char number[24];
  const auto end = std::to_chars(number, number + sizeof number, r + 1).ptr;
  const std::string_view row_number(number, static_cast<std::size_t>(end - number));
  // An empty header_row compares unequal to every r, so no separate check is needed.
  const bool header = header_row == r;
  out += "<row r=\""sv;
  out += row_number;
  // A header row that also holds a title gets the header height.
  if (header) {
    out += "\" ht=\"20\" customHeight=\"1\">"sv;
  } else if (has_title(row)) {
    out += "\" ht=\"24\" customHeight=\"1\">"sv;
  } else {
    out += "\">"sv;
  }
  const auto& names = letters.upto(row.size());
  RowWriter cells(out, header, is_total_row(row));
  for (std::size_t j = 0; j < row.size(); ++j) cells.cell(names[j], row_number, row[j]);
  out += "</row>"sv;
}

// The sheet's part after its last row.
void sheet_tail(const std::optional<std::string>& filter, std::string& out) {
  out += "</sheetData>"sv;
  // The schema fixes the order after sheetData: autoFilter, then pageMargins, then pageSetup.
  // Excel reports a file with them out of order as damaged.
  if (filter) {
    out += "<autoFilter ref=\""sv;
    out += *filter;
    out += "\"/>"sv;
  }
  // Together with fitToPage in the sheet's head, this prints one page wide, and a fitToHeight of 0
  // allows as many pages down as needed.
  out +=
      "<pageMargins left=\"0.5\" right=\"0.5\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/><pageSetup orientation=\"landscape\" fitToWidth=\"1\" fitToHeight=\"0\"/>"
      "</worksheet>"sv;
}

// The CRC is taken every few rows, while the bytes just written are in the cache.
constexpr std::size_t checksum_every = std::size_t{16} << 10;

// The sheet's part, appended to `out` (the open entry of `archive`) as it is made.
template <class Rows>
void worksheet(Rows& rows, const SheetPart& part, const std::vector<double>& given_widths,
               std::optional<std::size_t> header_row, zip::Archive& archive, std::string& out) {
  sheet_head(part.survey, given_widths, header_row, out);
  Letters letters;
  // Counts from the end of the head, so the first checksum step comes once 16 KiB of rows have
  // been added.
  std::size_t checked = out.size();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Checked between rows, so a step covers whole rows and may run past 16 KiB by the length of
    // the last one.
    if (out.size() - checked >= checksum_every) {
      archive.checksum_written();
      checked = out.size();
    }
    sheet_row(r, rows(r), letters, header_row, out);
  }
  sheet_tail(part.filter, out);
}

std::string quoted_sheet_name(const std::string& name) {
  std::string out = "'";
  for (char c : name) {
    out.push_back(c);
    // Inside a quoted sheet name an apostrophe is written twice: Bob's becomes 'Bob''s'.
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

}  // namespace

std::string column(std::size_t index) {
  std::string letters;
  while (true) {
    letters.push_back(static_cast<char>('A' + index % 26));
    if (index < 26) break;
    // Column letters have no zero digit, hence the minus one. For 26 the loop writes "A",
    // continues with 26 / 26 - 1 = 0 and writes "A" again, giving "AA"; 25 is "Z" and 702 is
    // "AAA".
    index = index / 26 - 1;
  }
  // The letters were produced from the last to the first.
  std::reverse(letters.begin(), letters.end());
  return letters;
}

std::string sum(std::size_t column_index, std::size_t first_row, std::size_t last_row) {
  // With no rows to add, a plain 0 stands in for a reversed range. Otherwise both rows are
  // included and count from 0: sum(1, 1, 4) gives "SUM(B2:B5)".
  if (last_row < first_row) return "0";
  const std::string letters = column(column_index);
  return "SUM(" + letters + std::to_string(first_row + 1) + ":" + letters +
         std::to_string(last_row + 1) + ")";
}

std::string esc(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_esc(out, s);
  return out;
}

std::string absolute(std::string_view range) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    // Splits at the colon and then before the first digit, so "A1:C6" becomes "$A$1:$C$6". A
    // single cell without a colon works as well.
    const std::size_t colon = range.find(':', start);
    const std::string_view piece = range.substr(
        start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    const std::size_t digit = piece.find_first_of("0123456789");
    const std::string_view letters = piece.substr(0, digit);
    const std::string_view number =
        digit == std::string_view::npos ? std::string_view() : piece.substr(digit);
    out += '$';
    out += letters;
    out += '$';
    out += number;
    if (colon == std::string_view::npos) break;
    out += ':';
    start = colon + 1;
  }
  return out;
}

std::optional<std::string> filter_range(const Sheet& sheet) {
  HeldRows rows{sheet.rows};
  // Uses the same survey and rule as workbook(), so the answer matches the range written to the
  // file.
  return filter_of(survey(rows, sheet.header), sheet.header, sheet.filter);
}

std::size_t shown_width(const Cell& cell) {
  const auto longest_line = [](std::string_view s) {
    // One ASCII line (most texts) has as many characters as bytes.
    if (std::all_of(s.begin(), s.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\n'; }))
      return s.size();
    // General case: measures line by line and in characters, so accented letters count once. The
    // "\r" of a "\r\n" ending is not counted.
    std::size_t best = 0;
    std::size_t start = 0;
    while (true) {
      const std::size_t lf = s.find('\n', start);
      std::string_view line = s.substr(start, lf == std::string_view::npos ? s.npos : lf - start);
      if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
      best = std::max(best, text::char_count(line));
      if (lf == std::string_view::npos) return best;
      start = lf + 1;
    }
  };
  const auto money = [](std::int64_t cents) {
    // Digits of the whole part, one separator per three, and 5 for the sign, "$", point and two
    // decimals. 123456789 cents has 7 digits: 7 + 2 + 5 = 14, the length of "-$1,234,567.89". The
    // 5 is added for positive amounts too.
    const std::size_t d = digits(magnitude(cents) / 100);
    return d + (d - 1) / 3 + 5;
  };
  // The case numbers are positions in the Cell variant. If its order changes, std::get throws in
  // the cases that use it, while the fixed widths silently apply to the wrong type.
  switch (cell.index()) {
    case 0:
      return longest_line(std::get<Text>(cell).text);
    case 1: {
      const double v = std::get<Number>(cell).value;
      // A value that is not finite is not written, so it needs no width.
      return std::isfinite(v) ? number_text(v).size() : 0;
    }
    case 2: {
      const std::size_t l = std::to_string(std::get<Integer>(cell).value).size();
      // Allows one separator per three characters, sign included: 1234567 gives 7 + 2 = 9.
      return l + l / 3;
    }
    case 3:
      return money(std::get<Money>(cell).cents);
    case 4:
      // yyyy-mm-dd has ten characters; one more is allowed for.
      return 11;
    case 5:
      return 7;
    case 6:
      return longest_line(std::get<Bold>(cell).text);
    case 9:
      return longest_line(std::get<TotalLabel>(cell).text);
    case 10:
      return money(std::get<TotalFormula>(cell).cents);
    case 11:
      return money(std::get<MoneyFormula>(cell).cents);
    default:  // Title, Note, Empty never widen a column
      return 0;
  }
}

std::vector<double> widths(const Sheet& sheet) {
  HeldRows rows{sheet.rows};
  // Passing the number of given widths skips measuring those columns, as widths_of does not look
  // at them.
  return widths_of(survey(rows, sheet.header, sheet.widths.size()), sheet.widths);
}

std::string number_text(double value) {
  std::string out;
  append_number(out, value);
  return out;
}

std::string money_value(std::int64_t cents) {
  std::string out;
  append_money(out, cents);
  return out;
}

namespace {

std::vector<std::string> tab_names(const std::vector<std::string_view>& given) {
  // Characters Excel does not accept in a sheet name; they are removed, not replaced.
  static constexpr std::u32string_view forbidden = U"[]:*?/\\";
  std::vector<std::string> names;
  for (const std::string_view name : given) {
    std::u32string base;
    for (char32_t c : text::decode(name)) {
      if (forbidden.find(c) != std::u32string_view::npos) continue;
      // Counts kept characters only, so forbidden ones do not use up the limit.
      if (base.size() == name_limit) break;
      base.push_back(c);
    }
    // Also true for an empty name, so a name with nothing left becomes "Sheet".
    if (std::all_of(base.begin(), base.end(), text::is_white_space)) base = U"Sheet";
    std::string candidate = text::encode(base);
    const auto taken = [&](const std::string& name) {
      // Case is ignored for ASCII letters, since Excel treats "Sales" and "SALES" as the same
      // name.
      return std::any_of(names.begin(), names.end(),
                         [&](const std::string& n) { return text::iequals_ascii(n, name); });
    };
    for (std::size_t n = 2; taken(candidate); ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      // The suffix goes on the original base each time, so suffixes do not pile up: a second
      // "Sales" becomes "Sales (2)", a third "Sales (3)". A 31-character base is cut to 27 to make
      // room for " (2)".
      candidate = text::encode(base.substr(0, name_limit - suffix.size())) + suffix;
    }
    names.push_back(std::move(candidate));
  }
  return names;
}

// The whole file around the sheets' parts, named in order; `write(i, archive, out)` appends part
// i's bytes to `out`, the archive's open entry.
template <class Write>
std::string package(const std::vector<std::string>& names, const std::vector<SheetPart>& parts,
                    Write write) {
  std::string types(declaration);
  types +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  std::string book(declaration);
  book += "<workbook xmlns=\"";
  book += main_ns;
  book += "\" xmlns:r=\"";
  book += rel_type;
  book += "\"><sheets>";
  std::string book_rels(declaration);
  book_rels += "<Relationships xmlns=\"";
  book_rels += package_rels_ns;
  book_rels += "\">";
  std::string defined;

  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Sheet i is number i + 1 in all four places that must agree: the content type, the
    // relationship id, its target and the archive entry opened below.
    const std::string n = std::to_string(i + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml."
             "worksheet+xml\"/>";
    book += "<sheet name=\"" + esc(names[i]) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    book_rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + std::string(rel_type) +
                 "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    if (const auto& range = parts[i].filter) {
      // Excel keeps the range of a sheet's filter under this hidden name as well. localSheetId
      // counts from 0, unlike sheetId. The reference is quoted first and escaped last, as in
      // 'Sales'!$A$1:$C$6.
      defined += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) +
                 "\" hidden=\"1\">" + esc(quoted_sheet_name(names[i]) + "!" + absolute(*range)) +
                 "</definedName>";
    }
  }
  types += "</Types>";
  book += "</sheets>";
  // Like cols, an empty definedNames element is not allowed, so it appears only when some sheet
  // has a filter.
  if (!defined.empty()) book += "<definedNames>" + defined + "</definedNames>";
  // fullCalcOnLoad asks the program that opens the file to work out every formula again, so the
  // stored results are replaced at that point.
  book += "<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/></workbook>";
  // The styles part takes the first id after the sheets, which keeps the ids unique.
  book_rels += "<Relationship Id=\"rId" + std::to_string(parts.size() + 1) + "\" Type=\"" +
               std::string(rel_type) + "/styles\" Target=\"styles.xml\"/></Relationships>";

  std::string package_rels(declaration);
  package_rels += "<Relationships xmlns=\"";
  package_rels += package_rels_ns;
  package_rels += "\"><Relationship Id=\"rId1\" Type=\"";
  package_rels += rel_type;
  package_rels += "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

  // Reserves for the fixed parts and the surveyed rows together, so that the buffer seldom has to
  // grow while large sheets are written.
  std::size_t room = 4096 + types.size() + book.size() + book_rels.size() + styles_xml.size();
  for (const auto& part : parts) room += 4096 + part.survey.room;
  zip::Archive archive(room);
  archive.add("[Content_Types].xml", types);
  archive.add("_rels/.rels", package_rels);
  archive.add("xl/workbook.xml", book);
  archive.add("xl/_rels/workbook.xml.rels", book_rels);
  archive.add("xl/styles.xml", std::string(declaration) + std::string(styles_xml));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Each part is written straight into the archive's open entry. The reference belongs to that
    // entry, so it is closed before the next one is opened.
    write(i, archive, archive.open("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml"));
    archive.close();
  }
  return std::move(archive).finish();
}

}  // namespace

std::vector<std::string> sheet_names(const std::vector<Sheet>& sheets) {
  std::vector<std::string_view> given;
  for (const auto& sheet : sheets) given.push_back(sheet.name);
  return tab_names(given);
}

std::string workbook(const std::vector<Sheet>& given) {
  // A workbook must contain at least one sheet, so an empty list yields a file with one blank
  // sheet.
  std::vector<Sheet> one_empty(1);
  one_empty[0].name = "Sheet";
  const auto& sheets = given.empty() ? one_empty : given;
  std::vector<SheetPart> parts;
  for (const auto& sheet : sheets) {
    HeldRows rows{sheet.rows};
    // Every sheet is surveyed before any is written, because column widths come ahead of the rows
    // and the filter ranges go into the workbook part.
    parts.push_back(surveyed(rows, sheet.widths.size(), sheet.header, sheet.filter));
  }
  return package(sheet_names(sheets), parts,
                 [&](std::size_t i, zip::Archive& archive, std::string& out) {
                   HeldRows rows{sheets[i].rows};
                   worksheet(rows, parts[i], sheets[i].widths, sheets[i].header, archive, out);
                 });
}

std::string workbook_of(const RowSheet& sheet) {
  // The rows are made one at a time into a single vector, so the cells of the whole sheet are
  // never held at once.
  FilledRows rows{sheet, {}};
  std::vector<SheetPart> parts;
  parts.push_back(surveyed(rows, sheet.widths.size(), sheet.header, sheet.filter));
  return package(tab_names({sheet.name}), parts,
                 [&](std::size_t, zip::Archive& archive, std::string& out) {
                   worksheet(rows, parts[0], sheet.widths, sheet.header, archive, out);
                 });
}

struct SheetWriter::State {
  std::string name;
  std::optional<std::size_t> header;
  bool filter = false;
  std::vector<double> widths;
  // Grows with each row added; widths and filter are taken from it in finish().
  Survey survey;
  Letters letters;
  std::string body;  // the rows written, before their place in the archive is known
  std::uint32_t crc = 0;
  std::size_t checked = 0;  // the bytes of `body` in `crc`
  std::size_t rows = 0;
};

SheetWriter::SheetWriter(std::string name, std::optional<std::size_t> header, bool filter,
                         std::vector<double> widths, std::size_t room)
    : state_(std::make_unique<State>()) {
  state_->name = std::move(name);
  state_->header = header;
  state_->filter = filter;
  state_->widths = std::move(widths);
  // The rest of the file goes around the rows once they are done: room for it too, so that the
  // rows are moved once rather than copied.
  state_->body.reserve(room + (std::size_t{1} << 20));
}

// Defined here, not in the header, because destroying the unique_ptr needs the complete State. A
// moved-from writer has no state, so its other methods must not be called.
SheetWriter::SheetWriter(SheetWriter&&) noexcept = default;
SheetWriter& SheetWriter::operator=(SheetWriter&&) noexcept = default;
SheetWriter::~SheetWriter() = default;

void SheetWriter::add(const std::vector<Cell>& row) {
  State& s = *state_;
  // Surveying and writing use the same index, so the counter goes up only after both. Here the
  // given widths are skipped in the survey as well.
  s.survey.add(s.rows, row, s.header, s.widths.size());
  sheet_row(s.rows, row, s.letters, s.header, s.body);
  ++s.rows;
  if (s.body.size() - s.checked >= checksum_every) {
    // Continues the running checksum over just the bytes added since the last step.
    s.crc = zip::crc32(std::string_view(s.body).substr(s.checked), s.crc);
    s.checked = s.body.size();
  }
}

std::size_t SheetWriter::rows() const {
  return state_->rows;
}

std::string SheetWriter::finish() && {
  State& s = *state_;
  // Takes in the rows added since the last step, so that the checksum covers the whole body before
  // it is handed over.
  s.crc = zip::crc32(std::string_view(s.body).substr(s.checked), s.crc);
  // Only now are the widest cells and the last filtered row known. That is why the rows were kept
  // apart and the head is written after them.
  const std::vector<SheetPart> parts{{s.survey, filter_of(s.survey, s.header, s.filter)}};
  return package(tab_names({s.name}), parts,
                 [&](std::size_t, zip::Archive& archive, std::string& out) {
                   sheet_head(s.survey, s.widths, s.header, out);
                   // The body is moved in along with its finished checksum, between head and tail.
                   // This empties the writer's state, which is why finish() can be called only on
                   // an rvalue.
                   archive.append_checked(std::move(s.body), s.crc);
                   sheet_tail(parts[0].filter, out);
                 });
}

}  // namespace fin_report::xlsx
