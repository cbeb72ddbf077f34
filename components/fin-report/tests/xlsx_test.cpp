/*
 * Checks the xlsx writer from its small text helpers up to whole workbooks, mostly by building an
 * archive in memory and comparing the XML of one part with the expected text. Sheets reach the
 * writer in three ways: held in memory, asked for row by row through a RowSheet, or pushed into a
 * SheetWriter, and the results must be the same bytes. Parts are read back with read_zip, which
 * also verifies checksums and offsets, so a damaged archive throws before its XML is compared. The
 * last test compares two small workbooks with files on disk.
 */
#include "fin_report/xlsx.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "fin_core/testing/temp_folder.hpp"
#include "fin_report/zip.hpp"
#include "zip_reader.hpp"

namespace xlsx = fin_report::xlsx;
using fin_report::testing::part;
using fin_report::testing::read_zip;

namespace {

// The result of parse_day is dereferenced unchecked, so text must be a valid date.
fin_core::day::Day day(const char* text) {
  return *fin_core::day::parse_day(text);
}

std::string between(const std::string& s, std::string_view open, std::string_view close) {
  const auto a = s.find(open);
  if (a == std::string::npos) return "<none>";
  const auto b = s.find(close, a + open.size());
  return s.substr(a + open.size(), b - a - open.size());
}

// A workbook of one sheet has its XML in sheet1.xml, whatever the sheet is called.
std::string sheet_xml(const xlsx::Sheet& sheet) {
  return part(xlsx::workbook({sheet}), "xl/worksheets/sheet1.xml");
}

TEST(XlsxText, ColumnsSumsAndRanges) {
  // Indexes start at 0, and the letters count without a zero digit: 26 one-letter names fill 0 to
  // 25, 676 two-letter names fill 26 to 701, so 702 starts the three-letter ones. 16383 is the
  // last column Excel has.
  const std::pair<std::size_t, const char*> columns[] = {{0, "A"},    {25, "Z"},    {26, "AA"},
                                                         {27, "AB"},  {51, "AZ"},   {52, "BA"},
                                                         {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [index, want] : columns) EXPECT_EQ(xlsx::column(index), want) << index;

  // Column and rows count from 0 while cell names count rows from 1, so rows 1 to 8 of column 2
  // become C2:C9. When the last row lies before the first there is nothing to add, and the formula
  // is a plain 0.
  EXPECT_EQ(xlsx::sum(2, 1, 8), "SUM(C2:C9)");
  EXPECT_EQ(xlsx::sum(2, 5, 3), "0");
  EXPECT_EQ(xlsx::sum(27, 4, 4), "SUM(AB5:AB5)");

  const std::pair<const char*, const char*> ranges[] = {
      {"A2:F30", "$A$2:$F$30"}, {"A1:G40", "$A$1:$G$40"}, {"AB7", "$AB$7"}, {"A:B", "$A$:$B$"}};
  for (const auto& [range, want] : ranges) EXPECT_EQ(xlsx::absolute(range), want) << range;
}

// XML 1.0 cannot hold most control characters or U+FFFE and U+FFFF, even escaped, so they are
// dropped, while tab, LF and CR stay. A byte that is not UTF-8 becomes U+FFFD. The length 16 is
// given because the text contains a zero byte, and the literal is split so that the "e" of "esc"
// is not read as part of the hex escape before it.
TEST(XlsxText, Escape) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(a&b<c>d"e'f)", "a&amp;b&lt;c&gt;d&quot;e'f"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {std::string("nul\0bel\x07"
                   "esc\x1b"
                   "us\x1f!",
                   16),
       "nulbelescus!"},
      {"\uFFFE\uFFFFok\uFFFD", "ok\uFFFD"},
      {"bad \xff byte", "bad \uFFFD byte"},
      {"caf\u00e9 \u20ac \U0001F600", "caf\u00e9 \u20ac \U0001F600"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(xlsx::esc(text), want) << text;
}

TEST(XlsxText, NumberAndMoneyValues) {
  // Values are written without an exponent and with enough digits to read back as the same double,
  // which is why 0.1 + 0.2 needs seventeen of them.
  const std::pair<double, const char*> numbers[] = {{3.0, "3"},
                                                    {0.25, "0.25"},
                                                    {0.0000001, "0.0000001"},
                                                    {-2.5, "-2.5"},
                                                    {1e21, "1000000000000000000000"},
                                                    {0.1 + 0.2, "0.30000000000000004"},
                                                    {12.5, "12.5"}};
  for (const auto& [v, want] : numbers) EXPECT_EQ(xlsx::number_text(v), want);

  // The sign needs its own handling: -5 / 100 is 0 in integers, which would lose the minus of
  // "-0.05". The smallest int64 has no positive counterpart, so simply negating it would overflow.
  const std::pair<std::int64_t, const char*> money[] = {
      {-123456, "-1234.56"},
      {5, "0.05"},
      {-5, "-0.05"},
      {0, "0.00"},
      {100, "1.00"},
      {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
      {std::numeric_limits<std::int64_t>::max(), "92233720368547758.07"}};
  for (const auto& [cents, want] : money) EXPECT_EQ(xlsx::money_value(cents), want);
}

TEST(XlsxSheets, NamesAreCleanedCutAndMadeUnique) {
  const std::string a31(31, 'a');
  const std::string e40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "\u00e9";
    return s;
  }();
  std::string e31;
  for (int i = 0; i < 31; ++i) e31 += "\u00e9";
  std::string e27;
  for (int i = 0; i < 27; ++i) e27 += "\u00e9";
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"Budget", "budget", "BUDGET"}, {"Budget", "budget (2)", "BUDGET (3)"}},
      {{"Q1/Q2: [plan]", "a*b?c\\d"}, {"Q1Q2 plan", "abcd"}},
      {{"   ", "", "[]"}, {"Sheet", "Sheet (2)", "Sheet (3)"}},
      {{" padded "}, {" padded "}},
      {{a31, a31}, {a31, std::string(27, 'a') + " (2)"}},
      {{e40, e40}, {e31, e27 + " (2)"}},  // cut by characters
      {{"\u00c9t\u00e9", "\u00e9t\u00e9"}, {"\u00c9t\u00e9", "\u00e9t\u00e9"}},  // only ASCII folds
      {{"Plan", "Plan (2)", "plan"}, {"Plan", "Plan (2)", "plan (3)"}},
  };
  for (const auto& c : cases) {
    std::vector<xlsx::Sheet> sheets;
    for (const auto& name : c.given)
      sheets.push_back(
          xlsx::Sheet{.name = name, .rows = {}, .widths = {}, .header = {}, .filter = false});
    EXPECT_EQ(xlsx::sheet_names(sheets), c.want) << c.given.front();
  }
}

