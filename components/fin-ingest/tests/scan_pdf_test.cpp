/*
 * Small hand-built JPEG headers are used to check how a picture's size and resolution are read,
 * and then how a list of such pictures becomes a PDF with one page each. The builders nest: be16
 * makes numbers, segment wraps a payload, jfif and frame fill in the payloads, and jpeg adds the
 * start and end markers. No real image data is needed because the code under test reads the
 * headers and copies the rest. The finished PDF is checked by its text and by reading its pages
 * back.
 */
#include "fin_ingest/scan_pdf.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fin_ingest/split.hpp"

namespace fin_ingest::scan_pdf {
namespace {

// The high byte comes first, so 2550 becomes 09 F6. Values above 65535 would lose their upper
// bits.
std::string be16(unsigned v) {
  return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// A segment: marker, big-endian length (counting itself), payload.
std::string segment(unsigned char marker, const std::string& payload) {
  return std::string{'\xFF', static_cast<char>(marker)} + be16(payload.size() + 2) + payload;
}

// Units 1 means dots per inch, 2 dots per centimetre, and 0 only an aspect ratio. The density is
// written twice, across and down, and the two zero bytes say there is no thumbnail. The literal
// needs its length of 7 because it holds a nul.
std::string jfif(unsigned char units, unsigned density) {
  return segment(0xE0, std::string("JFIF\0\x01\x02", 7) + static_cast<char>(units) + be16(density) +
                           be16(density) + std::string(2, '\0'));
}

// JPEG stores the height before the width, after one byte for the sample precision. Three bytes
// follow for each component, here just filler.
std::string frame(unsigned char marker, unsigned width, unsigned height, unsigned char comps) {
  return segment(marker, std::string(1, '\x08') + be16(height) + be16(width) +
                             static_cast<char>(comps) + std::string(3 * comps, '\x11'));
}

// Enough of a JPEG for its headers: start, the given segments, some data, end.
std::string jpeg(const std::string& segments) {
  // The filler holds no FF byte, so nothing in it can be taken for a marker.
  return "\xFF\xD8" + segments + std::string(16, '\x55') + "\xFF\xD9";
}

std::string size_of(std::string_view bytes) {
  const auto s = jpeg_size(bytes);
  return s ? std::to_string(s->width) + "x" + std::to_string(s->height) + "x" +
                 std::to_string(s->components)
           : "none";
}

TEST(JpegSize, ReadsTheFrameHeader) {
  // The size comes from the first frame header, whichever kind of frame it is, and other segments
  // are stepped over by their length. A width or height of zero, a missing frame or a header that
  // runs off the end gives no size.
  const std::pair<std::string, std::string> cases[] = {
      {jpeg(jfif(1, 300) + frame(0xC0, 2550, 3300, 3)), "2550x3300x3"},
      {jpeg(frame(0xC2, 640, 480, 1)), "640x480x1"},  // progressive
      // A DHT segment (C4) and the C8 and CC markers are skipped, not read as frames.
      {jpeg(segment(0xC4, std::string(20, '\x01')) + segment(0xC8, std::string(7, '\x02')) +
            segment(0xCC, "\x03\x04") + frame(0xC1, 10, 20, 4)),
       "10x20x4"},
      // Fill bytes and markers without a length.
      {"\xFF\xD8\xFF\xFF\xFF\xD0\x00\xFF\x01" + frame(0xC0, 7, 9, 1) + "\xFF\xD9", "7x9x1"},
      {jpeg(frame(0xC0, 0, 480, 3)), "none"},
      {jpeg(frame(0xC0, 640, 0, 3)), "none"},
      {jpeg(jfif(1, 300)), "none"},
      {"\x89PNG\r\n\x1a\n" + std::string(40, '\0'), "none"},
      {"\xFF\xD8\xFF\xC0\x00", "none"},
      // A frame header cut short.
      {std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x01", 8), "none"},
      // A segment length pointing past the end.
      {std::string("\xFF\xD8\xFF\xE1\xFF\xF0", 6) + std::string(10, '\0'), "none"},
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(size_of(bytes), want);
  }
}

TEST(JpegSize, ResolutionComesFromAPlausibleJfifDensity) {
  // Without a usable density the resolution is 150. That covers 72 and 2400 as implausible, units
  // 0 as no real density, and a missing JFIF segment; 1200 is still accepted. A density per
  // centimetre is multiplied by 2.54, so 118 becomes 299.72.
  const std::pair<std::string, float> cases[] = {
      {jpeg(jfif(1, 300) + frame(0xC0, 1, 1, 1)), 300.0f},
      {jpeg(jfif(1, 72) + frame(0xC0, 1, 1, 1)), 150.0f},
      {jpeg(jfif(1, 2400) + frame(0xC0, 1, 1, 1)), 150.0f},
      {jpeg(jfif(1, 1200) + frame(0xC0, 1, 1, 1)), 1200.0f},
      {jpeg(jfif(2, 118) + frame(0xC0, 1, 1, 1)), 118 * 2.54f},
      {jpeg(jfif(0, 300) + frame(0xC0, 1, 1, 1)), 150.0f},
      {jpeg(frame(0xC0, 1, 1, 1)), 150.0f},
  };
  for (const auto& [bytes, want] : cases) EXPECT_FLOAT_EQ(resolution(bytes), want);
}

std::string error_of(const std::vector<std::string>& pages) {
  const auto r = jpegs_to_pdf(pages);
  return r ? "ok" : r.error();
}

TEST(JpegsToPdf, RefusesWhatIsNoScan) {
  const std::string page = jpeg(frame(0xC0, 100, 100, 3));
  EXPECT_EQ(error_of({}), "Take at least one page.");
  EXPECT_EQ(error_of(std::vector<std::string>(201, "not read before the count")),
            "A scan can have at most 200 pages.");
  EXPECT_EQ(error_of({page, "\x89PNG\r\n\x1a\n" + std::string(40, '\0')}),
            "Page 2 isn't a JPEG picture.");
  // A proper JPEG start is not enough: without a usable size the page could not be laid out. The
  // message counts pages from 1.
  EXPECT_EQ(error_of({page, jpeg(frame(0xC0, 0, 100, 3))}), "Page 2 isn't a JPEG picture.");
  EXPECT_EQ(error_of({page}), "ok");
}

TEST(JpegsToPdf, OnePagePerPictureSizedByItsResolution) {
  // Page sizes are in points, 72 to the inch. At 300 dots per inch 2550 x 3300 gives 612 x 792;
  // the second picture has no density, so at 150 it comes out twice as large each way. Component
  // counts of 3, 1 and 4 lead to RGB, gray and CMYK.
  const std::vector<std::string> pages = {
      jpeg(jfif(1, 300) + frame(0xC0, 2550, 3300, 3)),
      jpeg(frame(0xC0, 2550, 3300, 1)),
      jpeg(jfif(2, 118) + frame(0xC0, 1000, 500, 4)),
  };
  const auto pdf = jpegs_to_pdf(pages);
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_TRUE(pdf->starts_with("%PDF-1.5\n"));
  // Object 1 is the page tree. Each picture then adds three objects, image, contents and page,
  // which puts the pages at 4, 7 and 10 and the catalog at 11. The trailer's size is 12 because
  // object 0 counts too.
  const std::string_view expected[] = {
      "1 0 obj\n<< /Type /Pages /Kids [4 0 R 7 0 R 10 0 R] /Count 3 >>",
      "2 0 obj\n<< /Type /XObject /Subtype /Image /Width 2550 /Height 3300 /ColorSpace "
      "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ",
      "q\n612.0 0 0 792.0 0 0 cm\n/Im0 Do\nQ\n",
      "4 0 obj\n<< /Type /Page /Parent 1 0 R /MediaBox [0 0 612.0 792.0] /Contents 3 0 R "
      "/Resources << /XObject << /Im0 2 0 R >> >> >>",
      "/ColorSpace /DeviceGray",
      "[0 0 1224.0 1584.0]",
      "/ColorSpace /DeviceCMYK",
      "[0 0 240.2242 120.1121]",  // 118 dots per centimetre, 299.72 per inch
      "11 0 obj\n<< /Type /Catalog /Pages 1 0 R >>",
      "trailer\n<< /Size 12 /Root 11 0 R >>",
  };
  for (auto piece : expected) EXPECT_NE(pdf->find(piece), std::string::npos) << piece;
  // The pictures are embedded unchanged, and the file reads back with its three pages.
  for (const auto& page : pages) EXPECT_NE(pdf->find(page), std::string::npos);
  EXPECT_EQ(split::page_texts(*pdf).size(), 3u);
  // The same pictures give the same bytes each time, so nothing in the file may depend on the time
  // or on chance.
  EXPECT_EQ(*jpegs_to_pdf(pages), *pdf);
}

TEST(JpegsToPdf, TwoHundredPagesMakeSixHundredAndTwoObjects) {
  // This is the largest scan allowed. One page tree, 200 times three objects and the catalog make
  // 602, and the size is again one higher.
  const std::vector<std::string> pages(200, jpeg(frame(0xC0, 10, 10, 3)));
  const auto pdf = jpegs_to_pdf(pages);
  ASSERT_TRUE(pdf);
  EXPECT_NE(pdf->find("trailer\n<< /Size 603 /Root 602 0 R >>"), std::string::npos);
  EXPECT_NE(pdf->find("/Count 200 >>"), std::string::npos);
  EXPECT_EQ(split::page_texts(*pdf).size(), 200u);
}

}  // namespace
}  // namespace fin_ingest::scan_pdf
