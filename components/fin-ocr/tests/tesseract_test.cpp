/*
 * Renders small pages of known text, packs the pixels into picture files and scanned PDFs, and
 * checks that the recogniser returns exactly that text or the right message. The helpers build the
 * fixtures in memory, and outcome(), text() and error() turn result and expectation into prefixed
 * strings, so an empty reading can't pass for an error. Further tests cover aligned columns,
 * damaged or oversized pictures, both sides of the pixel limit, an expired time limit and several
 * threads sharing one engine. Successful readings need tesseract's English data installed where
 * the library looks for it.
 */
#include "fin_ocr/tesseract.hpp"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <libheif/heif.h>
#include <zlib.h>

#include <cstring>
#include <thread>

#include "fin_ingest/scan.hpp"
#include "fin_ingest/scan_pdf.hpp"
#include "fin_ingest/testing/pdf_objects.hpp"
#include "fin_ingest/testing/pictures.hpp"
#include "fin_ingest/testing/sanitizers.hpp"

// The fixtures' libraries keep a little memory for the life of the process: fontconfig (under
// poppler's renderer) its caches, x265 (under libheif's encoder) a table.
// The sanitizer runtime looks the hook up by this name.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(readability-identifier-naming)
  // One pattern per line, each matched against the stack of a leaked allocation, so leaks that
  // don't pass through these two libraries are still reported.
  return "leak:libfontconfig.so\nleak:libx265.so\n";
}

namespace fin_ocr {
namespace {

namespace t = fin_ingest::testing;

// The two lines are joined with a single line break, just as read_image joins the lines it finds.
constexpr std::string_view kText = "CORNER HARDWARE\nTOTAL 12.34";
constexpr std::string_view kUnreadable =
    "That picture couldn't be read: it isn't a picture, or it is damaged.";

// A receipt-sized page with large type, rendered at 200 dots per inch (800 x 300 pixels).
t::Raster receipt_raster(int components = 1) {
  // The page measures 288 x 108 points at 72 to the inch: 288 / 72 * 200 = 800 pixels across and
  // 108 / 72 * 200 = 300 down. The PDFs and limits below that name 800 and 300 depend on this.
  const std::string pdf =
      t::text_pdf({t::TextPage{{"CORNER HARDWARE", "TOTAL 12.34"}, 18, 288, 108}});
  return t::render_page(pdf, 0, 200, components);
}

std::string outcome(const tl::expected<std::string, std::string>& r) {
  return r ? "text: " + *r : "error: " + r.error();
}

std::string text(std::string_view t) {
  return "text: " + std::string(t);
}
std::string error(std::string_view e) {
  return "error: " + std::string(e);
}

// The raster must have three components, packed without padding, because the copy below takes
// width * 3 bytes for each row.
std::string encode_heic(const t::Raster& rgb) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_image* image = nullptr;
  heif_image_create(rgb.width, rgb.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                    &image);
  heif_image_add_plane(image, heif_channel_interleaved, rgb.width, rgb.height, 8);
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  // libheif may pad its rows, so they are copied one by one: the source advances by width * 3
  // bytes, the target by the stride.
  for (int y = 0; y < rgb.height; ++y)
    std::memcpy(plane + y * stride, rgb.pixels.data() + y * rgb.width * 3, rgb.width * 3);
  heif_context_encode_image(context, image, encoder, nullptr, nullptr);
  std::string out;
  // libheif hands the finished file to this callback, and the last argument of heif_context_write
  // comes back as user, here the string being filled.
  heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* user) {
                       static_cast<std::string*>(user)->append(static_cast<const char*>(data),
                                                               size);
                       return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                     }};
  heif_context_write(context, &writer, &out);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
  return out;
}

// A picture written by leptonica in one of its formats.
std::string leptonica_file(const t::Raster& gray, int format) {
  Pix* pix = pixCreate(gray.width, gray.height, 8);
  // The pixels are held as char, which may be signed; without the cast a white 0xff would arrive
  // as -1 and not 255.
  for (int y = 0; y < gray.height; ++y)
    for (int x = 0; x < gray.width; ++x)
      pixSetPixel(pix, x, y, static_cast<unsigned char>(gray.pixels[y * gray.width + x]));
  // Group 4 stores one bit per pixel, so the grey picture is split at 128 first, darker values
  // becoming black. Otherwise pixClone only adds a reference, so in both cases two pixDestroy
  // calls below are right.
  Pix* written = format == IFF_TIFF_G4 ? pixThresholdToBinary(pix, 128) : pixClone(pix);
  l_uint8* data = nullptr;
  size_t size = 0;
  pixWriteMem(&data, &size, written, format);
  // Copies the bytes out before leptonica's buffer is freed.
  std::string out(reinterpret_cast<char*>(data), size);
  lept_free(data);
  pixDestroy(&written);
  pixDestroy(&pix);
  return out;
}

