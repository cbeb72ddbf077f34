// pictures.hpp: page pictures made by the tests: a PDF page rendered by poppler, encoded as JPEG
// or PNG with its resolution recorded.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace fin_ingest::testing {

struct Raster {
  int width = 0;
  int height = 0;
  int components = 0;  // 1 gray, 3 RGB
  std::string pixels;  // rows top first, no padding
};

// Page `page` (0-based) of the PDF at `dpi`, as gray or RGB pixels. Throws when poppler can't.
Raster render_page(std::string_view pdf, int page, double dpi, int components = 1);

std::string encode_jpeg(const Raster& raster, int dpi, int quality = 90);
std::string encode_png(const Raster& raster, int dpi);
// An uncompressed 24-bit BMP.
std::string encode_bmp(const Raster& raster);

// The bytes as a zlib stream, as PDF Flate streams hold them.
std::string zlib_of(std::string_view raw, int level = 6);

}  // namespace fin_ingest::testing
