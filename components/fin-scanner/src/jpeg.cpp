// jpeg.cpp: SANE frames to JPEG pictures, in memory, with libjpeg. libjpeg reports errors by
// calling back; the callback jumps out of the encoder, so no C++ object lives across it.
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // before jpeglib.h, which needs FILE and size_t
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "fin_scanner/sane.hpp"

namespace fin_scanner::sane {

namespace {

// `mgr` has to stay the first member: libjpeg hands back only a pointer to it, and `on_error`
// casts that pointer to the whole struct to reach `jump` and `message`.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegError*>(c->err);
  (*c->err->format_message)(c, e->message);
  // libjpeg requires that error_exit never returns, and its default handler ends the process. The
  // text is formatted before the jump, while the failing call's details are still in place.
  std::longjmp(e->jump, 1);
}
void on_message(j_common_ptr) {}  // warnings are not printed

// Encodes 8-bit rows; on failure fills `message` and returns false.
bool encode(const unsigned char* pixels, int width, int height, int channels, unsigned int density,
            unsigned char** out, unsigned long* size, char* message) {
  jpeg_compress_struct cinfo;
  JpegError err;
  // jpeg_std_error fills in every handler, including the format_message that `on_error` calls, so
  // the two overrides must come after it.
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = on_error;
  err.mgr.output_message = on_message;
  // setjmp returns 0 on the way in and 1 when `on_error` jumps back here. It has to run before the
  // first libjpeg call that can fail.
  if (setjmp(err.jump)) {
    std::memcpy(message, err.message, JMSG_LENGTH_MAX);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = channels;
  cinfo.in_color_space = channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // Picks its defaults from in_color_space, so that is set first; quality and density come after,
  // or they would be overwritten.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = static_cast<UINT16>(density);
  cinfo.Y_density = static_cast<UINT16>(density);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes a non-const row but only reads it. next_scanline moves on with each row
    // written, which is what ends the loop.
    JSAMPROW row = const_cast<unsigned char*>(pixels + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// One sample of line `line` at sample index `i` (pixel * channels + channel), as 8 bits.
unsigned char sample(const Frame& f, const unsigned char* line, std::size_t i) {
  switch (f.depth) {
    case 1: {
      // The leftmost sample is the top bit: sample 10 is in byte 1, shifted right by 5.
      const bool set = (line[i / 8] >> (7 - i % 8)) & 1;
      if (f.channels == 1) return set ? 0 : 255;  // a set bit is black in grey
      return set ? 255 : 0;
    }
    case 16: {
      std::uint16_t v;
      // The samples are in the machine's own byte order, so the shift below keeps the high byte on
      // any host: 0x12FF gives 0x12.
      std::memcpy(&v, line + 2 * i, 2);
      return static_cast<unsigned char>(v >> 8);
    }
    default:
      return line[i];
  }
}

}  // namespace

tl::expected<std::string, std::string> to_jpeg(const Frame& f, double dpi) {
  if ((f.channels != 1 && f.channels != 3) || (f.depth != 1 && f.depth != 8 && f.depth != 16) ||
      f.pixels_per_line < 0 || f.bytes_per_line < 0)
    return tl::unexpected(std::string("the scanner sent a picture in a form it can't be read in"));
  const std::size_t samples =
      static_cast<std::size_t>(f.pixels_per_line) * static_cast<std::size_t>(f.channels);
  const std::size_t bpl = static_cast<std::size_t>(f.bytes_per_line);
  // A line may be longer than its samples need, but not shorter: 100 grey pixels at depth 1 need
  // 13 bytes.
  if ((samples * static_cast<std::size_t>(f.depth) + 7) / 8 > bpl)
    return tl::unexpected(std::string("the scanner sent a picture in a form it can't be read in"));
  // An incomplete last line is dropped: 2500 bytes at 1000 a line make 2 lines.
  const std::size_t lines = bpl == 0 ? 0 : f.data.size() / bpl;
  // No pixels is a success with an empty string, which the scan loop leaves out of its pages.
  if (samples == 0 || lines == 0) return std::string();
  if (f.pixels_per_line > JPEG_MAX_DIMENSION || lines > JPEG_MAX_DIMENSION)
    return tl::unexpected(std::string("the scanned picture is too large"));

  // Packed without the padding of the device's lines, as `encode` steps by width times channels.
  std::vector<unsigned char> rows(samples * lines);
  const auto* data = reinterpret_cast<const unsigned char*>(f.data.data());
  for (std::size_t y = 0; y < lines; ++y) {
    const unsigned char* line = data + y * bpl;
    unsigned char* out = rows.data() + y * samples;
    if (f.depth == 8) {
      std::memcpy(out, line, samples);
    } else {
      for (std::size_t i = 0; i < samples; ++i) out[i] = sample(f, line, i);
    }
  }
  const double rounded = std::round(dpi);
  // The JPEG header holds density in 16 bits, so 0.4 becomes 1 and 70000 becomes 65535.
  const unsigned int density = rounded < 1       ? 1u
                               : rounded > 65535 ? 65535u
                                                 : static_cast<unsigned>(rounded);
  // Null and zero make jpeg_mem_dest allocate the buffer itself, with malloc, hence std::free
  // rather than delete.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  const bool ok = encode(rows.data(), f.pixels_per_line, static_cast<int>(lines), f.channels,
                         density, &buffer, &size, message);
  std::string out;
  if (ok) out.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  if (!ok) return tl::unexpected(std::string(message));
  return out;
}

}  // namespace fin_scanner::sane
