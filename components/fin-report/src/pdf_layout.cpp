// pdf_layout.cpp: measuring, wrapping and cutting text, and laying the document out on pages.
// Page geometry in points, origin bottom left. Every quantity is a 32-bit float.
#include <algorithm>
#include <array>

#include "fin_core/text.hpp"
#include "fin_report/pdf_report.hpp"

namespace fin_report::pdf_report {

namespace {

namespace text = fin_core::text;

// The page is 612 points wide (the media box in pdf_render.cpp), so both side margins are 54.
// text_width_max has to stay right - left: 558 - 54 = 504. Changing one of the three without the
// others misplaces table columns, rules and footers.
constexpr float left = 54;
constexpr float right = 558;
constexpr float text_width_max = 504;
constexpr float top = 738;
constexpr float bottom = 72;
constexpr float footer_y = 48;
// Bold text has no width table of its own: its width is estimated as the regular width times this
// factor.
constexpr float bold_factor = 1.05f;
constexpr float dark = 0.13f;
constexpr float light = 0.4f;
constexpr float rule_grey = 0.85f;
constexpr float cell_size = 9.5f;
constexpr float column_gap = 10;
constexpr std::size_t max_blocks = 2000;
constexpr std::size_t max_rows = 5000;
// From 52 columns on, the gaps alone are wider than the text width.
constexpr std::size_t max_columns = 51;

// Helvetica (Adobe's standard metrics) for the WinAnsi glyphs of 0x20 to 0x7E.
constexpr std::array<std::int16_t, 95> ascii_widths{
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // 0x20
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0x30
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // 0x40
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // 0x50
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // 0x60
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,       // 0x70
};

// The sum of the glyph widths of `s`.
std::int64_t width_sum(std::string_view s) {
  // Widths stay integers, in thousandths of the font size, until width_of_sum converts them. That
  // lets wrap and fit add up words and prefixes exactly, with rounding only in the final step.
  std::int64_t sum = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto byte = static_cast<unsigned char>(s[pos]);
    // An ASCII byte is a whole character, so it can skip the UTF-8 decoder; both branches measure
    // the byte that win_ansi would draw.
    if (byte < 0x80) {
      ++pos;
      sum += glyph_width(win_ansi(byte));
    } else {
      sum += glyph_width(win_ansi(text::next_char(s, pos)));
    }
  }
  return sum;
}

float width_of_sum(std::int64_t sum, bool bold, float size) {
  // "Hi" sums to 722 + 222 = 944, so at size 10 it is 9.44 points wide, or 9.912 in bold.
  const float w = size * (static_cast<float>(sum) / 1000.0f);
  return bold ? w * bold_factor : w;
}

std::string win_ansi_bytes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Each character becomes one byte, so the result has as many bytes as the text has characters.
  // next_char moves pos forward.
  std::size_t pos = 0;
  while (pos < s.size()) out.push_back(static_cast<char>(win_ansi(text::next_char(s, pos))));
  return out;
}

Operand number(float v) {
  return Operand{Operand::Kind::Number, v, {}};
}
Operand name(std::string n) {
  return Operand{Operand::Kind::Name, 0, std::move(n)};
}
Operand string(std::string bytes) {
  return Operand{Operand::Kind::String, 0, std::move(bytes)};
}

}  // namespace

std::uint8_t win_ansi(char32_t c) {
  // In these two ranges the WinAnsi byte equals the code point, so a cast is enough. The cases
  // below give the typographic characters that sit at other byte values.
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  switch (c) {
    // Tabs and line breaks become spaces; other control characters fall through to "?".
    case U'\t':
    case U'\n':
    case U'\r':
      return 0x20;
    case U'\u2013':
      return 0x96;
    case U'\u2014':
      return 0x97;
    case U'\u2018':
      return 0x91;
    case U'\u2019':
      return 0x92;
    case U'\u201A':
      return 0x82;
    case U'\u201C':
      return 0x93;
    case U'\u201D':
      return 0x94;
    case U'\u201E':
      return 0x84;
    case U'\u2022':
      return 0x95;
    case U'\u2026':
      return 0x85;
    case U'\u20AC':
      return 0x80;
    // The true minus sign has no WinAnsi byte. Mapping it to the hyphen keeps negative figures
    // readable instead of showing "?".
    case U'\u2212':
      return '-';
    default:
      return '?';
  }
}

