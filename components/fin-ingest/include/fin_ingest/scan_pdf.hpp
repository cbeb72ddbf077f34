// fin_ingest/scan_pdf.hpp: scanned JPEG pages bound into one PDF, one page per picture, each page
// the size of its picture at the picture's own resolution. The JPEG data is embedded unchanged.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_ingest::scan_pdf {

inline constexpr std::size_t kMaxPages = 200;

struct JpegSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t components = 0;
  bool operator==(const JpegSize&) const = default;
};

// The frame header's size, or none when the bytes are not a JPEG with a usable frame header
// (width and height both above 0).
std::optional<JpegSize> jpeg_size(std::string_view jpeg);

// The dots per inch of a JFIF header's horizontal density, when it lies in 100 to 1200; else 150.
float resolution(std::string_view jpeg);

// A PDF 1.5 file of the pages in order, or the person's message: "Take at least one page.",
// "A scan can have at most 200 pages.", "Page {k} isn't a JPEG picture.". Nothing is compressed,
// and the same pages always give the same bytes.
[[nodiscard]] tl::expected<std::string, std::string> jpegs_to_pdf(
    std::span<const std::string> pages);

}  // namespace fin_ingest::scan_pdf
