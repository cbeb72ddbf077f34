// fin_report/pdf_doc.hpp: the report document the page composes (a title, a subtitle, blocks)
// and its strict JSON reader. Sizes are not checked here; the renderer has the limits.
#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_report::pdf_report {

struct Heading {
  std::string text;
  bool operator==(const Heading&) const = default;
};
struct Paragraph {
  std::string text;
  bool operator==(const Paragraph&) const = default;
};
struct Big {
  std::string text;
  bool operator==(const Big&) const = default;
};
struct Note {
  std::string text;
  bool operator==(const Note&) const = default;
};
struct Table {
  std::vector<std::string> columns;            // the header cells
  std::vector<std::vector<std::string>> rows;  // rows may be shorter or longer than `columns`
  bool operator==(const Table&) const = default;
};

// Tagged by "type" in JSON: "heading", "paragraph", "big", "note", "table".
using Block = std::variant<Heading, Paragraph, Big, Note, Table>;

struct PdfDoc {
  std::string title;
  std::string subtitle;  // empty when not given
  std::vector<Block> blocks;
  bool operator==(const PdfDoc&) const = default;

  // Reads the document from an IPC argument's value: the keyed object {"title", "subtitle",
  // "blocks"} or the positional array [title, subtitle, blocks]; a block likewise as
  // {"type", fields...} or [type, fields...]. Texts are kept unchanged; unknown keys are
  // ignored. All or nothing: the first fault refuses the whole document with the reader's text,
  // e.g. "missing field `title`", "invalid type: null, expected a string",
  // "unknown variant `Heading`, expected one of `heading`, `paragraph`, `big`, `note`, `table`",
  // "invalid length 1, expected struct PdfDoc with 3 elements".
  [[nodiscard]] static tl::expected<PdfDoc, std::string> from_command(
      const fin_core::json::Json& value);
  // The same from JSON text; a key given twice is refused ("duplicate field `title`").
  [[nodiscard]] static tl::expected<PdfDoc, std::string> parse(std::string_view json_text);
};

}  // namespace fin_report::pdf_report
