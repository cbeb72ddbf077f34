// picture.cpp: decoding through leptonica and libheif. The declared width and height are read
// from the file's header before any pixel is decoded, so a picture that would need gigabytes is
// refused cheaply.
#include "picture.hpp"

#include <leptonica/allheaders.h>
#include <libheif/heif.h>

#include <array>

namespace fin_ocr {

namespace {

const std::string kUnreadable =
    "That picture couldn't be read: it isn't a picture, or it is damaged.";

// The division drops the remainder: 100'000'000 gives "100", and any limit below a million gives
// "0".
std::string too_large(std::uint64_t max_pixels) {
  return "That picture is too large to read (more than " + std::to_string(max_pixels / 1'000'000) +
         " megapixels).";
}

// These deleters let each early return in decode_heif release what was made so far, newest first,
// with the context last.
struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};

tl::expected<PixPtr, std::string> decode_heif(std::string_view bytes, std::uint64_t max_pixels) {
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) return tl::unexpected(kUnreadable);
  // The context refers to the caller's bytes without copying them, so they must stay in place
  // until it is freed, which happens before this function returns.
  if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr)
          .code != heif_error_Ok)
    return tl::unexpected(kUnreadable);
  heif_image_handle* raw_handle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &raw_handle).code != heif_error_Ok)
    return tl::unexpected(kUnreadable);
  std::unique_ptr<heif_image_handle, HandleFree> handle(raw_handle);
  const int w = heif_image_handle_get_width(handle.get());
  const int h = heif_image_handle_get_height(handle.get());
  // Checked before the casts below, where a negative size would turn into a huge unsigned one.
  if (w <= 0 || h <= 0) return tl::unexpected(kUnreadable);
  // Multiplied in 64 bits: 65'536 x 65'536 would wrap to 0 in 32 bits and slip under the limit.
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > max_pixels)
    return tl::unexpected(too_large(max_pixels));
  heif_image* raw_image = nullptr;
  if (heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                        nullptr)
          .code != heif_error_Ok)
    return tl::unexpected(kUnreadable);
  std::unique_ptr<heif_image, ImageFree> image(raw_image);
  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // The size is asked again from the decoded image, because the loops below must stay inside this
  // plane whatever the handle declared.
  const int iw = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int ih = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!plane || iw <= 0 || ih <= 0) return tl::unexpected(kUnreadable);
  PixPtr pix(pixCreate(iw, ih, 32));
  if (!pix) return tl::unexpected(kUnreadable);
  for (int y = 0; y < ih; ++y) {
    // Rows may be padded, so each starts a whole stride after the last and not 3 * iw bytes. The
    // wide type keeps the product from overflowing int in a large picture.
    const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < iw; ++x)
      pixSetRGBPixel(pix.get(), x, y, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  }
  return pix;
}

}  // namespace

// pixDestroy takes the address of a pointer and sets it to null; here that is only the local
// parameter.
void PixFree::operator()(Pix* pix) const {
  pixDestroy(&pix);
}

// Such a file starts with a 4-byte box length, then "ftyp", then the 4-byte major brand, hence the
// minimum of 12 bytes. Only the major brand is compared, not the compatible ones listed after it.
bool is_heif(std::string_view b) {
  if (b.size() < 12 || b.substr(4, 4) != "ftyp") return false;
  static constexpr std::array<std::string_view, 7> kBrands = {"heic", "heix", "hevc", "heim",
                                                              "heis", "mif1", "msf1"};
  const std::string_view brand = b.substr(8, 4);
  for (auto k : kBrands)
    if (brand == k) return true;
  return false;
}

tl::expected<PixPtr, std::string> decode(std::string_view bytes, std::uint64_t max_pixels) {
  if (is_heif(bytes)) return decode_heif(bytes, max_pixels);
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
  l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, iscmap = 0;
  // Reads the header alone. A PNG declaring 10000 x 10001 is 100'010'000 pixels and is refused
  // below under a limit of 100'000'000, before pixReadMem would allocate for it.
  if (pixReadHeaderMem(data, bytes.size(), &format, &w, &h, &bps, &spp, &iscmap) != 0 || w <= 0 ||
      h <= 0)
    return tl::unexpected(kUnreadable);
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > max_pixels)
    return tl::unexpected(too_large(max_pixels));
  // Leptonica refuses a damaged JPEG rather than returning grey where the data ends.
  PixPtr pix(pixReadMem(data, bytes.size()));
  if (!pix) return tl::unexpected(kUnreadable);
  return pix;
}

}  // namespace fin_ocr
