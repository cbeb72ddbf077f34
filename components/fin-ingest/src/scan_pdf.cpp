// scan_pdf.cpp: our own small PDF writer for scanned pages: objects in ascending number, a
// cross-reference table and a trailer, with the JPEG bytes as DCT image streams.
#include "fin_ingest/scan_pdf.hpp"

#include <fmt/format.h>

#include <new>
#include <vector>

namespace fin_ingest::scan_pdf {

namespace {

std::uint8_t byte_at(std::string_view s, std::size_t i) {
  return static_cast<std::uint8_t>(s[i]);
}

std::uint16_t be16(std::string_view s, std::size_t i) {
  return static_cast<std::uint16_t>(byte_at(s, i) << 8 | byte_at(s, i + 1));
}

// A PDF real number: at most four decimals, trailing zeros dropped, always with a point.
std::string real(float v) {
  // The loop stops at the digit after the point, so 612.0000 becomes 612.0 and never "612.".
  std::string s = fmt::format("{:.4f}", v);
  while (s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  return s;
}

// Builds the file in one string and notes where each object starts, for the cross-reference table.
// Every number from 1 to the count given to the constructor must be written before finish, or its
// table entry would point at offset 0; a higher number would index past the offsets.
class Writer {
 public:
  explicit Writer(std::size_t objects) : offsets_(objects + 1, 0) {
    out_ = "%PDF-1.5\n%\xbf\xf7\xa2\xfe\n";
  }
  // The dictionary is written as given, so a caller that passes a stream must put the matching
  // /Length in it. The line break before endstream is not part of that length.
  void object(std::size_t number, std::string_view dictionary,
              std::optional<std::string_view> stream = std::nullopt) {
    offsets_[number] = out_.size();
    out_ += fmt::format("{} 0 obj\n", number);
    out_ += dictionary;
    if (stream) {
      out_ += "\nstream\n";
      out_ += *stream;
      out_ += "\nendstream";
    }
    out_ += "\nendobj\n";
  }
  std::string finish(std::size_t root) {
    const std::size_t xref = out_.size();
    out_ += fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets_.size());
    // Each entry must be exactly 20 bytes, which is why a space stands before the line break. The
    // file header is 15 bytes long, so an object written first is listed as 0000000015.
    for (std::size_t i = 1; i < offsets_.size(); ++i)
      out_ += fmt::format("{:010} 00000 n \n", offsets_[i]);
    out_ += fmt::format("trailer\n<< /Size {} /Root {} 0 R >>\nstartxref\n{}\n%%EOF\n",
                        offsets_.size(), root, xref);
    // The text is moved out, so a Writer can be finished only once.
    return std::move(out_);
  }

 private:
  std::string out_;
  std::vector<std::size_t> offsets_;
};

std::string_view colour_space(std::uint8_t components) {
  if (components == 1) return "/DeviceGray";
  if (components == 4) return "/DeviceCMYK";
  return "/DeviceRGB";
}

}  // namespace

// Walks the JPEG's markers up to the first frame header and reads the size there without decoding
// the picture. A file that ends first, or has a zero side, gives none.
std::optional<JpegSize> jpeg_size(std::string_view b) {
  if (b.size() < 6 || byte_at(b, 0) != 0xFF || byte_at(b, 1) != 0xD8) return std::nullopt;
  std::size_t i = 2;
  // The unsigned subtraction relies on i never passing the end; the check after each segment skip
  // keeps that true.
  while (b.size() - i >= 4) {
    if (byte_at(b, i) != 0xFF) {
      ++i;
      continue;
    }
    const std::uint8_t marker = byte_at(b, i + 1);
    if (marker == 0xFF) {
      ++i;
    } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
      i += 2;
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      // From the marker on, the frame header holds two marker bytes, two of length, one of
      // precision, then height, width and the component count. Height comes before width, and the
      // count at i + 9 is why ten bytes are needed.
      if (b.size() - i < 10) return std::nullopt;
      const JpegSize size{be16(b, i + 7), be16(b, i + 5), byte_at(b, i + 9)};
      if (size.width == 0 || size.height == 0) return std::nullopt;
      return size;
    } else {
      // A segment's length includes its own two bytes but not the marker: a length of 16 moves on
      // by 18.
      i += 2 + be16(b, i + 2);
      if (i > b.size()) return std::nullopt;
    }
  }
  return std::nullopt;
}

