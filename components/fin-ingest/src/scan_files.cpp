// scan_files.cpp: PNG and TIFF files around a PDF image's samples. Decompression is bounded by
// the image's expected size, so a small stream can never unpack into a huge buffer.
#include "scan_files.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "fin_core/zlib.hpp"
#include "fin_ingest/scan.hpp"

namespace fin_ingest::scan {

// The length field counts the data alone, while the checksum covers the type followed by the data,
// so the two crc steps must stay in that order. An empty IEND gets length 0 and a checksum of its
// four type letters.
void chunk(std::string& png, std::string_view type, std::string_view data) {
  auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(v >> shift));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  png.append(type);
  png.append(data);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  // zlib answers its starting value for a null buffer, so an empty chunk adds nothing.
  if (!data.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
  be32(static_cast<std::uint32_t>(crc));
}

}  // namespace fin_ingest::scan

namespace fin_ingest::scan::files {

namespace {

// Rows are packed to whole bytes, so the bit count rounds up: one component of 1 bit at width 10
// takes (10 + 7) / 8 = 2 bytes.
std::int64_t row_bytes(std::int64_t components, std::int64_t bits, std::int64_t width) {
  return (components * bits * width + 7) / 8;
}

void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void put_le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

// Unpacks the samples, works out the components per pixel from the row length, checks that against
// the colour model, then packs the rows again with a PNG filter byte in front of each. Anything
// that does not fit exactly gives none instead of a distorted picture.
std::optional<std::string> png_from_flate(const FlateImage& image) {
  using Model = Colour::Model;
  const std::int64_t w = image.width, h = image.height;
  const std::int64_t bits = image.bits.value_or(8);
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) return std::nullopt;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return std::nullopt;

  enum class Predictor { None, Tiff, Png } predictor = Predictor::None;
  // An absent predictor and 1 both mean plain samples. The TIFF predictor is taken at 8 bits only,
  // where its difference from the pixel to the left is the same as PNG's Sub filter, so those rows
  // need no decoding.
  if (image.predictor && *image.predictor != 1) {
    if (*image.predictor == 2 && bits == 8)
      predictor = Predictor::Tiff;
    else if (*image.predictor >= 10)
      predictor = Predictor::Png;
    else
      return std::nullopt;
  }
  const bool png_rows = predictor == Predictor::Png;

  const Model model = image.colour.model;
  // An inferred model gets room for three components, the most it may turn out to have. An RGB
  // image 100 wide at 8 bits is allowed 300 bytes a row, or 301 when each row starts with a PNG
  // filter byte.
  const std::int64_t expected = model == Model::Rgb || model == Model::Inferred ? 3 : 1;
  const std::int64_t limit_row = row_bytes(expected, bits, w) + (png_rows ? 1 : 0);
  const auto data = inflate_at_most(
      image.data, static_cast<std::size_t>(limit_row) * static_cast<std::size_t>(h));
  if (!data || data->empty()) return std::nullopt;
  const auto length = static_cast<std::int64_t>(data->size());
  if (length % h != 0) return std::nullopt;
  const std::int64_t row = length / h - (png_rows ? 1 : 0);
  if (row < 0) return std::nullopt;

  // The smallest count that explains the row length wins. At 8 bits and width 100, a row of 100
  // bytes gives 1 and a row of 300 gives 3; a row of 250 matches nothing and the image is skipped.
  std::int64_t k = 0;
  for (std::int64_t c = 1; c <= 4 && k == 0; ++c)
    if (row == row_bytes(c, bits, w)) k = c;
  if (k == 0) return std::nullopt;
  const bool fits_model = model == Model::Inferred ? (k == 1 || k == 3) : k == expected;
  if (!fits_model || (k != 1 && bits != 8)) return std::nullopt;

  std::string scanlines;
  if (png_rows) {
    scanlines = *data;
  } else {
    // Filter 1 undoes the TIFF differences when the PNG is read, and 0 leaves plain samples as
    // they are. PNG predictor rows skip this step because they already carry their filter bytes.
    scanlines.reserve(static_cast<std::size_t>((row + 1) * h));
    const char filter = predictor == Predictor::Tiff ? 1 : 0;
    for (std::int64_t y = 0; y < h; ++y) {
      scanlines.push_back(filter);
      scanlines.append(*data, static_cast<std::size_t>(y * row), static_cast<std::size_t>(row));
    }
  }
  const std::string compressed = fin_core::zlib::deflate(scanlines, 1);

