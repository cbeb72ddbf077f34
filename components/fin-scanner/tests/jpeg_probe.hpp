// Reads the facts of a JPEG file that the scanner tests check: its size, colour channels and
// the JFIF density.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace fin_scanner::testing {

struct JpegFacts {
  int width = 0;
  int height = 0;
  int channels = 0;
  int density_unit = -1;  // 1: dots per inch
  int x_density = 0;
  int y_density = 0;
};

inline std::optional<JpegFacts> jpeg_facts(const std::string& bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto word = [&](std::size_t i) { return at(i) << 8 | at(i + 1); };
  if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return std::nullopt;
  JpegFacts f;
  std::size_t i = 2;
  while (i + 4 <= bytes.size() && at(i) == 0xFF) {
    const int marker = at(i + 1);
    const std::size_t length = static_cast<std::size_t>(word(i + 2));
    if (i + 2 + length > bytes.size()) return std::nullopt;
    if (marker == 0xE0 && bytes.compare(i + 4, 5, std::string("JFIF\0", 5)) == 0) {
      f.density_unit = at(i + 11);
      f.x_density = word(i + 12);
      f.y_density = word(i + 14);
    }
    if (marker == 0xC0 || marker == 0xC2) {
      f.height = word(i + 5);
      f.width = word(i + 7);
      f.channels = at(i + 9);
      return f;
    }
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace fin_scanner::testing
