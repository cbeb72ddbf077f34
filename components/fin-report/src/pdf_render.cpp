// pdf_render.cpp: the laid-out pages as PDF objects, serialised by qpdf with Flate streams and
// a deterministic ID. qpdf reports trouble by exceptions; they end here as the writer's message.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <charconv>
#include <cmath>
#include <exception>

#include "fin_core/text.hpp"
#include "fin_report/pdf_report.hpp"
#include "fin_report/report.hpp"

namespace fin_report::pdf_report {

namespace {

using Handle = QPDFObjectHandle;

// The operations as content-stream text: numbers as plain decimals (PDF has no exponent form),
// names with their slash, strings as literals with "(", ")" and "\" escaped.
tl::expected<std::string, std::string> content_stream(const Page& page) {
  std::string out;
  // A rough guess to save reallocations; the string grows if it is exceeded.
  out.reserve(page.size() * 16);
  char buf[64];
  for (const auto& op : page) {
    for (const auto& operand : op.operands) {
      switch (operand.kind) {
        case Operand::Kind::Number: {
          // PDF has no way to write infinity or NaN, so the whole document is refused instead of
          // producing a stream that readers cannot parse.
          if (!std::isfinite(operand.number))
            return tl::unexpected(std::string("a number in a content stream is not finite"));
          // Without a precision, to_chars gives the shortest decimals that read back as the same
          // float: 0.13f becomes "0.13" and 504 becomes "504".
          const auto r =
              std::to_chars(buf, buf + sizeof buf, operand.number, std::chars_format::fixed);
          if (r.ec != std::errc()) return tl::unexpected(std::string("a number is out of range"));
          out.append(buf, r.ptr);
          break;
        }
        case Operand::Kind::Name:
          out += '/';
          out += operand.text;
          break;
        case Operand::Kind::String:
          out += '(';
          for (char c : operand.text) {
            // An unescaped parenthesis or backslash would change where the literal ends or what it
            // holds. Line breaks do not occur here, as win_ansi has already turned them into
            // spaces.
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
          }
          out += ')';
          break;
      }
      // Operands come before their operator, each followed by a space, as in "0.13 0.13 0.13 rg".
      out += ' ';
    }
    out += op.op;
    out += '\n';
  }
  return out;
}

// The character a WinAnsi byte stands for, for the document information, whose strings are
// read as text strings rather than in the pages' encoding.
char32_t from_win_ansi(std::uint8_t byte) {
  // The reverse of the switch in win_ansi; a character added there needs its case here too, or the
  // title in the document information will differ from the one on the pages. Bytes not listed
  // equal their code point.
  switch (byte) {
    case 0x80:
      return U'\u20AC';
    case 0x82:
      return U'\u201A';
    case 0x84:
      return U'\u201E';
    case 0x85:
      return U'\u2026';
    case 0x91:
      return U'\u2018';
    case 0x92:
      return U'\u2019';
    case 0x93:
      return U'\u201C';
    case 0x94:
      return U'\u201D';
    case 0x95:
      return U'\u2022';
    case 0x96:
      return U'\u2013';
    case 0x97:
      return U'\u2014';
    default:
      return byte;
  }
}

// The title as the pages show it ("?" for what WinAnsi cannot show), as a text string.
std::string shown_title(std::string_view title) {
  // Each character goes to its WinAnsi byte and back, then out as UTF-8. A curly quote U+201C
  // becomes 0x93 and returns as U+201C, while a Chinese character becomes "?".
  const std::string trimmed = fin_core::text::trim(title);
  std::string out;
  std::size_t pos = 0;
  while (pos < trimmed.size())
    fin_core::text::append_utf8(out,
                                from_win_ansi(win_ansi(fin_core::text::next_char(trimmed, pos))));
  return out;
}

Handle font(QPDF& pdf, const char* base) {
  auto d = Handle::newDictionary();
  // Helvetica and Helvetica-Bold are among the standard PDF fonts, so neither a font file nor a
  // width list is included. The encoding must remain WinAnsi, because the page strings hold
  // win_ansi bytes.
  d.replaceKey("/Type", Handle::newName("/Font"));
  d.replaceKey("/Subtype", Handle::newName("/Type1"));
  d.replaceKey("/BaseFont", Handle::newName(base));
  d.replaceKey("/Encoding", Handle::newName("/WinAnsiEncoding"));
  return pdf.makeIndirectObject(d);
}

tl::expected<std::string, std::string> write_pdf(const std::vector<Page>& pages,
                                                 std::string_view title) {
  QPDF pdf;
  // Keeps qpdf from printing warnings to the error stream.
  pdf.setSuppressWarnings(true);
  pdf.emptyPDF();
  auto fonts = Handle::newDictionary();
  // F1 and F2 are the names Writer::draw puts in its Tf operations; both sides must agree.
  fonts.replaceKey("/F1", font(pdf, "/Helvetica"));
  fonts.replaceKey("/F2", font(pdf, "/Helvetica-Bold"));
  auto resources = Handle::newDictionary();
  resources.replaceKey("/Font", fonts);
  // Made indirect so that all pages refer to one resource dictionary instead of each carrying a
  // copy.
  const Handle shared_resources = pdf.makeIndirectObject(resources);

  QPDFPageDocumentHelper tree(pdf);
  for (const auto& page : pages) {
    auto content = content_stream(page);
    if (!content) return tl::unexpected(std::move(content.error()));
    auto dict = Handle::newDictionary();
    dict.replaceKey("/Type", Handle::newName("/Page"));
    dict.replaceKey("/Contents", pdf.makeIndirectObject(Handle::newStream(&pdf, *content)));
    dict.replaceKey("/Resources", shared_resources);
    // US Letter in points; the margins and the footer height in pdf_layout.cpp are measured
    // against this size.
    dict.replaceKey("/MediaBox", Handle::newArray(QPDFObjectHandle::Rectangle(0, 0, 612, 792)));
    // false adds the page after the existing ones, which keeps the layout's order.
    tree.addPage(pdf.makeIndirectObject(dict), false);
  }
  auto info = Handle::newDictionary();
  // Takes UTF-8 and picks a PDF text-string encoding that can hold it, which is why the title was
  // converted back from WinAnsi.
  info.replaceKey("/Title", Handle::newUnicodeString(shown_title(title)));
  info.replaceKey("/Producer", Handle::newString("Marlow"));
  pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.setCompressStreams(true);
  // The file ID is computed from the content instead of the time and file name. Like the other
  // settings, it has to be made before write().
  writer.setDeterministicID(true);
  writer.setMinimumPDFVersion("1.5");
  writer.write();
  const auto buffer = writer.getBufferSharedPointer();
  // Copied with an explicit size, because compressed streams contain zero bytes.
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

}  // namespace

tl::expected<std::string, std::string> render(const PdfDoc& doc) {
  auto pages = layout(doc);
  // A layout refusal is already a message for the user and is passed on as it stands; the try
  // block is for what qpdf throws.
  if (!pages) return tl::unexpected(std::move(pages.error()));
  try {
    return write_pdf(*pages, doc.title);
  } catch (const std::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
}

tl::expected<std::filesystem::path, std::string> save_pdf(const std::filesystem::path& folder,
                                                          std::string_view stem,
                                                          const PdfDoc& doc) {
  auto bytes = render(doc);
  // Nothing is saved unless the whole document was rendered.
  if (!bytes) return tl::unexpected(std::move(bytes.error()));
  return report::save_bytes(folder, stem, "pdf", *bytes);
}

}  // namespace fin_report::pdf_report
