// zip.cpp: local headers and data into the output, central-directory records into a second
// buffer appended at the end. All numbers little-endian.
#include "fin_report/zip.hpp"

#include <zlib.h>

namespace fin_report::zip {

namespace {

constexpr std::uint16_t version = 20;
constexpr std::uint16_t utf8_names = 0x0800;
constexpr std::uint16_t dos_date_1980_01_01 = 0x0021;

void u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void u32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The fields from "version needed" to "extra field length", shared by both headers.
void common(std::string& out, std::uint32_t crc, std::size_t size, const Entry& e) {
  u16(out, version);
  u16(out, utf8_names);
  u16(out, 0);  // stored
  u16(out, 0);  // time
  u16(out, dos_date_1980_01_01);
  u32(out, crc);
  u32(out, static_cast<std::uint32_t>(size));
  u32(out, static_cast<std::uint32_t>(size));
  u16(out, static_cast<std::uint16_t>(e.name.size()));
  u16(out, 0);  // extra field
}

uLong add_crc(uLong crc, std::string_view data) {
  // zlib takes a 32-bit length; feed large data in pieces.
  constexpr std::size_t piece = std::size_t{1} << 30;
  for (std::size_t at = 0; at < data.size(); at += piece) {
    const auto n = static_cast<uInt>(std::min(piece, data.size() - at));
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), n);
  }
  return crc;
}

std::size_t size_of(const Entry& e) {
  std::size_t n = 0;
  for (const auto& piece : e.data) n += piece.size();
  return n;
}

}  // namespace

std::uint32_t crc32(std::string_view data) {
  return static_cast<std::uint32_t>(add_crc(::crc32(0L, Z_NULL, 0), data));
}

std::string stored(std::vector<Entry>&& entries) {
  std::size_t total = 22;
  for (const auto& e : entries) total += 30 + 46 + 2 * e.name.size() + size_of(e);
  std::string out;
  out.reserve(total);
  std::string directory;
  for (auto& e : entries) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    for (const auto& piece : e.data) crc = add_crc(crc, piece);
    const std::size_t size = size_of(e);
    const auto offset = static_cast<std::uint32_t>(out.size());
    u32(out, 0x04034b50);
    common(out, static_cast<std::uint32_t>(crc), size, e);
    out += e.name;
    for (auto& piece : e.data) {
      out += piece;
      std::string().swap(piece);
    }

    u32(directory, 0x02014b50);
    u16(directory, version);  // made by
    common(directory, static_cast<std::uint32_t>(crc), size, e);
    u16(directory, 0);  // comment
    u16(directory, 0);  // disk number start
    u16(directory, 0);  // internal attributes
    u32(directory, 0);  // external attributes
    u32(directory, offset);
    directory += e.name;
  }
  const auto directory_at = static_cast<std::uint32_t>(out.size());
  out += directory;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint16_t>(entries.size()));
  u16(out, static_cast<std::uint16_t>(entries.size()));
  u32(out, static_cast<std::uint32_t>(directory.size()));
  u32(out, directory_at);
  u16(out, 0);  // comment
  return out;
}

}  // namespace fin_report::zip
