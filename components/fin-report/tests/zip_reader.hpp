// A reader of the archives the workbook writer makes, for the tests: it walks the central
// directory from the end record, checks every local header against its directory record and
// every CRC-32 and size against the data, and gives the entries in order.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fin_report::testing {

inline std::uint32_t le(std::string_view b, std::size_t at, int width) {
  if (at + static_cast<std::size_t>(width) > b.size())
    throw std::runtime_error("read past the end");
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

struct ZipEntry {
  std::string name;
  std::string data;
  std::uint32_t offset = 0;
};

inline std::vector<ZipEntry> read_zip(std::string_view b) {
  if (b.size() < 22) throw std::runtime_error("too short");
  const std::size_t end = b.size() - 22;
  if (le(b, end, 4) != 0x06054b50) throw std::runtime_error("no end record");
  const std::uint32_t count = le(b, end + 10, 2);
  if (le(b, end + 8, 2) != count) throw std::runtime_error("entry counts differ");
  const std::uint32_t dir_size = le(b, end + 12, 4);
  std::size_t at = le(b, end + 16, 4);
  if (at + dir_size != end) throw std::runtime_error("directory does not end at the end record");
  std::vector<ZipEntry> out;
  std::size_t expected_offset = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (le(b, at, 4) != 0x02014b50) throw std::runtime_error("bad directory signature");
    const std::uint32_t crc = le(b, at + 16, 4);
    const std::uint32_t size = le(b, at + 20, 4);
    if (le(b, at + 24, 4) != size) throw std::runtime_error("sizes differ");
    const std::uint32_t name_len = le(b, at + 28, 2);
    const std::uint32_t offset = le(b, at + 42, 4);
    ZipEntry e{std::string(b.substr(at + 46, name_len)), {}, offset};
    if (offset != expected_offset) throw std::runtime_error("entries are not back to back");
    // The local header repeats the directory record's fields from "version needed" on.
    if (le(b, offset, 4) != 0x04034b50) throw std::runtime_error("bad local signature");
    if (b.substr(offset + 4, 26) != b.substr(at + 6, 26))
      throw std::runtime_error("headers differ");
    if (b.substr(offset + 30, name_len) != e.name) throw std::runtime_error("names differ");
    e.data = std::string(b.substr(offset + 30 + name_len, size));
    if (e.data.size() != size) throw std::runtime_error("data cut short");
    const auto actual = static_cast<std::uint32_t>(::crc32(
        0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    if (actual != crc) throw std::runtime_error("CRC-32 differs for " + e.name);
    expected_offset = offset + 30 + name_len + size;
    at += 46 + name_len;
    out.push_back(std::move(e));
  }
  if (expected_offset != le(b, end + 16, 4)) throw std::runtime_error("gap before the directory");
  return out;
}

// The data of the entry named `name`; throws when there is none.
inline std::string part(std::string_view zip, std::string_view name) {
  for (auto& e : read_zip(zip))
    if (e.name == name) return std::move(e.data);
  throw std::runtime_error("no entry " + std::string(name));
}

}  // namespace fin_report::testing