// A one-page PDF holding one image stream.
std::string image_pdf(const std::string& entries, const std::string& data) {
  // Objects are numbered from 1 in the order listed, and references such as 4 0 R rely on it, so a
  // new object belongs at the end. The cm operator stretches the image's unit square over the 288
  // x 108 page.
  return t::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 288 108] /Resources << /XObject << /Im0 4 0 "
      "R >> >> /Contents 5 0 R >>",
      t::stream_object("/Type /XObject /Subtype /Image " + entries, data),
      t::stream_object("", "q 288 0 0 108 0 0 cm /Im0 Do Q"),
  });
}

// The one picture of a scanned PDF's only page.
std::string picture_of(const std::string& pdf) {
  const auto pages = fin_ingest::scan::pictures_by_page(pdf);
  // Anything but one page with one picture gives an empty string, which the recogniser then
  // reports as unreadable, so the case fails with a plain message.
  if (pages.size() != 1 || pages[0].size() != 1) return {};
  return pages[0][0];
}

// Each row of an all-white Group 4 fax image is one "vertical 0" code (a single 1 bit), and
// the data ends with two end-of-line codes.
std::string blank_group4(int rows) {
  // For 40 rows this makes 40 + 24 = 64 bits, or 8 bytes: five of 0xff, then 00 10 01.
  std::string bits(static_cast<std::size_t>(rows), '1');
  bits += "000000000001000000000001";
  std::string out((bits.size() + 7) / 8, '\0');
  // Bits fill each byte from the highest down: bit 9 goes into byte 1 as 0x80 >> 1 = 0x40.
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
  return out;
}

TEST(Tesseract, ReadsEveryPictureFormatAndScannedPages) {
  const t::Raster gray = receipt_raster(1);
  const t::Raster rgb = receipt_raster(3);
  const auto scanned = fin_ingest::scan_pdf::jpegs_to_pdf({{t::encode_jpeg(rgb, 200)}});
  ASSERT_TRUE(scanned);
  const std::string flate_pdf = image_pdf(
      "/Width 800 /Height 300 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter "
      "/FlateDecode",
      t::zlib_of(gray.pixels));
  // A negative K selects Group 4. Width and Columns must agree, and so must Height, Rows and the
  // 40 coded rows.
  const std::string fax_pdf = image_pdf(
      "/Width 1728 /Height 40 /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 "
      "/Columns 1728 /Rows 40 >>",
      blank_group4(40));
  const std::pair<std::string, std::string> cases[] = {
      {"png", t::encode_png(gray, 200)},
      {"jpeg", t::encode_jpeg(rgb, 200)},
      {"bmp", t::encode_bmp(rgb)},
      {"gif", leptonica_file(gray, IFF_GIF)},
      {"tiff group 4", leptonica_file(gray, IFF_TIFF_G4)},
      {"heic", encode_heic(rgb)},
      {"jpeg page of a scanned pdf", picture_of(*scanned)},
      {"flate page of a scanned pdf", picture_of(flate_pdf)},
  };
  const Tesseract engine;
  for (const auto& [name, picture] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(outcome(engine.read_image(picture)), text(kText));
  }
  // A blank fax page reads as no text: the TIFF made around the fax data decodes.
  EXPECT_EQ(outcome(engine.read_image(picture_of(fax_pdf))), text(""));
  // A white picture of 64 x 64 = 4096 one-byte pixels: a sound picture without text is a success
  // with empty text, not an error.
  EXPECT_EQ(outcome(engine.read_image(
                t::encode_png(t::Raster{64, 64, 1, std::string(4096, '\xff')}, 200))),
            text(""));
}

// Makes a PNG whose header claims any size while its data holds only 1000 bytes, so a refusal as
// too large has to come from the header alone.
std::string png_declaring(std::uint32_t width, std::uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8), header;
  // PNG stores numbers with the highest byte first: 30000 becomes 00 00 75 30.
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>(v >> shift));
  // The explicit length keeps the zero bytes, at which a plain literal would end. With the two
  // sizes they fill the 13 bytes of the header chunk.
  header += std::string("\x08\x00\x00\x00\x00", 5);
  fin_ingest::scan::chunk(png, "IHDR", header);
  fin_ingest::scan::chunk(png, "IDAT", t::zlib_of(std::string(1000, '\0')));
  fin_ingest::scan::chunk(png, "IEND", "");
  return png;
}

