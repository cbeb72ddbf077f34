// pictures.cpp: rendering through poppler's page renderer, encoding through libjpeg and libpng.
#include "fin_ingest/testing/pictures.hpp"

#include "fin_core/zlib.hpp"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <jpeglib.h>
#include <png.h>
#include <cstdio>

#include <memory>
#include <stdexcept>

namespace fin_ingest::testing {

Raster render_page(std::string_view pdf, int page_index, double dpi, int components) {
  // Poppler reads from the caller's bytes without copying them, so `pdf` has to stay alive as long
  // as `doc`. The page is declared after the document and is therefore destroyed before it.
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
  if (!doc) throw std::runtime_error("poppler can't read the test PDF");
  std::unique_ptr<poppler::page> page(doc->create_page(page_index));
  if (!page) throw std::runtime_error("no such page");
  poppler::page_renderer renderer;
  renderer.set_render_hints(poppler::page_renderer::antialiasing |
                            poppler::page_renderer::text_antialiasing);
  const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
  // The loop below relies on four bytes per pixel, so any other format is refused here.
  if (!image.is_valid() || image.format() != poppler::image::format_argb32)
    throw std::runtime_error("poppler rendered no picture");
  Raster r{image.width(), image.height(), components, {}};
  r.pixels.reserve(static_cast<std::size_t>(r.width) * r.height * components);
  for (int y = 0; y < r.height; ++y) {
    // Rows are located by bytes_per_row, since a stored row may be longer than the pixels in it.
    const auto* row =
        reinterpret_cast<const unsigned char*>(image.const_data() + y * image.bytes_per_row());
    for (int x = 0; x < r.width; ++x) {
      // A 32-bit ARGB value lies in memory as blue, green, red, alpha on a little-endian machine.
      // Alpha is ignored.
      const unsigned char b = row[4 * x], g = row[4 * x + 1], red = row[4 * x + 2];
      if (components == 1) {
        // The weights add up to 1000, so white stays 255; pure red gives 255 * 299 / 1000 = 76.
        r.pixels.push_back(static_cast<char>((red * 299 + g * 587 + b * 114) / 1000));
      } else {
        r.pixels.push_back(static_cast<char>(red));
        r.pixels.push_back(static_cast<char>(g));
        r.pixels.push_back(static_cast<char>(b));
      }
    }
  }
  return r;
}

// Uses libjpeg's standard error handler, which ends the process on a fatal error instead of
// returning, so there is no failure result to check.
std::string encode_jpeg(const Raster& raster, int dpi, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and may replace it as it grows; `out` and `size` are final
  // only after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(raster.width);
  cinfo.image_height = static_cast<JDIMENSION>(raster.height);
  cinfo.input_components = raster.components;
  cinfo.in_color_space = raster.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. They also reset the density
  // fields, so the resolution has to be written after this call.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Unit 1 means the densities are in dots per inch.
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(dpi);
  cinfo.Y_density = static_cast<UINT16>(dpi);
  jpeg_start_compress(&cinfo, TRUE);
  const auto stride = static_cast<std::size_t>(raster.width) * raster.components;
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
  // row. The const_cast is needed because JSAMPROW is not const; the compressor only reads the
  // row.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<char*>(raster.pixels.data() + cinfo.next_scanline * stride));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Copied before the free below, because the buffer belongs to this function and not to the
  // compressor object.
  std::string jpeg(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return jpeg;
}

namespace {

// The io pointer is the string that encode_png registers with png_set_write_fn; libpng calls this
// once per piece of output.
void append_png(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

}  // namespace

std::string encode_png(const Raster& raster, int dpi) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call jumps back here with a nonzero value, so the structures are
  // released and the failure leaves as a C++ exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng failed");
  }
  png_set_write_fn(png, &out, append_png, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width),
               static_cast<png_uint_32>(raster.height), 8,
               raster.components == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG stores whole pixels per metre, hence the rounding: 300 / 0.0254 is about 11811.02 and
  // gives 11811.
  const auto per_metre = static_cast<png_uint_32>(dpi / 0.0254 + 0.5);
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  const auto stride = static_cast<std::size_t>(raster.width) * raster.components;
  for (int y = 0; y < raster.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(raster.pixels.data() + y * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string encode_bmp(const Raster& raster) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4
  // gives 16.
  const std::size_t row = (static_cast<std::size_t>(raster.width) * 3 + 3) / 4 * 4;
  const std::size_t data_size = row * raster.height;
  std::string bmp;
  // BMP numbers are little-endian, so the lowest byte goes first whatever the machine's own order.
  auto le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  bmp += "BM";
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header. The calls
  // down to the pixel loop write those fields in their fixed order.
  le(static_cast<std::uint32_t>(54 + data_size), 4);
  le(0, 4);
  le(54, 4);
  le(40, 4);
  le(static_cast<std::uint32_t>(raster.width), 4);
  le(static_cast<std::uint32_t>(raster.height), 4);
  le(1, 2);
  le(24, 2);
  le(0, 4);
  le(static_cast<std::uint32_t>(data_size), 4);
  le(11811, 4);  // 300 dots per inch, in dots per metre
  le(11811, 4);
  le(0, 4);
  le(0, 4);
  for (int y = raster.height - 1; y >= 0; --y) {  // bottom row first
    for (int x = 0; x < raster.width; ++x) {
      // A gray raster has one value per pixel, which is repeated for all three colours; BMP wants
      // them in the order blue, green, red.
      const std::size_t at = (static_cast<std::size_t>(y) * raster.width + x) * raster.components;
      const char r = raster.pixels[at];
      const char g = raster.components == 1 ? r : raster.pixels[at + 1];
      const char b = raster.components == 1 ? r : raster.pixels[at + 2];
      bmp.push_back(b);
      bmp.push_back(g);
      bmp.push_back(r);
    }
    // Fills the row up to the padded length computed above; nothing is added when the width is a
    // multiple of four.
    bmp.append(row - static_cast<std::size_t>(raster.width) * 3, '\0');
  }
  return bmp;
}

std::string zlib_of(std::string_view raw, int level) {
  return fin_core::zlib::deflate(raw, level);
}

}  // namespace fin_ingest::testing
