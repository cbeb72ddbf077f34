// fin_report/pdf_report.hpp: the PDF report renderer. A report document in, the bytes of a PDF
// 1.5 file out: US Letter pages laid out here (standard Helvetica widths, wrapping, tables cut to
// the page, page breaks with repeated table headers, a "Page 1 of 2" footer), objects built and
// serialised by the PDF object library with Flate streams. No font is embedded: Helvetica and
// Helvetica-Bold with WinAnsiEncoding. All layout arithmetic is in 32-bit floats.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_report/pdf_doc.hpp"

namespace fin_report::pdf_report {

// One operand of a content-stream operation.
struct Operand {
  enum class Kind { Number, Name, String };
  Kind kind = Kind::Number;
  float number = 0;
  std::string text;  // a name without its "/", or a string's WinAnsi bytes
  bool operator==(const Operand&) const = default;
};

// An operator with its operands, in the order they are written ("72 700 Td").
struct Op {
  std::string op;
  std::vector<Operand> operands;
  bool operator==(const Op&) const = default;
};

using Page = std::vector<Op>;

// The layout state of one rendering: the pages so far and the current height. Operations go to
// the last page.
class Writer {
 public:
  Writer();  // one empty page, y at the top

  // Appends an empty page and moves y back to the top.
  void new_page();
  // Draws one line at (x, y); y does not move. `grey` picks the lighter tone.
  void text(std::string_view text, bool bold, bool grey, float x, float size);
  // Wraps `text` to the text width and draws it line by line, starting pages as needed, then
  // moves y down by `space_after`.
  void lines(std::string_view text, bool bold, bool grey, float size, float space_after);
  // A thin rule across the text width at height `at`.
  void rule(float at);
  // Lays out one block. A table of more than 5,000 rows or of 52 or more columns is refused with
  // its message.
  [[nodiscard]] tl::expected<void, std::string> block(const Block& block);
  [[nodiscard]] tl::expected<void, std::string> table(const Table& table);
  // Gives every page its footer: the title cut to fit, and "Page k of N" at the right edge.
  void footers(std::string_view title);

  std::vector<Page> pages;
  float y;

 private:
  void draw(Page& page, std::string_view text, bool bold, bool grey, float x, float at, float size);
  void table_row(const std::vector<std::string>& cells, const std::vector<float>& widths,
                 bool header);
};

// The document laid out: every page's operations, body then footer; or the refusal.
[[nodiscard]] tl::expected<std::vector<Page>, std::string> layout(const PdfDoc& doc);

// The PDF file's bytes, or the refusal: "That report is too long to save as a PDF." (more than
// 2,000 blocks), "That table is too long to save as a PDF." (more than 5,000 rows), "That table
// has too many columns to save as a PDF." (52 or more), or the object writer's own message.
[[nodiscard]] tl::expected<std::string, std::string> render(const PdfDoc& doc);

// Renders `doc` and saves it as a new "{stem}.pdf" in `folder` (see report::save_bytes); a
// refused document writes nothing.
[[nodiscard]] tl::expected<std::filesystem::path, std::string> save_pdf(
    const std::filesystem::path& folder, std::string_view stem, const PdfDoc& doc);

// Breaks `text` into lines at most `max_width` wide: at each line feed, then greedily at Unicode
// white space; a word wider than the maximum stands alone and is never broken.
std::vector<std::string> wrap(std::string_view text, bool bold, float size, float max_width);
// `text` unchanged when it fits, else cut by whole characters and ended with "…" ("…" alone when
// nothing else fits).
std::string fit(std::string_view text, bool bold, float size, float max_width);
// The WinAnsiEncoding byte a character prints as; "?" for what it cannot show.
std::uint8_t win_ansi(char32_t c);
// The Helvetica width of a WinAnsi byte, in thousandths of the font size.
int glyph_width(std::uint8_t byte);
// The width of `text` at `size`: its glyph widths summed, bold 1.05 times wider. No kerning.
float text_width(std::string_view text, bool bold, float size);

}  // namespace fin_report::pdf_report