TEST(Tesseract, APrintedLineStaysOneLineAcrossColumns) {
  // Rows of a statement: aligned columns must not come back as one block per column.
  std::vector<std::string> rows, want;
  // The rows are printed with three spaces between columns but expected back with one, since
  // recognised words are joined by single spaces. For i = 1 the wanted line is "01/11/2026 STORE
  // #1007 -13.45".
  for (int i = 0; i < 4; ++i) {
    const std::string day = "01/1" + std::to_string(i) + "/2026";
    const std::string store = "STORE #" + std::to_string(1000 + 7 * i);
    const std::string amount = "-" + std::to_string(10 + 3 * i) + ".45";
    rows.push_back(day + "   " + store + "   " + amount);
    want.push_back(day + " " + store + " " + amount);
  }
  const std::string pdf = t::text_pdf({t::TextPage{rows, 12, 400, 130}});
  const std::string png = t::encode_png(t::render_page(pdf, 0, 200), 200);
  EXPECT_EQ(outcome(Tesseract().read_image(png)),
            text(want[0] + "\n" + want[1] + "\n" + want[2] + "\n" + want[3]));
}

TEST(Tesseract, RefusesWhatItCannotSafelyRead) {
  const std::string jpeg = t::encode_jpeg(receipt_raster(3), 200);
  const std::string too_large = "That picture is too large to read (more than 100 megapixels).";
  // 10000 x 10001 is 100'010'000 pixels, just over the default limit. The "ftypheic" bytes pass
  // is_heif, so that refusal comes from libheif. Their literal is split because \x18f would be
  // read as one hex escape, and its length is given because it begins with zero bytes.
  const std::pair<std::string, std::string> cases[] = {
      {jpeg.substr(0, jpeg.size() * 6 / 10), error(kUnreadable)},  // cut short
      {png_declaring(30000, 30000), error(too_large)},
      {png_declaring(10000, 10001), error(too_large)},
      {"hello", error(kUnreadable)},
      {"", error(kUnreadable)},
      {std::string("\0\0\0\x18"
                   "ftypheic",
                   12) +
           std::string(40, 'x'),
       error(kUnreadable)},
  };
  const Tesseract engine;
  for (const auto& [picture, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(outcome(engine.read_image(picture)), want);
  }
}

TEST(Tesseract, DeclaredSizeLimitAndTimeLimit) {
  const std::string png = t::encode_png(receipt_raster(), 200);
  Limits exact;
  // A picture of exactly the limit is still read; only more pixels than that are refused.
  exact.max_pixels = 800 * 300;
  EXPECT_EQ(outcome(Tesseract(exact).read_image(png)), text(kText));
  Limits one_less = exact;
  // The limit is now 239'999, which whole-number division by a million turns into the 0 of the
  // message.
  one_less.max_pixels = 800 * 300 - 1;
  EXPECT_EQ(outcome(Tesseract(one_less).read_image(png)),
            error("That picture is too large to read (more than 0 megapixels)."));
  // A reading that runs out of time gives the empty text, not an error, and the engine goes on.
  Limits no_time;
  no_time.wall_time = std::chrono::seconds(0);
  EXPECT_EQ(outcome(Tesseract(no_time).read_image(png)), text(""));
  EXPECT_EQ(outcome(Tesseract().read_image(png)), text(kText));
}

TEST(Tesseract, ReadsFromSeveralThreadsAtOnce) {
#ifdef MARLOW_ASAN
  // Ends the test here, so nothing below runs in such a build.
  GTEST_SKIP() << "fork beside allocating threads is not safe under this address sanitizer";
#endif
  const std::string png = t::encode_png(receipt_raster(), 200);
  const auto engine = system_engine();
  // Sized before the threads start, because each keeps a reference to its own element and growing
  // the vector would move them. Separate elements need no lock, and the results are read only
  // after the joins.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results)
    threads.emplace_back([&engine, &png, &r] { r = outcome(engine->read_image(png)); });
  for (auto& th : threads) th.join();
  for (const auto& r : results) EXPECT_EQ(r, text(kText));
}

}  // namespace
}  // namespace fin_ocr
