// scan_files.hpp: picture files built from the facts of one PDF image, without a PDF library.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fin_ingest::scan::files {

inline constexpr std::int64_t kMaxSide = 20000;

struct Colour {
  enum class Model { Gray, Rgb, Indexed, Inferred };
  Model model = Model::Inferred;
  bool inverted = false;  // Gray with a Decode array such as [1 0]
  std::string palette;    // Indexed: three bytes per entry
};

struct FlateImage {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::optional<std::int64_t> bits;       // absent means 8
  std::optional<std::int64_t> predictor;  // the decode parameters' integer, when there is one
  Colour colour;
  std::string_view data;  // the zlib stream as stored
};

// A PNG file of the image, or none when it does not qualify.
std::optional<std::string> png_from_flate(const FlateImage& image);

struct FaxImage {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::optional<std::int64_t> columns;  // the decode parameters' integers, when there are
  std::optional<std::int64_t> rows;
  std::optional<std::int64_t> k;
  std::optional<bool> black_is_1;
  std::string_view data;
};

// A one-strip TIFF file around the fax data as stored, or none when it does not qualify.
std::optional<std::string> tiff_from_ccitt(const FaxImage& image);

}  // namespace fin_ingest::scan::files
