// picture.hpp: a picture file decoded into pixels for the recogniser, its declared size checked
// first. Runs in the guarded child only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

struct Pix;

namespace fin_ocr {

struct PixFree {
  void operator()(Pix* pix) const;
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

// True for the HEIF family by its "ftyp" brand.
bool is_heif(std::string_view bytes);

// The picture as a leptonica image, or the person's message.
tl::expected<PixPtr, std::string> decode(std::string_view bytes, std::uint64_t max_pixels);

}  // namespace fin_ocr
