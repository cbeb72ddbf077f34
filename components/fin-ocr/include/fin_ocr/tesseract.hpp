// fin_ocr/tesseract.hpp: text recognition with tesseract's English model. Pictures are decoded
// by leptonica (JPEG, PNG, TIFF with fax coding, BMP, GIF) or libheif (HEIF photos). Every
// reading runs in a guarded child process with a time limit, so a crafted picture or a
// recognition that never ends cannot harm or stall the program.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "fin_ingest/ocr.hpp"

namespace fin_ocr {

struct Limits {
  // A picture declaring more pixels than this is refused before it is decoded.
  std::uint64_t max_pixels = 100'000'000;
  std::chrono::seconds cpu_time{60};
  std::chrono::seconds wall_time{90};
  std::size_t memory_bytes = std::size_t(3) << 30;
};

class Tesseract final : public fin_ingest::ocr::Ocr {
 public:
  explicit Tesseract(Limits limits = {}) : limits_(limits) {}
  // Text lines in tesseract's reading order, each trimmed, empty ones left out, joined with
  // "\n". Errors: the picture is no picture or is damaged, it is too large, or the language data
  // is missing. A reading that crashed or ran out of time gives the empty text.
  [[nodiscard]] tl::expected<std::string, std::string> read_image(
      std::string_view picture) const override;

 private:
  Limits limits_;
};

// The engine the desktop program installs.
fin_ingest::ocr::Engine system_engine();

}  // namespace fin_ocr