  const std::size_t entries = std::size_t(1) << bits;
  std::string palette;
  // The resize makes the palette exactly as long as the bit depth can address: missing entries
  // become black and extra ones are cut, since PNG allows no more than that.
  if (model == Model::Indexed) {
    palette = image.colour.palette;
    palette.resize(3 * entries, '\0');
  } else if (model == Model::Gray && image.colour.inverted) {
    // Inverted gray keeps its samples and gets a reversed gray ramp as palette instead. At 2 bits
    // the four entries are 255, 170, 85 and 0.
    for (std::size_t i = 0; i < entries; ++i)
      palette.append(3, static_cast<char>(255 - i * 255 / (entries - 1)));
  }

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_be32(header, static_cast<std::uint32_t>(w));
  put_be32(header, static_cast<std::uint32_t>(h));
  header.push_back(static_cast<char>(bits));
  // Any palette makes this an indexed PNG, inverted gray included; otherwise one component is gray
  // and three are RGB.
  header.push_back(static_cast<char>(!palette.empty() ? 3 : k == 1 ? 0 : 2));
  header.append(3, '\0');
  chunk(png, "IHDR", header);
  if (!palette.empty()) chunk(png, "PLTE", palette);
  chunk(png, "IDAT", compressed);
  chunk(png, "IEND", {});
  return png;
}

std::optional<std::string> tiff_from_ccitt(const FaxImage& image) {
  std::int64_t columns = 1728;
  // An absent column count takes the default of 1728, but one that is present and not positive
  // falls back to the image's width. Rows fall back to the height when absent or 0; a negative
  // count stays and fails the range check.
  if (image.columns) columns = *image.columns > 0 ? *image.columns : image.width;
  const std::int64_t rows = image.rows && *image.rows != 0 ? *image.rows : image.height;
  if (columns < 1 || columns > kMaxSide || rows < 1 || rows > kMaxSide || image.data.empty())
    return std::nullopt;
  const std::int64_t k = image.k.value_or(0);
  const bool group4 = k < 0;
  // Must equal the number of entry calls below, because the data offset is computed from it. The
  // 14 is the 8-byte header, the 2-byte entry count and the 4-byte end marker, so the fax data
  // starts at 122 with nine entries and at 134 with ten.
  const std::uint32_t entries = group4 ? 9 : 10;
  const std::uint32_t data_at = 14 + 12 * entries;

  std::string tiff("II*\0", 4);
  put_le(tiff, 8, 4);
  put_le(tiff, entries, 2);
  // Each entry takes 12 bytes. A short value sits in the first two of its four value bytes, and
  // the padding keeps the next entry aligned. TIFF wants the tags in ascending order, so a new
  // call belongs at its sorted place.
  auto entry = [&](std::uint32_t tag, bool is_long, std::uint32_t value) {
    put_le(tiff, tag, 2);
    put_le(tiff, is_long ? 4 : 3, 2);
    put_le(tiff, 1, 4);
    put_le(tiff, value, is_long ? 4 : 2);
    if (!is_long) put_le(tiff, 0, 2);
  };
  entry(256, true, static_cast<std::uint32_t>(columns));
  entry(257, true, static_cast<std::uint32_t>(rows));
  entry(258, false, 1);
  entry(259, false, group4 ? 4 : 3);
  entry(262, false, image.black_is_1.value_or(false) ? 1 : 0);
  entry(273, true, data_at);
  entry(277, false, 1);
  entry(278, true, static_cast<std::uint32_t>(rows));
  entry(279, true, static_cast<std::uint32_t>(image.data.size()));
  if (!group4) entry(292, true, k > 0 ? 1 : 0);
  put_le(tiff, 0, 4);
  tiff.append(image.data);
  return tiff;
}

}  // namespace fin_ingest::scan::files