// Trusts the density only when a JFIF segment comes directly after the start marker. A density of
// 118 per centimetre gives about 299.7 dpi; 72 dpi falls below the accepted range and becomes 150,
// as does a density without a unit.
float resolution(std::string_view b) {
  constexpr float kDefault = 150.0f;
  if (b.size() <= 17 || b.substr(0, 4) != std::string_view("\xFF\xD8\xFF\xE0", 4) ||
      b.substr(6, 5) != std::string_view("JFIF\0", 5))
    return kDefault;
  const std::uint8_t units = byte_at(b, 13);
  const float density = be16(b, 14);
  float dpi = 0;
  if (units == 1)
    dpi = density;
  else if (units == 2)
    dpi = density * 2.54f;
  return dpi >= 100.0f && dpi <= 1200.0f ? dpi : kDefault;
}

tl::expected<std::string, std::string> jpegs_to_pdf(std::span<const std::string> pages) {
  if (pages.empty()) return tl::unexpected(std::string("Take at least one page."));
  if (pages.size() > kMaxPages)
    return tl::unexpected(fmt::format("A scan can have at most {} pages.", kMaxPages));
  // All pages are measured before anything is written, so a bad picture is reported by its page
  // number, counted from 1.
  std::vector<JpegSize> sizes;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const auto size = jpeg_size(pages[k]);
    if (!size) return tl::unexpected(fmt::format("Page {} isn't a JPEG picture.", k + 1));
    sizes.push_back(*size);
  }
  try {
    const std::size_t n = pages.size();
    // Object 1 is the page tree, page k owns 3k - 1 (image), 3k (content) and 3k + 1 (page), and
    // the catalog comes last. Two pages therefore use 2 to 4 and 5 to 7, with the catalog at 8.
    // The references below are computed from this scheme, not looked up.
    Writer w(3 * n + 2);
    std::string kids;
    for (std::size_t k = 1; k <= n; ++k)
      kids += fmt::format("{}{} 0 R", k > 1 ? " " : "", 3 * k + 1);
    w.object(1, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, n));
    for (std::size_t k = 1; k <= n; ++k) {
      const std::string& jpeg = pages[k - 1];
      const JpegSize& size = sizes[k - 1];
      const float dpi = resolution(jpeg);
      // PDF measures in points, 72 to the inch: 1240 pixels at 150 dpi become 595.2 points.
      const std::string width = real(static_cast<float>(size.width) * 72.0f / dpi);
      const std::string height = real(static_cast<float>(size.height) * 72.0f / dpi);
      w.object(3 * k - 1,
               fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace {} "
                           "/BitsPerComponent 8 /Filter /DCTDecode /Length {} >>",
                           size.width, size.height, colour_space(size.components), jpeg.size()),
               jpeg);
      // An image is drawn into a unit square, so the matrix scales it to the full page; its width
      // and height must match the MediaBox.
      const std::string content = fmt::format("q\n{} 0 0 {} 0 0 cm\n/Im0 Do\nQ\n", width, height);
      w.object(3 * k, fmt::format("<< /Length {} >>", content.size()), content);
      w.object(3 * k + 1,
               fmt::format("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 {} {}] /Contents {} 0 R "
                           "/Resources << /XObject << /Im0 {} 0 R >> >> >>",
                           width, height, 3 * k, 3 * k - 1));
    }
    w.object(3 * n + 2, "<< /Type /Catalog /Pages 1 0 R >>");
    return w.finish(3 * n + 2);
  } catch (const std::bad_alloc&) {
    return tl::unexpected(std::string("There is not enough memory to bind these pages."));
  }
}

}  // namespace fin_ingest::scan_pdf