// An automatic width is the length of the longest line plus 2, held between 8 and 62: "abc" gives
// 5 and is raised to 8, a hundred characters give 102 and are cut to 62. Money is measured as
// displayed: 1234567.89 has 7 whole digits, 2 for grouping and 5 more, so 14 + 2 = 16. Dates and
// percents in these cases come out at 13 and 9, and titles and notes add nothing.
TEST(XlsxSheets, ColumnWidths) {
  struct Case {
    const char* what;
    xlsx::Cell cell;
    double want;
  };
  const Case cases[] = {
      {"short text", xlsx::Text{"abc"}, 8},
      {"long text", xlsx::Text{std::string(100, 'x')}, 62},
      {"longest line, CR before LF not counted", xlsx::Text{"ab\r\nabcdefghij\nxyz"}, 12},
      {"characters, not bytes",
       xlsx::Bold{"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}, 11},
      {"total label", xlsx::TotalLabel{"Total spending"}, 16},
      {"integer with grouping", xlsx::Integer{-1234567}, 12},  // L 8 + 8 / 3
      {"money", xlsx::Money{123456789}, 16},                   // D 7 + 2 + 5
      {"small money", xlsx::Money{5}, 8},
      {"money formula", xlsx::MoneyFormula{-100000000, "A1"}, 16},  // D 7: the sign is not counted
      {"number", xlsx::Number{0.0000001}, 11},
      {"non-finite number", xlsx::Number{std::nan("")}, 8},
      {"date", xlsx::Date{day("2026-01-31")}, 13},
      {"percent", xlsx::Percent{0.5}, 9},
      {"title never widens", xlsx::Title{std::string(100, 'x')}, 8},
      {"note never widens", xlsx::Note{std::string(100, 'x')}, 8},
  };
  for (const auto& c : cases) {
    xlsx::Sheet sheet;
    sheet.rows = {{c.cell}};
    EXPECT_EQ(xlsx::widths(sheet), std::vector<double>{c.want}) << c.what;
  }
  xlsx::Sheet given;
  // Three widths are given for four columns, so the fourth is worked out from its cell, "f", and
  // gets the minimum of 8.
  given.widths = {12.5, 200, 1};
  given.rows = {{xlsx::Text{"a"}, xlsx::Text{"b"}},
                {xlsx::Text{"c"}, xlsx::Text{"d"}, xlsx::Text{"e"}, xlsx::Text{"f"}}};
  EXPECT_EQ(xlsx::widths(given),
            (std::vector<double>{12.5, 200, 1, 8}));  // given ones are not clamped
  const auto xml = sheet_xml(given);
  EXPECT_EQ(between(xml, "<cols>", "</cols>"),
            "<col min=\"1\" max=\"1\" width=\"12.5\" customWidth=\"1\"/>"
            "<col min=\"2\" max=\"2\" width=\"200\" customWidth=\"1\"/>"
            "<col min=\"3\" max=\"3\" width=\"1\" customWidth=\"1\"/>"
            "<col min=\"4\" max=\"4\" width=\"8\" customWidth=\"1\"/>");
  // A given width makes no column by itself: with no cells in the rows, the cols element is left
  // out.
  xlsx::Sheet empty_rows;
  empty_rows.widths = {10};
  empty_rows.rows = {{}, {}};
  EXPECT_EQ(sheet_xml(empty_rows).find("<cols>"), std::string::npos);
}

TEST(XlsxSheets, FilterRange) {
  // Builds a header, data rows of one cell, an optional total row and rows after it. The data rows
  // are narrower than the header, so the right edge of the expected range has to come from the
  // header. The total row has no label, so its TotalFormula must be enough to mark it.
  const auto table = [](std::size_t header_cells, std::size_t data_rows, bool total,
                        std::size_t after_total) {
    xlsx::Sheet s;
    s.rows.emplace_back(header_cells, xlsx::Text{"h"});
    for (std::size_t i = 0; i < data_rows; ++i) s.rows.push_back({xlsx::Text{"d"}});
    if (total) s.rows.push_back({xlsx::Empty{}, xlsx::TotalFormula{1, "A1"}});
    for (std::size_t i = 0; i < after_total; ++i) s.rows.push_back({xlsx::Text{"d"}});
    s.header = 0;
    s.filter = true;
    return s;
  };
  struct Case {
    const char* what;
    xlsx::Sheet sheet;
    std::optional<std::string> want;
  };
  std::vector<Case> cases = {
      {"stops before the total row", table(6, 10, true, 3), "A1:F11"},
      {"no total row: to the last row", table(6, 13, false, 0), "A1:F14"},
      {"header alone", table(7, 0, false, 0), "A1:G1"},
      {"total row right under the header", table(2, 0, true, 2), "A1:B1"},
  };
  auto no_header = table(6, 3, false, 0);
  no_header.header.reset();
  cases.push_back({"filter without a header", no_header, std::nullopt});
  auto no_filter = table(6, 3, false, 0);
  no_filter.filter = false;
  cases.push_back({"header without filter", no_filter, std::nullopt});
  auto empty_header = table(0, 3, false, 0);
  cases.push_back({"empty header row", empty_header, std::nullopt});
  auto past_end = table(6, 3, false, 0);
  // The sheet has four rows, 0 to 3, so 4 is the first index past the end.
  past_end.header = 4;
  cases.push_back({"header past the rows", past_end, std::nullopt});
  auto lower = table(3, 4, false, 0);
  // Two title rows push the header to index 2, which is row 3; the four data rows then end at row
  // 7.
  lower.rows.insert(lower.rows.begin(), 2, std::vector<xlsx::Cell>{xlsx::Title{"t"}});
  lower.header = 2;
  cases.push_back({"header further down", lower, "A3:C7"});
  for (const auto& c : cases) EXPECT_EQ(xlsx::filter_range(c.sheet), c.want) << c.what;
}

// The style depends on the cell's kind and on its row. Text, bold and empty cells take style 1 in
// the header row, and an empty cell takes style 7 in the total row but is left out of a plain one.
// Numbers that are not finite are left out as well. Skipped cells still use up their column, so
// row 2 goes from A2 to C2 and from G2 to I2.
TEST(XlsxSheets, EveryCellKindInEveryKindOfRow) {
  xlsx::Sheet s;
  s.name = "Kinds";
  s.header = 0;
  s.rows = {
      {xlsx::Text{"Date"}, xlsx::Bold{"B"}, xlsx::Empty{}, xlsx::Number{1.5}, xlsx::Title{"t"}},
      {xlsx::Text{"x"}, xlsx::Number{std::nan("")}, xlsx::Integer{-7}, xlsx::Money{-5},
       xlsx::Date{day("1900-01-01")}, xlsx::Percent{0.25}, xlsx::Bold{"b"}, xlsx::Empty{},
       xlsx::Note{"n"}, xlsx::Percent{INFINITY}, xlsx::Date{day("2026-01-31")}},
      {xlsx::Title{"Report"}},
      {},
      {xlsx::TotalLabel{"Total"}, xlsx::Empty{}, xlsx::TotalFormula{-5, "SUM(D2:D2)"},
       xlsx::MoneyFormula{1234, "B2&\"<x>\""}},
  };
  const auto xml = sheet_xml(s);
  // With the header at index 0, one row is frozen and the scrolling part starts at A2.
  EXPECT_EQ(between(xml, "<sheetView workbookViewId=\"0\">", "</sheetView>"),
            "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>");
  // The header row is 20 high even though it holds a title, while a title in a row of its own
  // makes that row 24 high. A row without cells is still written. Formula cells carry their
  // computed value beside the formula, and the formula text is escaped like any other.
  EXPECT_EQ(between(xml, "<sheetData>", "</sheetData>"),
            "<row r=\"1\" ht=\"20\" customHeight=\"1\">"
            "<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Date</t></is></c>"
            "<c r=\"B1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">B</t></is></c>"
            "<c r=\"C1\" s=\"1\"/>"
            "<c r=\"D1\"><v>1.5</v></c>"
            "<c r=\"E1\" s=\"8\" t=\"inlineStr\"><is><t xml:space=\"preserve\">t</t></is></c>"
            "</row>"
            "<row r=\"2\">"
            "<c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">x</t></is></c>"
            "<c r=\"C2\" s=\"10\"><v>-7</v></c>"
            "<c r=\"D2\" s=\"2\"><v>-0.05</v></c>"
            "<c r=\"E2\" s=\"3\"><v>2</v></c>"
            "<c r=\"F2\" s=\"4\"><v>0.25</v></c>"
            "<c r=\"G2\" s=\"5\" t=\"inlineStr\"><is><t xml:space=\"preserve\">b</t></is></c>"
            "<c r=\"I2\" s=\"9\" t=\"inlineStr\"><is><t xml:space=\"preserve\">n</t></is></c>"
            "<c r=\"K2\" s=\"3\"><v>46053</v></c>"
            "</row>"
            "<row r=\"3\" ht=\"24\" customHeight=\"1\">"
            "<c r=\"A3\" s=\"8\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Report</t></is></c>"
            "</row>"
            "<row r=\"4\"></row>"
            "<row r=\"5\">"
            "<c r=\"A5\" s=\"7\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Total</t></is></c>"
            "<c r=\"B5\" s=\"7\"/>"
            "<c r=\"C5\" s=\"6\"><f>SUM(D2:D2)</f><v>-0.05</v></c>"
            "<c r=\"D5\" s=\"2\"><f>B2&amp;&quot;&lt;x&gt;&quot;</f><v>12.34</v></c>"
            "</row>");
  EXPECT_EQ(xml.find("<autoFilter"), std::string::npos);  // header without filter
}

// A sheet filled row by row writes the bytes of the same rows held as a sheet: widths, filter,
// styles and all, also when one row's cells are fewer or of other kinds than the last one's.
// A sheet with a title over its header, given and automatic widths, a short row, a total row and
// a row after it, and text that is not UTF-8.
xlsx::Sheet lines_sheet() {
  xlsx::Sheet held;
  // The slash has to be cleaned out of the name, so the ways of writing a sheet are also compared
  // on that.
  held.name = "Lines/2026";
  held.header = 1;
  held.filter = true;
  held.widths = {14};
  held.rows = {
      {xlsx::Title{"Every line"}},
      {xlsx::Text{"Date"}, xlsx::Text{"Payee"}, xlsx::Text{"Amount"}},
      {xlsx::Date{day("2026-01-05")}, xlsx::Text{"A much longer payee & co"}, xlsx::Money{-125}},
      {xlsx::Text{"soon"}, xlsx::Text{"Shop"}},
      {xlsx::Date{day("2026-01-06")}, xlsx::Text{"Caf\xe9"}, xlsx::Money{123456789}},
      {xlsx::TotalLabel{"Total"}, xlsx::Empty{}, xlsx::TotalFormula{123456664, "SUM(C3:C5)"}},
      {xlsx::Note{"after the total"}},
  };
  return held;
}

TEST(XlsxSheets, ARowSheetWritesTheBytesOfTheHeldSheet) {
  const xlsx::Sheet held = lines_sheet();
  xlsx::RowSheet streamed;
  streamed.name = held.name;
  streamed.header = held.header;
  streamed.filter = held.filter;
  streamed.widths = held.widths;
  streamed.rows = held.rows.size();
  int asked = 0;
  // The callback replaces the whole content of cells, so nothing from the row before can remain in
  // a shorter one.
  streamed.fill = [&](std::size_t r, std::vector<xlsx::Cell>& cells) {
    ++asked;
    cells = held.rows[r];
  };
  // The cols element stands before the rows in a worksheet, so the widths have to be known before
  // the first row is written; for the seven rows here that makes 14 calls.
  EXPECT_EQ(xlsx::workbook_of(streamed), xlsx::workbook({held}));
  EXPECT_EQ(asked, 14);  // every row twice

  xlsx::RowSheet none;
  none.fill = [](std::size_t, std::vector<xlsx::Cell>&) {};
  xlsx::Sheet empty;
  EXPECT_EQ(xlsx::workbook_of(none), xlsx::workbook({empty}));
}

TEST(XlsxSheets, ASheetWrittenRowByRowHasTheBytesOfTheHeldSheet) {
  xlsx::Sheet lines = lines_sheet();
  // This row comes last and has four cells under a header of three, so the writer learns of the
  // fourth column after the other rows were added.
  lines.rows.push_back({xlsx::Note{"after the total"}, xlsx::Text{"a row longer than the header"},
                        xlsx::Empty{}, xlsx::Text{"x"}});
  xlsx::Sheet unnamed;
  xlsx::Sheet plain;
  plain.name = "Plain";
  plain.rows = {{xlsx::Number{0.5}, xlsx::Percent{0.25}, xlsx::Integer{12345}}};
  xlsx::Sheet many;  // larger than the pieces its checksum is taken in, and than its room
  many.name = "Many";
  many.header = 0;
  many.filter = true;
  many.rows.push_back({xlsx::Text{"Payee"}, xlsx::Text{"Amount"}});
  // Text lengths run from 0 to 69 and repeat, and each text ends in a two-byte character and three
  // that must be escaped, so byte counts differ from character counts throughout.
  for (int i = 1; i <= 3000; ++i)
    many.rows.push_back(
        {xlsx::Text{std::string(static_cast<std::size_t>(i % 70), 'p') + "\xc3\xa9 <&>"},
         xlsx::Money{i * 1001}});
  // The same sheet is written with little and with ample room: room may change how the buffer
  // grows, but not the bytes. The sheets are held by pointer, so they must stay alive through the
  // loop.
  const std::pair<const xlsx::Sheet*, std::size_t> cases[] = {
      {&lines, 0}, {&lines, 100000}, {&unnamed, 0}, {&plain, 10}, {&many, 1000}, {&many, 1 << 22}};
  for (const auto& [sheet, room] : cases) {
    xlsx::SheetWriter writer(sheet->name, sheet->header, sheet->filter, sheet->widths, room);
    for (const auto& row : sheet->rows) writer.add(row);
    // The count is read before finish, which is called on the moved writer and ends its use.
    EXPECT_EQ(writer.rows(), sheet->rows.size());
    const std::string bytes = std::move(writer).finish();
    EXPECT_EQ(bytes, xlsx::workbook({*sheet})) << sheet->name << ", room " << room;
    EXPECT_NO_THROW(read_zip(bytes)) << sheet->name;  // every CRC and offset checked
  }
}

// The limit is 32,767 UTF-16 units, and an emoji takes two. 16,383 of them make 32,766 units and
// one more would make 32,768, so the cut comes one unit short of the limit. In the last case the
// emoji after 32,766 letters is dropped whole, because half a surrogate pair is not a character.
TEST(XlsxSheets, LongTextsAreCutByUtf16Units) {
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  };
  std::string emoji;
  for (int i = 0; i < 20000; ++i) emoji += "\U0001F600";
  std::string emoji_cut;
  for (int i = 0; i < 16383; ++i) emoji_cut += "\U0001F600";
  const Case cases[] = {
      {"40,000 ASCII characters", std::string(40000, 'a'), std::string(32767, 'a')},
      {"exactly the limit", std::string(32767, 'b'), std::string(32767, 'b')},
      {"two units each", emoji, emoji_cut},
      {"a pair that would cross the limit", std::string(32766, 'c') + "\U0001F600",
       std::string(32766, 'c')},
  };
  for (const auto& c : cases) {
    xlsx::Sheet s;
    s.rows = {{xlsx::Note{c.text}}};
    EXPECT_EQ(between(sheet_xml(s), "preserve\">", "</t>"), c.want) << c.what;
  }
}

TEST(XlsxWorkbook, PartsNamesAndDefinedNames) {
  // A workbook needs at least one sheet, so an empty list still produces one, named "Sheet". It
  // takes rId1, and the styles take the next id, rId2.
  const auto empty = xlsx::workbook({});
  std::vector<std::string> names;
  for (const auto& e : read_zip(empty)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                             "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                             "xl/styles.xml", "xl/worksheets/sheet1.xml"}));
  EXPECT_EQ(between(part(empty, "xl/workbook.xml"), "<sheets>", "</sheets>"),
            "<sheet name=\"Sheet\" sheetId=\"1\" r:id=\"rId1\"/>");
  EXPECT_NE(part(empty, "xl/_rels/workbook.xml.rels")
                .find("Id=\"rId2\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                      "styles\""),
            std::string::npos);

  xlsx::Sheet mine;
  // The ampersand must be escaped for XML, and the apostrophe must be doubled inside the quoted
  // sheet name of a reference, but not in the name attribute of the sheet element.
  mine.name = "Mine & yours' sheet";
  mine.header = 0;
  mine.filter = true;
  mine.rows = {{xlsx::Text{"a"}, xlsx::Text{"b"}}, {xlsx::Text{"1"}}};
  xlsx::Sheet plain;
  plain.name = "Plain";
  xlsx::Sheet second = mine;
  second.name = "Q2";
  const auto book = part(xlsx::workbook({mine, plain, second}), "xl/workbook.xml");
  EXPECT_EQ(between(book, "<sheets>", "</sheets>"),
            "<sheet name=\"Mine &amp; yours' sheet\" sheetId=\"1\" r:id=\"rId1\"/>"
            "<sheet name=\"Plain\" sheetId=\"2\" r:id=\"rId2\"/>"
            "<sheet name=\"Q2\" sheetId=\"3\" r:id=\"rId3\"/>");
  // localSheetId counts from 0 while sheetId counts from 1. The middle sheet has no filter and
  // gets no entry, yet it still counts, so the ids are 0 and 2.
  EXPECT_EQ(between(book, "<definedNames>", "</definedNames>"),
            "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">"
            "'Mine &amp; yours'' sheet'!$A$1:$B$2</definedName>"
            "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"2\" hidden=\"1\">"
            "'Q2'!$A$1:$B$2</definedName>");
  EXPECT_NE(book.find("</definedNames><calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/></workbook>"),
            std::string::npos);
  const auto sheet3 = part(xlsx::workbook({mine, plain, second}), "xl/worksheets/sheet3.xml");
  // The order of elements in a worksheet is fixed: autoFilter belongs after sheetData and before
  // pageMargins.
  EXPECT_NE(sheet3.find("</sheetData><autoFilter ref=\"A1:B2\"/><pageMargins"), std::string::npos);

  // Without a filtered sheet the definedNames element is left out altogether, not written empty.
  EXPECT_EQ(part(xlsx::workbook({plain}), "xl/workbook.xml").find("definedNames"),
            std::string::npos);
}

// The CRC of an entry written in place may be taken piece by piece as it grows: every byte must
// count once, whatever the pieces.
TEST(ZipArchive, ChecksumTakenWhileWriting) {
  std::string data;
  // This makes 73,890 bytes, so the cuts below, up to 40,960, fall inside the data.
  for (int i = 0; i < 5000; ++i) data += "<row r=\"" + std::to_string(i) + "\"/>";
  const std::string whole = fin_report::zip::stored({{"a.xml", {data}}, {"b.xml", {"tail"}}});
  struct Case {
    const char* what;
    // Cuts must not decrease: the append below takes cut - written bytes, and that unsigned
    // difference would wrap round.
    std::vector<std::size_t> cuts;  // data lengths at which the CRC is taken
  };
  const Case cases[] = {
      {"never before close", {}},
      {"at the start, twice", {0, 0}},
      {"in the middle, twice at the same place", {7, 7, 30000}},
      {"every 4 KiB", {4096, 8192, 12288, 16384, 20480, 24576, 28672, 32768, 36864, 40960}},
      {"at the very end", {data.size()}},
  };
  for (const auto& c : cases) {
    fin_report::zip::Archive archive;
    // This is a reference to the archive's own buffer, so the data is appended straight to it. The
    // entry has to be closed before the next one is added.
    std::string& out = archive.open("a.xml");
    std::size_t written = 0;
    for (const std::size_t cut : c.cuts) {
      out.append(data, written, cut - written);
      written = cut;
      archive.checksum_written();
    }
    // Appends what is left after the last cut, which is nothing when the cut was at the very end.
    out.append(data, written);
    archive.close();
    // A second entry shows that the first was closed with the right size, since its offset depends
    // on that.
    archive.add("b.xml", "tail");
    const std::string bytes = std::move(archive).finish();
    EXPECT_EQ(bytes, whole) << c.what;
    EXPECT_NO_THROW(fin_report::testing::read_zip(bytes)) << c.what;
  }
}

TEST(XlsxWorkbook, ALargeSheetKeepsItsChecksum) {
  xlsx::Sheet many;
  many.header = 0;
  many.rows.push_back({xlsx::Text{"Payee"}, xlsx::Text{"Amount"}});
  for (int i = 1; i <= 3000; ++i)
    many.rows.push_back(
        {xlsx::Text{std::string(static_cast<std::size_t>(i % 40), 'p') + "\xc3\xa9"},
         xlsx::Money{i}});
  const auto bytes = xlsx::workbook({many});
  std::string sheet;
  // The assignment stands inside the macro so that the part stays available to the checks after
  // it.
  ASSERT_NO_THROW(sheet = part(bytes, "xl/worksheets/sheet1.xml"));  // every CRC checked
  EXPECT_GT(sheet.size(), std::size_t{300000});
  // The header is row 1, so the last of the 3,000 entries is row 3001; finding it shows that the
  // end of the sheet was written.
  EXPECT_NE(sheet.find("<row r=\"3001\"><c r=\"A3001\" t=\"inlineStr\">"), std::string::npos);
}

// Small workbooks pinned byte for byte: headers, CRCs, offsets and every part.
TEST(XlsxWorkbook, GoldenBytes) {
  xlsx::Sheet kinds;
  kinds.name = "Transactions";
  kinds.header = 0;
  kinds.filter = true;
  kinds.widths = {12};
  kinds.rows = {
      {xlsx::Text{"Date"}, xlsx::Text{"Payee"}, xlsx::Text{"Amount"}},
      {xlsx::Date{day("2026-01-02")}, xlsx::Text{"Caf\u00e9 \"Nord\""}, xlsx::Money{-450}},
      {xlsx::Date{day("2026-01-03")}, xlsx::Text{"Pay & co"}, xlsx::Money{250000}},
      {xlsx::TotalLabel{"Total"}, xlsx::Empty{}, xlsx::TotalFormula{249550, xlsx::sum(2, 1, 2)}},
  };
  const std::pair<const char*, std::string> cases[] = {
      {"empty.xlsx", xlsx::workbook({})},
      {"transactions.xlsx", xlsx::workbook({kinds})},
  };
  for (const auto& [name, bytes] : cases) {
    const std::filesystem::path golden = std::filesystem::path(FIN_REPORT_GOLDEN_DIR) / name;
    // When the variable is set, even to an empty value, the files are rewritten first and the
    // comparison below reads back what was just written. Such a run says nothing about changed
    // bytes; the difference in the files has to be looked at.
    if (std::getenv("MARLOW_UPDATE_GOLDEN") != nullptr)
      fin_core::testing::write_file(golden, bytes);
    EXPECT_EQ(bytes, fin_core::testing::read_file(golden)) << name;
  }
}

}  // namespace
