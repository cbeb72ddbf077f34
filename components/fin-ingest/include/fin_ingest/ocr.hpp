// fin_ingest/ocr.hpp: the text-recognition port. The readers and the application use it without
// knowing the engine; fin_ocr::system_engine gives the one the desktop program installs.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_ingest::ocr {

class Ocr {
 public:
  virtual ~Ocr() = default;
  // The text of one picture file (JPEG, PNG, TIFF, BMP, GIF, HEIF): one line per recognised text
  // line, joined with "\n", none after the last; empty when nothing was recognised. An error
  // text when the picture can't be read. Never throws; callable from any thread at once.
  [[nodiscard]] virtual tl::expected<std::string, std::string> read_image(
      std::string_view picture) const = 0;
};

// Engines are shared and never change once made.
using Engine = std::shared_ptr<const Ocr>;

}  // namespace fin_ingest::ocr