int glyph_width(std::uint8_t byte) {
  // The range check keeps the index within 0 to 94, the bounds of the 95-entry table.
  if (byte >= 0x20 && byte <= 0x7E) return ascii_widths[byte - 0x20];
  // The ellipsis and the em dash are a full em wide. Everything else outside ASCII, accented
  // letters included, is counted as 556, so widths of such text are approximate.
  if (byte == 0x85 || byte == 0x97) return 1000;
  return 556;
}

float text_width(std::string_view s, bool bold, float size) {
  return width_of_sum(width_sum(s), bold, size);
}

std::vector<std::string> wrap(std::string_view s, bool bold, float size, float max_width) {
  const std::int64_t space = glyph_width(' ');
  std::vector<std::string> lines;
  std::size_t start = 0;
  // One turn for each piece between line feeds. An empty piece still gives an empty line, so
  // "a\n\nb" wraps to "a", "" and "b", and an empty text gives one empty line.
  while (true) {
    const std::size_t lf = s.find('\n', start);
    const std::string_view piece = s.substr(start, lf == s.npos ? s.npos : lf - start);
    std::string line;
    std::int64_t line_sum = 0;
    std::size_t pos = 0;
    while (pos < piece.size()) {
      // The next word: a run of characters that are not white space.
      while (pos < piece.size()) {
        // next_char moves the position it is given, so the look-ahead works on a copy; pos
        // advances only once the character is known to be white space.
        std::size_t next = pos;
        if (!text::is_white_space(text::next_char(piece, next))) break;
        pos = next;
      }
      // Only trailing white space was left, so there is no further word to place.
      if (pos >= piece.size()) break;
      const std::size_t word_start = pos;
      std::int64_t word_sum = 0;
      while (pos < piece.size()) {
        std::size_t next = pos;
        const char32_t c = text::next_char(piece, next);
        if (text::is_white_space(c)) break;
        word_sum += glyph_width(win_ansi(c));
        pos = next;
      }
      const std::string_view word = piece.substr(word_start, pos - word_start);
      // The joining space is counted in the width. A run of white space in the source collapses to
      // this single space.
      const std::int64_t candidate = line.empty() ? word_sum : line_sum + space + word_sum;
      // The first word of a line is taken whatever its width. A word wider than max_width
      // therefore gets a line to itself, unbroken, and no empty line is pushed ahead of it.
      if (line.empty() || width_of_sum(candidate, bold, size) <= max_width) {
        if (!line.empty()) line.push_back(' ');
        line += word;
        line_sum = candidate;
      } else {
        lines.push_back(std::move(line));
        line.assign(word);
        line_sum = word_sum;
      }
    }
    lines.push_back(std::move(line));
    if (lf == s.npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string fit(std::string_view s, bool bold, float size, float max_width) {
  // Text that fits is returned unchanged; the prefix table is built only when something must be
  // cut.
  if (text_width(s, bold, size) <= max_width) return std::string(s);
  // Byte ends and width sums of every prefix of whole characters.
  std::vector<std::pair<std::size_t, std::int64_t>> prefixes{{0, 0}};
  std::size_t pos = 0;
  while (pos < s.size()) {
    const char32_t c = text::next_char(s, pos);
    prefixes.emplace_back(pos, prefixes.back().second + glyph_width(win_ansi(c)));
  }
  const std::int64_t ellipsis = glyph_width(0x85);
  // Tries the longest prefix first, with the ellipsis counted in. At size 10 and max_width 25,
  // "HHHH" is 28.88 wide; two letters and the ellipsis take 14.44 + 10 = 24.44, so the result is
  // "HH…". Prefixes end on character boundaries, so no UTF-8 sequence is split.
  for (std::size_t k = prefixes.size() - 1; k > 0; --k) {
    if (width_of_sum(prefixes[k].second + ellipsis, bold, size) <= max_width)
      return std::string(s.substr(0, prefixes[k].first)) + "\u2026";
  }
  // Not even one character fits beside the ellipsis. It is returned alone, even where max_width is
  // narrower than the ellipsis itself.
  return "\u2026";
}

// Starting with one page means pages.back() is valid from the start, and a document without blocks
// still yields a page. y is the pen height and falls as content is added.
Writer::Writer() : pages(1), y(top) {}

void Writer::new_page() {
  pages.emplace_back();
  y = top;
}

void Writer::draw(Page& page, std::string_view s, bool bold, bool grey, float x, float at,
                  float size) {
  // Every text sets its own fill colour, so no tone carries over from the text drawn before it.
  const float tone = grey ? light : dark;
  page.push_back({"rg", {number(tone), number(tone), number(tone)}});
  page.push_back({"BT", {}});
  page.push_back({"Tf", {name(bold ? "F2" : "F1"), number(size)}});
  // Td is relative to the start of the text object. BT has just reset that to the page origin, so
  // x and at act as page coordinates.
  page.push_back({"Td", {number(x), number(at)}});
  page.push_back({"Tj", {string(win_ansi_bytes(s))}});
  page.push_back({"ET", {}});
}

void Writer::text(std::string_view s, bool bold, bool grey, float x, float size) {
  draw(pages.back(), s, bold, grey, x, y, size);
}

void Writer::lines(std::string_view s, bool bold, bool grey, float size, float space_after) {
  for (const auto& line : wrap(s, bold, size, text_width_max)) {
    // A line uses 1.4 times its size: 1.15 down to the baseline and 0.25 below it, or 14.7 points
    // at size 10.5. The page changes before the line is placed, so a wrapped paragraph can run on
    // over several pages.
    if (y - 1.4f * size < bottom) new_page();
    y -= 1.15f * size;
    text(line, bold, grey, left, size);
    y -= 0.25f * size;
  }
  // The gap is not checked against the bottom margin; whatever is placed next makes its own check.
  y -= space_after;
}

void Writer::rule(float at) {
  auto& page = pages.back();
  // RG sets the stroke colour, which is separate from the rg fill colour that text uses.
  page.push_back({"RG", {number(rule_grey), number(rule_grey), number(rule_grey)}});
  page.push_back({"w", {number(0.5f)}});
  page.push_back({"m", {number(left), number(at)}});
  page.push_back({"l", {number(right), number(at)}});
  page.push_back({"S", {}});
}

tl::expected<void, std::string> Writer::block(const Block& b) {
  if (const auto* h = std::get_if<Heading>(&b)) {
    // A one-line heading takes 6 + 18.2 + 2 = 26.2 points. Asking for 40 moves it to a new page
    // rather than leaving it at the very foot of this one.
    if (y - 40 < bottom) new_page();
    y -= 6;
    lines(h->text, true, false, 13, 2);
  } else if (const auto* p = std::get_if<Paragraph>(&b)) {
    lines(p->text, false, false, 10.5f, 6);
  } else if (const auto* big = std::get_if<Big>(&b)) {
    lines(big->text, true, false, 18, 6);
  } else if (const auto* note = std::get_if<Note>(&b)) {
    lines(note->text, false, true, 8.5f, 6);
  } else {
    // Tables are the one kind of block that can be refused.
    return table(std::get<Table>(b));
  }
  return {};
}

void Writer::table_row(const std::vector<std::string>& cells, const std::vector<float>& widths,
                       bool header) {
  float x = left;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // A row may be shorter than the table; its missing cells are drawn as empty text so that x
    // still advances column by column.
    const std::string cut = fit(i < cells.size() ? std::string_view(cells[i]) : std::string_view(),
                                header, cell_size, widths[i]);
    // The first column is aligned left, the others right. The offset uses the width of the text
    // after cutting, so shortened cells line up as well.
    const float at = i == 0 ? x : x + widths[i] - text_width(cut, header, cell_size);
    text(cut, header, header, at, cell_size);
    x += widths[i] + column_gap;
  }
}

tl::expected<void, std::string> Writer::table(const Table& t) {
  if (t.rows.size() > max_rows)
    return tl::unexpected(std::string("That table is too long to save as a PDF."));
  std::size_t n = t.columns.size();
  // The column count is that of the longest row, header included, so widths has an entry for every
  // cell indexed below.
  for (const auto& row : t.rows) n = std::max(n, row.size());
  // A table without cells draws nothing and leaves y alone. Returning here also keeps n - 1 and
  // the division by n below meaningful.
  if (n == 0) return {};
  // With 51 columns the gaps take 500 of the 504 points; with 52 they would take 510, and the
  // scale below would turn negative.
  if (n > max_columns)
    return tl::unexpected(std::string("That table has too many columns to save as a PDF."));

  std::vector<float> widths(n, 0.0f);
  // Headers are measured in bold and body cells in regular, matching how table_row draws them.
  for (std::size_t i = 0; i < t.columns.size(); ++i)
    widths[i] = std::max(widths[i], text_width(t.columns[i], true, cell_size));
  for (const auto& row : t.rows)
    for (std::size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], text_width(row[i], false, cell_size));
  float total = 0;
  for (float w : widths) total += w;
  const float gaps = static_cast<float>(n - 1) * column_gap;
  if (total + gaps <= text_width_max) {
    // Spare width is shared equally. Columns of 100 and 150 with one gap leave 504 - 250 - 10 =
    // 244, so they grow to 222 and 272.
    const float extra = (text_width_max - total - gaps) / static_cast<float>(n);
    for (float& w : widths) w += extra;
  } else {
    // total > 4 here: at most 51 columns leave the gaps at most 500.
    const float scale = (text_width_max - gaps) / total;
    // Too wide: all columns shrink in proportion, and table_row then cuts the cells that no longer
    // fit.
    for (float& w : widths) w *= scale;
  }

  // Draws the header row at the current y and a rule beneath it. It is reused after every page
  // break, so each page of a long table repeats its header.
  const auto header = [&] {
    table_row(t.columns, widths, true);
    y -= 4.275f;
    rule(y);
  };
  // The header takes 16.625 points and a row asks for 15.2, so 38 free points mean the first row
  // never breaks away from its header.
  if (y - 38 < bottom) new_page();
  y -= 12.35f;
  header();
  for (const auto& row : t.rows) {
    if (y - 15.2f < bottom) {
      new_page();
      // 738 - 12.35, the baseline the header gets when a table starts at the top of a fresh page.
      y = 725.65f;
      header();
    }
    y -= 12.825f;
    table_row(row, widths, false);
    y -= 3.325f;
  }
  y -= 10;
  return {};
}

void Writer::footers(std::string_view title) {
  // The title is limited to 300 points so that it ends well short of the page label on the right.
  const std::string cut = fit(text::trim(title), false, 8, 300);
  const std::string total = std::to_string(pages.size());
  for (std::size_t k = 0; k < pages.size(); ++k) {
    // Runs after all content is laid out, because the page total is known only then. It calls draw
    // rather than text, since text writes to the last page alone.
    draw(pages[k], cut, false, true, left, footer_y, 8);
    const std::string label = "Page " + std::to_string(k + 1) + " of " + total;
    draw(pages[k], label, false, true, right - text_width(label, false, 8), footer_y, 8);
  }
}

tl::expected<std::vector<Page>, std::string> layout(const PdfDoc& doc) {
  if (doc.blocks.size() > max_blocks)
    return tl::unexpected(std::string("That report is too long to save as a PDF."));
  Writer w;
  // A blank title still takes up one empty line, whereas a blank subtitle is skipped.
  w.lines(text::trim(doc.title), true, false, 20, 2);
  const std::string subtitle = text::trim(doc.subtitle);
  if (!subtitle.empty()) w.lines(subtitle, false, true, 10.5f, 8);
  for (const auto& block : doc.blocks) {
    // The first refused block ends the layout, and no pages are returned.
    if (auto laid = w.block(block); !laid) return tl::unexpected(std::move(laid.error()));
  }
  w.footers(doc.title);
  // pages is a member of w, not a local variable, so without std::move it would be copied.
  return std::move(w.pages);
}

}  // namespace fin_report::pdf_report
