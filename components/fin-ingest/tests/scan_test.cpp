/*
 * PDFs with embedded images are assembled object by object, and the picture files that
 * page_pictures and pictures_by_page pull out of them are checked. JPEG data should pass through
 * as it is, deflated samples should come out as PNG, and fax data should be wrapped as TIFF;
 * images that cannot be carried over are skipped without an error. The describe helper decodes
 * each picture's headers into one line, so the main table can compare very different formats. The
 * remaining tests cover exact pixel bytes, grouping by page and the size limit of inflate_at_most.
 */
#include "fin_ingest/scan.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

#include "fin_ingest/testing/pdf_objects.hpp"
#include "fin_ingest/testing/pictures.hpp"

namespace fin_ingest::scan {
namespace {

using testing::pdf_from_objects;
using testing::stream_object;
using testing::zlib_of;

// Pages of images: each image is the text of its stream object; `extra` objects follow them and
// are numbered from 3 + pages + images.
std::string image_pdf(const std::vector<std::vector<std::string>>& pages,
                      const std::vector<std::string>& extra = {}) {
  // An object's number is its index plus one. The second entry, the page tree, stays empty until
  // the page numbers it must list are known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::size_t total = 0;
  for (const auto& p : pages) total += p.size();
  // Numbers 1 and 2 are the catalog and page tree and the pages come next, so the first image is 3
  // plus the number of pages. With one page that is object 4.
  std::size_t next_image = 3 + pages.size();
  std::string kids;
  for (const auto& p : pages) {
    std::string names;
    // Names restart at /Im0 on each page, while the object numbers run on across pages.
    for (std::size_t i = 0; i < p.size(); ++i)
      names += "/Im" + std::to_string(i) + " " + std::to_string(next_image++) + " 0 R ";
    // This is the number the page is about to get, so it has to be taken before the push_back
    // below.
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << "
        "/XObject << " +
        names + ">> >> >>");
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  // The images must be appended in the same page order in which they were numbered above, or the
  // references would point to the wrong objects.
  for (const auto& p : pages) objects.insert(objects.end(), p.begin(), p.end());
  objects.insert(objects.end(), extra.begin(), extra.end());
  // If this count is off, the numbers handed out no longer match the objects' places.
  EXPECT_EQ(objects.size(), 2 + pages.size() + total + extra.size());
  return pdf_from_objects(objects);
}

// One page with one image; extra objects are numbered 5, 6, ...
std::string one_image(const std::string& entries, const std::string& data,
                      const std::vector<std::string>& extra = {}) {
  return image_pdf({{stream_object("/Type /XObject /Subtype /Image " + entries, data)}}, extra);
}

// The cast keeps bytes from 0x80 up from being sign-extended and spoiling the higher bits. The
// caller makes sure that four bytes are there.
std::uint32_t be32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The chunks of a PNG file by type, each checked against its CRC.
std::map<std::string, std::string> png_chunks(std::string_view png) {
  // A chunk type that occurs again replaces the earlier one, so each type is expected once.
  std::map<std::string, std::string> chunks;
  EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
  // Twelve bytes is the smallest chunk: four each for length, type and CRC around empty data.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = be32(png, at);
    const std::string type(png.substr(at + 4, 4));
    const std::string data(png.substr(at + 8, length));
    // A PNG CRC covers the type and the data but not the length field, so it starts at offset 4
    // and runs over length + 4 bytes.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    EXPECT_EQ(be32(png, at + 8 + length), crc) << type;
    chunks[type] = data;
    at += 12 + length;
  }
  return chunks;
}

// "png 100x50 bits 8 type 2 rows 50 of 301 filters 0 palette 0", "tiff ..." or "jpeg 9 bytes".
std::string describe(const std::string& picture) {
  if (picture.starts_with("\xFF\xD8")) return "jpeg " + std::to_string(picture.size()) + " bytes";
  // "II" marks a little-endian TIFF, so its numbers are read low byte first, unlike those of a
  // PNG. Its directory follows the 8-byte header directly.
  if (picture.starts_with("II*")) {
    // Only the low byte of the entry count is read, which is enough for the nine or ten entries
    // expected here.
    const std::uint32_t entries = static_cast<unsigned char>(picture[8]);
    std::string out = "tiff entries " + std::to_string(entries);
    for (std::uint32_t e = 0; e < entries; ++e) {
      // Entries are 12 bytes each and start after the header and the two-byte count. With ten
      // entries and the four-byte link that ends the directory, the image data starts at 8 + 2 +
      // 120 + 4 = 134, the value expected for tag 273; with nine entries it is 122.
      const std::size_t at = 10 + 12 * e;
      const unsigned tag = static_cast<unsigned char>(picture[at]) |
                           static_cast<unsigned char>(picture[at + 1]) << 8;
      std::uint32_t value = 0;
      // The value fills the last four bytes of an entry and is built from its highest byte down. A
      // 16-bit value reads correctly because the two bytes after it are zero.
      for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(picture[at + 8 + i]);
      out += " " + std::to_string(tag) + "=" + std::to_string(value);
    }
    return out;
  }
  auto chunks = png_chunks(picture);
  // The reference stays valid although later lookups may add entries, since a std::map does not
  // move its elements.
  const std::string& ihdr = chunks["IHDR"];
  const std::uint32_t h = be32(ihdr, 4);
  const auto scanlines = inflate_at_most(chunks["IDAT"], 1 << 26);
  std::string filters;
  // The check on h prevents a division by zero. Data that does not divide into whole rows leaves
  // filters empty, so the line lacks its "rows" part and cannot match.
  if (scanlines && h > 0 && scanlines->size() % h == 0) {
    // A row includes its leading filter byte: 100 RGB pixels take 1 + 300 = 301 bytes, 80 pixels
    // at one bit 1 + 10, and 10 pixels at four bits 1 + 5.
    const std::size_t row = scanlines->size() / h;
    // The set lists each filter type once, so "filters 0" means that all rows are unfiltered.
    std::set<int> seen;
    for (std::size_t y = 0; y < h; ++y)
      seen.insert(static_cast<unsigned char>((*scanlines)[y * row]));
    for (int f : seen) filters += std::to_string(f);
    filters = "rows " + std::to_string(h) + " of " + std::to_string(row) + " filters " + filters;
  }
  // In the PNG header the width is at offset 0, the height at 4, the bit depth at 8 and the colour
  // type at 9. Palette entries take three bytes each.
  return "png " + std::to_string(be32(ihdr, 0)) + "x" + std::to_string(h) + " bits " +
         std::to_string(static_cast<int>(ihdr[8])) + " type " +
         std::to_string(static_cast<int>(ihdr[9])) + " " + filters + " palette " +
         std::to_string(chunks.count("PLTE") ? chunks["PLTE"].size() / 3 : 0);
}

std::string describe_all(const std::vector<std::string>& pictures) {
  if (pictures.empty()) return "none";
  std::string out;
  for (const auto& p : pictures) out += (out.empty() ? "" : "; ") + describe(p);
  return out;
}

// Only the start looks like a JPEG. That is enough, because the data is checked by its first bytes
// and otherwise passed on unchanged.
const std::string kJpeg = "\xFF\xD8\xFF\xE0 fake jpeg";

// For fax images the decode parameters win over the image's own entries: /Columns 816 and /Rows 12
// replace 800 and 10. A column count of 0 falls back to the image's width, and parameters that are
// not read leave the standard 1728. A negative /K selects compression 4; otherwise it is 3 with an
// extra tag 292, whose value is 1 when /K is positive. A side of 20000 is the largest accepted for
// any kind of picture.
TEST(ScannedPictures, EachQualifyingImageBecomesOnePictureFile) {
  const std::string rgb_rows = zlib_of(std::string(50 * 300, '\x7F'));
  std::string png_rows;
  // These rows already carry PNG filter bytes, type 2, as a stream with predictor 15 does. The
  // rows in rgb_rows have none.
  for (int y = 0; y < 50; ++y) png_rows += '\x02' + std::string(300, '\x01');
  const std::string flat_rgb = "/Width 100 /Height 50 /BitsPerComponent 8 /Filter /FlateDecode ";
  const std::string one_bit = zlib_of(std::string(10 * 10, '\xAA'));  // 80 x 10 at 1 bit
  const std::string gray1 = "/Width 80 /Height 10 /BitsPerComponent 1 /Filter /FlateDecode ";
  const std::string nibbles = zlib_of(std::string(10 * 5, '\x12'));  // 10 x 10 at 4 bits
  // Sixteen colours of three bytes, just enough for an indexed colour space whose highest index is
  // 15.
  const std::string rgb16(48, 'p');

  // Plain rows get filter 0. Predictor 2 stores differences from the pixel to the left, which
  // PNG's filter 1 expresses directly, so the data need not be recomputed; predictor 15 keeps the
  // filters it has. An inverted one-bit image becomes a palette image of two colours. Palettes are
  // filled up to what the bit depth can address, so 16 colours at eight bits give 256 entries. The
  // row length outweighs a stated CMYK space: 300 bytes for 100 pixels can only be three
  // components.
  const std::pair<std::string, std::string> cases[] = {
      {one_image("/Filter /DCTDecode", kJpeg), "jpeg " + std::to_string(kJpeg.size()) + " bytes"},
      {one_image("/Filter [/DCTDecode]", kJpeg), "jpeg " + std::to_string(kJpeg.size()) + " bytes"},
      {one_image("/Filter /DCTDecode", "not a jpeg"), "none"},
      {one_image("/Filter [/FlateDecode /DCTDecode]", zlib_of(kJpeg)), "none"},
      {one_image("/Filter /JPXDecode", kJpeg), "none"},
      {one_image("/Width 1 /Height 1", "\x01"), "none"},  // no filter at all
      {one_image(flat_rgb + "/ColorSpace /DeviceRGB", rgb_rows),
       "png 100x50 bits 8 type 2 rows 50 of 301 filters 0 palette 0"},
      {one_image(flat_rgb + "/ColorSpace /DeviceRGB /DecodeParms << /Predictor 2 >>", rgb_rows),
       "png 100x50 bits 8 type 2 rows 50 of 301 filters 1 palette 0"},
      {one_image(flat_rgb + "/ColorSpace /RGB /DecodeParms [<< /Predictor 15 >>]",
                 zlib_of(png_rows)),
       "png 100x50 bits 8 type 2 rows 50 of 301 filters 2 palette 0"},
      {one_image(flat_rgb + "/ColorSpace /DeviceRGB /DecodeParms << /Predictor 3 >>", rgb_rows),
       "none"},
      {one_image(gray1 + "/ColorSpace /DeviceGray /DecodeParms << /Predictor 2 >>", one_bit),
       "none"},  // the TIFF predictor only at 8 bits
      {one_image(gray1 + "/ColorSpace /DeviceGray /Decode [1 0]", one_bit),
       "png 80x10 bits 1 type 3 rows 10 of 11 filters 0 palette 2"},
      {one_image(gray1 + "/ColorSpace /CalGray /Decode [1.0 0]", one_bit),
       "png 80x10 bits 1 type 3 rows 10 of 11 filters 0 palette 2"},
      {one_image(gray1 + "/ColorSpace /DeviceGray", one_bit),
       "png 80x10 bits 1 type 0 rows 10 of 11 filters 0 palette 0"},
      {one_image(gray1 + "/ColorSpace [/ICCBased 5 0 R]", one_bit,
                 {stream_object("/N 1", "profile")}),
       "png 80x10 bits 1 type 0 rows 10 of 11 filters 0 palette 0"},
      {one_image("/Width 10 /Height 10 /BitsPerComponent 4 /Filter /FlateDecode "
                 "/ColorSpace [/Indexed /DeviceRGB 15 <" +
                     std::string(96, 'a') + ">]",
                 nibbles),
       "png 10x10 bits 4 type 3 rows 10 of 6 filters 0 palette 16"},
      {one_image("/Width 10 /Height 10 /BitsPerComponent 8 /Filter /FlateDecode "
                 "/ColorSpace 5 0 R",
                 zlib_of(std::string(100, '\x03')),
                 {"[/Indexed [/DeviceRGB] 15 6 0 R]",
                  stream_object("/Filter /FlateDecode", zlib_of(rgb16))}),
       "png 10x10 bits 8 type 3 rows 10 of 11 filters 0 palette 256"},
      // A palette shorter than hival + 1 entries, a CMYK base, or no array: skipped.
      {one_image("/Width 10 /Height 10 /BitsPerComponent 8 /Filter /FlateDecode "
                 "/ColorSpace [/Indexed /DeviceRGB 15 <aabbcc>]",
                 zlib_of(std::string(100, '\x03'))),
       "none"},
      {one_image("/Width 10 /Height 10 /BitsPerComponent 8 /Filter /FlateDecode "
                 "/ColorSpace [/Indexed /DeviceCMYK 0 <aabbccdd>]",
                 zlib_of(std::string(100, '\x03'))),
       "none"},
      {one_image("/Width 10 /Height 10 /BitsPerComponent 8 /Filter /FlateDecode "
                 "/ColorSpace /Indexed",
                 zlib_of(std::string(100, '\x03'))),
       "none"},
      // Without a colour space the rows tell: three components are RGB, four (CMYK) are not.
      {one_image(flat_rgb, rgb_rows),
       "png 100x50 bits 8 type 2 rows 50 of 301 filters 0 palette 0"},
      {one_image(flat_rgb, zlib_of(std::string(50 * 400, 'c'))), "none"},
      {one_image(flat_rgb + "/ColorSpace /DeviceCMYK", rgb_rows),
       "png 100x50 bits 8 type 2 rows 50 of 301 filters 0 palette 0"},
      {one_image(flat_rgb + "/ColorSpace /DeviceGray", rgb_rows), "none"},
      // More than expected, not a whole number of rows, or not a zlib stream: skipped.
      {one_image(flat_rgb + "/ColorSpace /DeviceRGB", zlib_of(std::string(50 * 300 + 1, 'x'))),
       "none"},
      {one_image(flat_rgb + "/ColorSpace /DeviceGray", zlib_of(std::string(50 * 100 - 1, 'x'))),
       "none"},
      {one_image(flat_rgb + "/ColorSpace /DeviceRGB", "not zlib"), "none"},
      {one_image("/Width 20000 /Height 1 /BitsPerComponent 1 /Filter /FlateDecode "
                 "/ColorSpace /DeviceGray",
                 zlib_of(std::string(2500, '\0'))),
       "png 20000x1 bits 1 type 0 rows 1 of 2501 filters 0 palette 0"},
      {one_image("/Width 20001 /Height 1 /BitsPerComponent 8 /Filter /FlateDecode "
                 "/ColorSpace /DeviceGray",
                 zlib_of(std::string(20001, '\0'))),
       "none"},
      {one_image("/Width 1728 /Height 10 /Filter /CCITTFaxDecode", "fax"),
       "tiff entries 10 256=1728 257=10 258=1 259=3 262=0 273=134 277=1 278=10 279=3 292=0"},
      {one_image("/Width 800 /Height 10 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns "
                 "816 /Rows 12 /BlackIs1 true >>",
                 "fax"),
       "tiff entries 9 256=816 257=12 258=1 259=4 262=1 273=122 277=1 278=12 279=3"},
      {one_image("/Width 800 /Height 10 /Filter /CCITTFaxDecode /DecodeParms << /K 4 /Columns 0 "
                 ">>",
                 "fax"),
       "tiff entries 10 256=800 257=10 258=1 259=3 262=0 273=134 277=1 278=10 279=3 292=1"},
      // A reference in place of the decode parameters is not followed.
      {one_image("/Width 800 /Height 10 /Filter /CCITTFaxDecode /DecodeParms 5 0 R", "fax",
                 {"<< /K -1 >>"}),
       "tiff entries 10 256=1728 257=10 258=1 259=3 262=0 273=134 277=1 278=10 279=3 292=0"},
      {one_image("/Width 800 /Height 10 /Filter /CCITTFaxDecode /DecodeParms << /Rows 20001 >>",
                 "fax"),
       "none"},
      {"%PDF-1.4 but nothing else", "none"},
      {"GIF89a", "none"},
  };
  for (const auto& [pdf, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(describe_all(page_pictures(pdf)), want);
  }
}

TEST(ScannedPictures, PngScanlinesHoldTheSamplesAsStored) {
  std::string raw;
  // Two rows of 18 bytes, each byte different, so a shifted or swapped sample would show.
  for (int i = 0; i < 6 * 3 * 2; ++i) raw += static_cast<char>(i);
  const auto pictures = page_pictures(one_image(
      "/Width 6 /Height 2 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace /DeviceRGB",
      zlib_of(raw)));
  ASSERT_EQ(pictures.size(), 1u);
  const auto scanlines = inflate_at_most(png_chunks(pictures[0])["IDAT"], 1000);
  ASSERT_TRUE(scanlines);
  // The only addition is a zero filter byte before each row, making 38 bytes in all.
  EXPECT_EQ(*scanlines, '\0' + raw.substr(0, 18) + '\0' + raw.substr(18));
}

TEST(ScannedPictures, PicturesComeGroupedByPage) {
  const std::string jpeg =
      stream_object("/Type /XObject /Subtype /Image /Filter /DCTDecode", kJpeg);
  const std::string other = stream_object("/Type /XObject /Subtype /Image /Filter /LZWDecode", "x");
  // LZW images are not supported and are left out. Pages two and three both end up without
  // pictures, one for lack of images and one because its only image is skipped.
  const std::string pdf = image_pdf({{jpeg, other, jpeg}, {}, {other}, {jpeg}});
  const auto by_page = pictures_by_page(pdf);
  // Pages without pictures keep an empty entry, so the index still tells the page.
  ASSERT_EQ(by_page.size(), 4u);
  EXPECT_EQ(by_page[0], (std::vector<std::string>{kJpeg, kJpeg}));
  EXPECT_TRUE(by_page[1].empty());
  EXPECT_TRUE(by_page[2].empty());
  EXPECT_EQ(by_page[3], std::vector<std::string>{kJpeg});
  EXPECT_EQ(page_pictures(pdf).size(), 3u);
  // Bytes that are not a PDF give an empty list, not an error.
  EXPECT_TRUE(pictures_by_page("not a pdf").empty());
}

TEST(ScannedPictures, InflateStopsAtItsLimit) {
  const std::string packed = zlib_of(std::string(1000, 'z'));
  // The limit itself is allowed. One byte less gives no result at all, not a shortened one.
  EXPECT_EQ(inflate_at_most(packed, 1000)->size(), 1000u);
  EXPECT_FALSE(inflate_at_most(packed, 999));
  // The last four bytes of a zlib stream are its checksum, so all 1000 characters are still there;
  // the stream is refused because its end is missing.
  EXPECT_FALSE(inflate_at_most(packed.substr(0, packed.size() - 3), 5000));  // cut short
  EXPECT_FALSE(inflate_at_most("garbage", 5000));
  // Empty content is a valid result, even with a limit of zero, and is different from a failure.
  EXPECT_EQ(*inflate_at_most(zlib_of(""), 0), "");
  // A stream that unpacks a thousandfold is never unpacked past the limit.
  EXPECT_FALSE(inflate_at_most(zlib_of(std::string(50'000'000, '\0')), 1'000'000));
}

}  // namespace
}  // namespace fin_ingest::scan
