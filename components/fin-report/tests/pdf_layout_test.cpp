/*
 * Checks how a report turns into drawing operations, from the bytes and widths of single
 * characters up to finished pages. Measuring carries the rest: wrapping and cutting use the
 * widths, and the page writer uses both to place lines and table cells. The writer keeps a height
 * y that falls from 738 at the top of a page, and it opens a new page when the next piece would
 * pass the limit at 72. Most tests set that height by hand, draw, and read the texts and positions
 * back from the operations. The last ones lay out whole documents, with title and footers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fin_report/pdf_report.hpp"
#include "pdf_pages.hpp"

namespace pdf = fin_report::pdf_report;
using fin_report::testing::drawn;
using fin_report::testing::texts;

namespace {

TEST(PdfText, WinAnsiBytes) {
  // Characters from U+00A0 to U+00FF keep their value, and tabs and line ends become spaces.
  // Typographic signs move to bytes from 0x80 to 0x9F, so the control characters with those same
  // numbers must become question marks: U+0080 passed through would show as the euro sign. The
  // minus sign turns into a plain hyphen.
  const std::pair<char32_t, int> cases[] = {
      {U' ', 0x20},      {U'~', 0x7E},      {U'\u00A0', 0xA0}, {U'\u00E9', 0xE9},
      {U'\u00FF', 0xFF}, {U'\t', 0x20},     {U'\n', 0x20},     {U'\r', 0x20},
      {U'\u2013', 0x96}, {U'\u2014', 0x97}, {U'\u2018', 0x91}, {U'\u2019', 0x92},
      {U'\u201A', 0x82}, {U'\u201C', 0x93}, {U'\u201D', 0x94}, {U'\u201E', 0x84},
      {U'\u2022', 0x95}, {U'\u2026', 0x85}, {U'\u20AC', 0x80}, {U'\u2212', '-'},
      {U'\x01', '?'},    {U'\x7F', '?'},    {U'\u0080', '?'},  {U'\u009F', '?'},
      {U'\u0100', '?'},  {U'\u2192', '?'},  {U'\u0416', '?'},  {U'\U0001F600', '?'},
  };
  for (const auto& [c, want] : cases)
    EXPECT_EQ(pdf::win_ansi(c), want) << std::hex << static_cast<unsigned>(c);
}

TEST(PdfText, HelveticaWidths) {
  // Widths are in thousandths of the font size, looked up by WinAnsi byte and not by Unicode
  // character.
  const std::pair<int, int> cases[] = {
      {' ', 278}, {'0', 556},   {'9', 556},   {'A', 667},  {'W', 944},  {'a', 556},  {'i', 222},
      {'m', 833}, {'@', 1015},  {'\'', 191},  {'`', 333},  {'|', 260},  {'{', 334},  {'}', 334},
      {'~', 584}, {0x85, 1000}, {0x97, 1000}, {0x80, 556}, {0x93, 556}, {0xE9, 556}, {0x7F, 556},
  };
  for (const auto& [byte, want] : cases)
    EXPECT_EQ(pdf::glyph_width(static_cast<std::uint8_t>(byte)), want) << byte;
  // The widths add up to 2278, and 2278 * 10 / 1000 is 22.78. Bold has no table of its own here;
  // it is the regular width times 1.05.
  EXPECT_FLOAT_EQ(pdf::text_width("Hello", false, 10), 22.78f);  // 722 556 222 222 556
  EXPECT_FLOAT_EQ(pdf::text_width("Hello", true, 10), 22.78f * 1.05f);
  // Each character is turned into its one byte before it is measured, the arrow into a question
  // mark. Counting the UTF-8 bytes instead would measure six glyphs.
  EXPECT_FLOAT_EQ(pdf::text_width("\u20ac\u2192", false, 10), 11.12f);  // both 556
  EXPECT_FLOAT_EQ(pdf::text_width("", false, 10), 0);
}

TEST(PdfText, Wrap) {
  // Measured with the function that wrap is expected to agree with, so the cases can sit exactly
  // on the limit. The value is 36.14: six letters of 556 and a space of 278.
  const float two_words = pdf::text_width("aaa bbb", false, 10);
  struct Case {
    const char* what;
    std::string text;
    bool bold;
    float max;
    std::vector<std::string> want;
  };
  // A line may be exactly as wide as the maximum. Line feeds always break, and an empty piece
  // still gives an empty line, so the result is never without a line. Other white space shrinks to
  // one space. In bold, 36.14 becomes about 37.95 and no longer fits. A word too wide for the line
  // is kept whole on a line of its own.
  const Case cases[] = {
      {"empty text", "", false, 504, {""}},
      {"two line feeds in a row", "a\n\nb", false, 504, {"a", "", "b"}},
      {"ending in a line feed", "a\n", false, 504, {"a", ""}},
      {"blank piece", "   ", false, 504, {""}},
      {"runs of white space", "  lead \t\u00a0 trail  ", false, 504, {"lead trail"}},
      {"tab, no-break space, CR", "a\tb\u00a0c\r\nd", false, 504, {"a b c", "d"}},
      {"exactly the maximum", "aaa bbb ddd", false, two_words, {"aaa bbb", "ddd"}},
      {"just under it", "aaa bbb ddd", false, two_words - 0.01f, {"aaa", "bbb", "ddd"}},
      {"bold is wider", "aaa bbb", true, two_words, {"aaa", "bbb"}},
      {"a word wider than the line",
       "x supercalifragilistic y",
       false,
       20,
       {"x", "supercalifragilistic", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf::wrap(c.text, c.bold, 10, c.max), c.want) << c.what;
}

TEST(PdfText, Fit) {
  struct Case {
    const char* what;
    std::string text;
    bool bold;
    float max;
    std::string want;
  };
  // At size 10 Hello takes 22.78 and the ellipsis 10, together 32.78, which fits in 33; the space
  // would make it 35.56. Bold raises 32.78 to about 34.42, so one more letter has to go. The
  // ellipsis is returned even when it is wider than the room, so a caller cannot count on the
  // result fitting.
  const Case cases[] = {
      {"fits", "Hello world", false, 100, "Hello world"},
      {"cut to fit with the ellipsis", "Hello world", false, 33, "Hello\u2026"},
      {"a trailing space stays when it fits", "Hello world", false,
       pdf::text_width("Hello \u2026", false, 10), "Hello \u2026"},
      {"whole characters only", "Caf\u00e9 au lait", false,
       pdf::text_width("Caf\u00e9\u2026", false, 10), "Caf\u00e9\u2026"},
      {"bold measures wider", "Hello world", true, 33, "Hell\u2026"},
      {"nothing fits but the ellipsis", "Hello", false, 5, "\u2026"},
      {"no room at all", "Hello", false, 0, "\u2026"},
      {"empty text always fits", "", false, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf::fit(c.text, c.bold, 10, c.max), c.want) << c.what;
}

TEST(PdfWriter, OperationsOfTextAndRules) {
  pdf::Writer w;
  w.y = 700;
  // With both flags set the text is drawn in F2 and the lighter grey; with both off, in F1 and
  // near black.
  w.text("(a)\\", true, true, 60, 9.5f);
  w.text("", false, false, 54, 8);
  w.rule(650);
  using K = pdf::Operand::Kind;
  const auto n = [](float v) { return pdf::Operand{K::Number, v, {}}; };
  // Each text sets its own fill colour, because a colour stays in force in a PDF page until the
  // next one is set. The string operand holds the raw characters, with the brackets and the
  // backslash not escaped. An empty text still draws its full set of operations.
  const pdf::Page want = {
      {"rg", {n(0.4f), n(0.4f), n(0.4f)}},
      {"BT", {}},
      {"Tf", {pdf::Operand{K::Name, 0, "F2"}, n(9.5f)}},
      {"Td", {n(60), n(700)}},
      {"Tj", {pdf::Operand{K::String, 0, "(a)\\"}}},
      {"ET", {}},
      {"rg", {n(0.13f), n(0.13f), n(0.13f)}},
      {"BT", {}},
      {"Tf", {pdf::Operand{K::Name, 0, "F1"}, n(8)}},
      {"Td", {n(54), n(700)}},
      {"Tj", {pdf::Operand{K::String, 0, ""}}},
      {"ET", {}},
      {"RG", {n(0.85f), n(0.85f), n(0.85f)}},
      {"w", {n(0.5f)}},
      {"m", {n(54), n(650)}},
      {"l", {n(558), n(650)}},
      {"S", {}},
  };
  ASSERT_EQ(w.pages.size(), 1u);
  EXPECT_EQ(w.pages[0], want);
  // Neither call moves the height; that is left to whatever places the lines.
  EXPECT_EQ(w.y, 700);
}

TEST(PdfWriter, BlocksBreakPagesAtTheirThresholds) {
  struct Case {
    const char* what;
    float y;
    pdf::Block block;
    std::size_t pages;
    float text_y;  // the first line's baseline
  };
  // A heading asks for 40 points above the limit at 72, more than its own line, so it stays at 112
  // and moves on below that. A paragraph line asks for its height of 1.4 * 10.5 = 14.7, so it
  // needs at least 86.7. Baselines lie 1.15 times the font size below the top of the line. On a
  // new page the heading still keeps its gap of 6.
  const Case cases[] = {
      {"heading at 112 stays", 112, pdf::Heading{"H"}, 1, 112 - 6 - 1.15f * 13},
      {"heading at 111.9 moves on", 111.9f, pdf::Heading{"H"}, 2, 738 - 6 - 1.15f * 13},
      {"paragraph line just fits", 72 + 1.4f * 10.5f, pdf::Paragraph{"p"}, 1,
       72 + 1.4f * 10.5f - 1.15f * 10.5f},
      {"paragraph line does not", 72 + 1.4f * 10.5f - 0.01f, pdf::Paragraph{"p"}, 2,
       738 - 1.15f * 10.5f},
      {"big text", 500, pdf::Big{"$1.00"}, 1, 500 - 1.15f * 18},
      {"note", 500, pdf::Note{"n"}, 1, 500 - 1.15f * 8.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pdf::Writer w;
    w.y = c.y;
    ASSERT_TRUE(w.block(c.block));
    ASSERT_EQ(w.pages.size(), c.pages);
    const auto d = drawn(w.pages.back());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].y, c.text_y);
    EXPECT_EQ(d[0].x, 54);
  }
}

TEST(PdfWriter, LinesAndTheirStyles) {
  pdf::Writer w;
  w.y = 500;
  // The empty line in the middle is drawn as an empty text, so it counts as a line and takes its
  // full height.
  ASSERT_TRUE(w.block(pdf::Paragraph{"one\n\ntwo"}));
  const auto d = drawn(w.pages[0]);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].text, "");
  // A line is 1.4 sizes high with its baseline at 1.15, which leaves 0.25 below it. The second
  // baseline is therefore 2.55 sizes down: 500 - 26.775 = 473.225.
  EXPECT_FLOAT_EQ(d[1].y, 500 - 2 * 1.15f * 10.5f - 0.25f * 10.5f);
  // Three lines of 14.7 and a gap of 6 after the paragraph leave the height at 449.9.
  EXPECT_FLOAT_EQ(w.y, 500 - 3 * 1.4f * 10.5f - 6);
  const std::pair<pdf::Block, std::string> fonts[] = {{pdf::Heading{"h"}, "F2 13"},
                                                      {pdf::Paragraph{"p"}, "F1 10.5"},
                                                      {pdf::Big{"b"}, "F2 18"},
                                                      {pdf::Note{"n"}, "F1 8.5"}};
  for (const auto& [block, want] : fonts) {
    pdf::Writer one;
    ASSERT_TRUE(one.block(block));
    const auto got = drawn(one.pages[0]).at(0);
    std::ostringstream text;
    text << got.font << " " << got.size;
    EXPECT_EQ(text.str(), want);
  }
}

// The table's cells, row by row: (text, x, y) of every cell of a page.
std::vector<std::vector<fin_report::testing::Drawn>> rows_of(const pdf::Page& page) {
  // A new row starts whenever y changes. The exact comparison of floats works as long as the cells
  // of a row are drawn one after another at the same height, so the page should hold only the
  // table.
  std::vector<std::vector<fin_report::testing::Drawn>> out;
  for (const auto& d : drawn(page)) {
    if (out.empty() || out.back().front().y != d.y) out.emplace_back();
    out.back().push_back(d);
  }
  return out;
}

TEST(PdfWriter, TableColumnsSpanTheTextWidth) {
  const pdf::Table t{{"Category", "Spent", "Budget"},
                     {{"Groceries", "$412.50", "$500.00"}, {"Rent"}, {"Fun", "$1", "$2", "extra"}}};
  pdf::Writer w;
  ASSERT_TRUE(w.table(t));
  const auto rows = rows_of(w.pages[0]);
  ASSERT_EQ(rows.size(), 4u);  // header and three rows
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u);  // four columns: the longest row decides
    EXPECT_EQ(row[0].x, 54);    // the first column is left-aligned
    // The header is drawn in bold, so its cells must be measured in bold to find their right edge.
    const bool header = row[0].font == "F2";
    // The last column is right-aligned on the right edge.
    EXPECT_NEAR(row[3].x + pdf::text_width(row[3].text, header, 9.5f), 558, 0.001);
  }
  EXPECT_EQ(rows[0][3].text, "");  // no title for the extra column
  EXPECT_EQ(rows[2][1].text, "");  // missing cells are empty
  // At size 9.5 the header's baseline is 12.35 down, and 4.275 more follow below it. Each row then
  // takes 12.825 to its baseline and 3.325 after it, 16.15 in all. With the gap of 10 after the
  // table the height ends at 662.925.
  EXPECT_FLOAT_EQ(rows[0][0].y, 738 - 12.35f);
  EXPECT_FLOAT_EQ(rows[1][0].y, 738 - 12.35f - 4.275f - 12.825f);
  EXPECT_FLOAT_EQ(w.y, 738 - 12.35f - 4.275f - 3 * (12.825f + 3.325f) - 10);
}

TEST(PdfWriter, TableBreaksWithItsHeaderRepeated) {
  pdf::Table t{{"Day", "Amount"}, {}};
  for (int i = 0; i < 60; ++i) t.rows.push_back({"row " + std::to_string(i), "$1.00"});
  pdf::Writer w;
  w.y = 109.9f;  // the header does not fit: the table starts on a new page
  ASSERT_TRUE(w.table(t));
  ASSERT_EQ(w.pages.size(), 3u);
  // The writer starts with one page, and moving on leaves it behind empty.
  EXPECT_TRUE(w.pages[0].empty());
  const auto first = rows_of(w.pages[1]);
  const auto second = rows_of(w.pages[2]);
  EXPECT_EQ(first[0][0].text, "Day");
  EXPECT_FLOAT_EQ(first[0][0].y, 725.65f);
  EXPECT_EQ(second[0][0].text, "Day");
  EXPECT_EQ(second[0][0].font, "F2");
  EXPECT_FLOAT_EQ(second[0][0].y, 725.65f);
  EXPECT_FLOAT_EQ(second[1][0].y, 725.65f - 4.275f - 12.825f);
  // Every row once, in order, across the pages; each page's last row above the bottom limit.
  std::vector<std::string> seen;
  // Starts at 1 to skip the header that each page repeats.
  for (const auto* page : {&first, &second}) {
    for (std::size_t r = 1; r < page->size(); ++r) seen.push_back((*page)[r][0].text);
  }
  ASSERT_EQ(seen.size(), 60u);
  EXPECT_EQ(seen.front(), "row 0");
  EXPECT_EQ(seen.back(), "row 59");
  // The break came when the next row would pass the bottom limit.
  const float after_last = first.back()[0].y - 3.325f;
  // The height after the last row is its baseline less 3.325, and a row needs 15.2 above the limit
  // at 72. Rows start at 721.375, so 39 of them leave 91.525, enough for one more; 40 leave
  // 75.375, and the 41st goes to the next page. The second check adds the last row back, to show
  // that the break did not come too early.
  EXPECT_LT(after_last - 15.2f, 72);
  EXPECT_GE(after_last + 12.825f + 3.325f - 15.2f, 72);
  // A rule under each header.
  const auto rules = std::count_if(w.pages[2].begin(), w.pages[2].end(),
                                   [](const pdf::Op& op) { return op.op == "S"; });
  EXPECT_EQ(rules, 1);
}

TEST(PdfWriter, TableEdgeCases) {
  {
    pdf::Writer w;  // no titles but rows: an empty header line and its rule
    ASSERT_TRUE(w.table({{}, {{"a", "b"}}}));
    // The number of columns comes from the longest row, so the two missing titles are drawn as
    // empty header cells.
    const auto rows = rows_of(w.pages[0]);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].text, "");
    EXPECT_EQ(rows[0][1].text, "");
  }
  {
    pdf::Writer w;  // no titles and only empty rows: nothing at all
    ASSERT_TRUE(w.table({{}, {{}, {}}}));
    EXPECT_TRUE(w.pages[0].empty());
    EXPECT_EQ(w.y, 738);
  }
  {
    pdf::Writer w;  // cells wider than their columns end in an ellipsis
    pdf::Table t{{"A", "B"}, {{std::string(300, 'x'), std::string(300, 'y')}}};
    ASSERT_TRUE(w.table(t));
    const auto row = rows_of(w.pages[0]).at(1);
    EXPECT_EQ(row[0].text.back(), '\x85');
    EXPECT_EQ(row[1].text.back(), '\x85');
    // Of the 504 points of text width, 10 are the gap between the two columns, and the rest is
    // shared equally because both cells are equally wide or nearly so.
    EXPECT_LE(pdf::text_width(row[0].text, false, 9.5f), 247);  // (504 - 10) / 2
  }
  {
    pdf::Writer w;  // 51 columns, one of them wide: the narrow ones show the ellipsis alone
    pdf::Table t;
    // The 50 gaps of 10 take 500 of the 504 points, which leaves 4 for all 51 columns. The
    // ellipsis alone is wider than a narrow column and is drawn all the same.
    t.columns.assign(51, "");
    t.rows.push_back(std::vector<std::string>(51, "wide text"));
    t.rows[0][0] = std::string(400, 'w');
    ASSERT_TRUE(w.table(t));
    const auto row = rows_of(w.pages[0]).at(1);
    ASSERT_EQ(row.size(), 51u);
    EXPECT_EQ(row[50].text, "\x85");
    for (const auto& op : w.pages[0])
      for (const auto& operand : op.operands) EXPECT_TRUE(std::isfinite(operand.number));
  }
}

TEST(PdfWriter, TableLimits) {
  struct Case {
    const char* what;
    std::size_t columns;
    std::size_t cells;  // per row
    std::size_t rows;
    std::string want;  // "" for drawn
  };
  // Both limits are inclusive. A 52nd column would bring the gaps to 510, more than the 504
  // available, and long rows count towards it as well as titles. With empty texts there is no
  // width to share out by, so a division by their total would give NaN; the loop at the end would
  // catch it.
  const Case cases[] = {
      {"5,000 rows", 1, 1, 5000, ""},
      {"5,001 rows", 1, 1, 5001, "That table is too long to save as a PDF."},
      {"51 empty columns", 51, 0, 3, ""},
      {"52 columns", 52, 0, 3, "That table has too many columns to save as a PDF."},
      {"52 cells in a row", 2, 52, 1, "That table has too many columns to save as a PDF."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pdf::Table t;
    t.columns.assign(c.columns, "");
    t.rows.assign(c.rows, std::vector<std::string>(c.cells, ""));
    pdf::Writer w;
    const auto r = w.table(t);
    EXPECT_EQ(r ? std::string() : r.error(), c.want);
    for (const auto& page : w.pages)
      for (const auto& op : page)
        for (const auto& operand : op.operands) ASSERT_TRUE(std::isfinite(operand.number));
  }
}

TEST(PdfLayout, TitleSubtitleAndFooters) {
  struct Case {
    const char* what;
    pdf::PdfDoc doc;
    std::vector<std::vector<std::string>> texts;  // per page
  };
  // The last two texts of a page are the footer: the title again and the page label. Title and
  // subtitle are trimmed first. A blank title is still drawn as an empty line, but a blank
  // subtitle is dropped. The long title is one word, so wrapping leaves it whole at the top while
  // the footer cuts it.
  const Case cases[] = {
      {"no blocks", {"  Cash flow ", "", {}}, {{"Cash flow", "Cash flow", "Page 1 of 1"}}},
      {"title of spaces", {"   ", "", {}}, {{"", "", "Page 1 of 1"}}},
      {"subtitle",
       {"T", " January \u2013 all sides ", {}},
       {{"T", "January \x96 all sides", "T", "Page 1 of 1"}}},
      {"subtitle of spaces", {"T", "   ", {}}, {{"T", "T", "Page 1 of 1"}}},
      {"long title cut in the footer",
       {std::string(80, 'W'), "", {}},
       {{std::string(80, 'W'), std::string(38, 'W') + "\x85", "Page 1 of 1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pages = pdf::layout(c.doc);
    ASSERT_TRUE(pages) << pages.error();
    std::vector<std::vector<std::string>> got;
    for (const auto& page : *pages) got.push_back(texts(page));
    EXPECT_EQ(got, c.texts);
  }
  // Without a subtitle line the first block stands where the subtitle would have.
  const auto with_blank = pdf::layout({"T", "  ", {pdf::Paragraph{"p"}}});
  const auto with_none = pdf::layout({"T", "", {pdf::Paragraph{"p"}}});
  EXPECT_FLOAT_EQ(drawn(with_blank->at(0))[1].y, drawn(with_none->at(0))[1].y);
  // The title line takes 1.4 * 20 = 28 points and a gap of 2, so the first block starts at 708 and
  // its baseline is at 695.925.
  EXPECT_FLOAT_EQ(drawn(with_none->at(0))[1].y, 738 - 1.4f * 20 - 2 - 1.15f * 10.5f);

  // The footer on every page: the label ends at the right edge.
  pdf::PdfDoc two{"Report", "", {}};
  // Each paragraph takes 14.7 and a gap of 6. From 708 down, 31 of them fit before the height
  // falls below the 86.7 a line needs, and the other 29 go to the second page.
  two.blocks.assign(60, pdf::Paragraph{"line"});
  const auto pages = pdf::layout(two);
  ASSERT_EQ(pages->size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    const auto d = drawn(pages->at(k));
    const auto& label = d.back();
    // The label on the first page already names the total, so the footers can be written only
    // after all blocks are placed. That makes them the last texts of each page.
    EXPECT_EQ(label.text, "Page " + std::to_string(k + 1) + " of 2");
    EXPECT_FLOAT_EQ(label.y, 48);
    EXPECT_FLOAT_EQ(label.x + pdf::text_width(label.text, false, 8), 558);
    EXPECT_EQ(d[d.size() - 2].text, "Report");
    EXPECT_EQ(d[d.size() - 2].x, 54);
  }
}

TEST(PdfLayout, BlockLimit) {
  // 2000 blocks are still accepted; the one added below is the first too many.
  pdf::PdfDoc doc{"T", "", std::vector<pdf::Block>(2000, pdf::Note{"n"})};
  EXPECT_TRUE(pdf::layout(doc));
  doc.blocks.push_back(pdf::Note{"n"});
  const auto refused = pdf::layout(doc);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "That report is too long to save as a PDF.");
  // A refused table discards the whole document.
  pdf::PdfDoc table{
      "T",
      "",
      {pdf::Paragraph{"before"}, pdf::Table{{"A"}, std::vector<std::vector<std::string>>(5001)}}};
  // The paragraph ahead of the table would fit, but the result holds only the table's refusal and
  // no pages.
  const auto long_table = pdf::layout(table);
  ASSERT_FALSE(long_table);
  EXPECT_EQ(long_table.error(), "That table is too long to save as a PDF.");
}

}  // namespace
