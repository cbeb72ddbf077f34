// fin_report/zip.hpp: the ZIP container of the workbook writer: stored (uncompressed) entries,
// each with its CRC-32, names flagged as UTF-8, every date 1980-01-01, no ZIP64 (sizes and
// offsets are 32-bit, the entry count 16-bit).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fin_report::zip {

struct Entry {
  std::string name;               // an ASCII path inside the archive
  std::vector<std::string> data;  // the content, in pieces written one after the other
};

// The archive's bytes: each entry's local header and data in the order given, then the central
// directory and its end record. Each piece is released once copied, so the peak is little more
// than the archive's size.
std::string stored(std::vector<Entry>&& entries);

// The standard ZIP CRC-32 (0 for empty data).
std::uint32_t crc32(std::string_view data);

}  // namespace fin_report::zip
