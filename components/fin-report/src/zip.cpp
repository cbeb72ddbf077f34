// zip.cpp: local headers and data into the output, central-directory records into a second
// buffer appended at the end. All numbers little-endian.
#include "fin_report/zip.hpp"

#include <zlib.h>

namespace fin_report::zip {

namespace {

constexpr std::uint16_t version = 20;
constexpr std::uint16_t utf8_names = 0x0800;
constexpr std::uint16_t dos_date_1980_01_01 = 0x0021;

// Shifting, not copying memory, fixes the byte order on any host: 0x0021 goes out as 21 00.
void u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void u32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The fields from "version needed" to "extra field length", shared by both headers.
void common(std::string& out, std::uint32_t crc, std::size_t size, std::string_view name) {
  u16(out, version);
  u16(out, utf8_names);
  u16(out, 0);  // stored
  u16(out, 0);  // time
  u16(out, dos_date_1980_01_01);
  u32(out, crc);
  // Written twice, as compressed and uncompressed size, which are equal for stored data.
  u32(out, static_cast<std::uint32_t>(size));
  u32(out, static_cast<std::uint32_t>(size));
  u16(out, static_cast<std::uint16_t>(name.size()));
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

// `before` is the CRC of the bytes preceding `data`, so crc32("b", crc32("a", 0)) equals
// crc32("ab", 0). Empty data returns `before` unchanged.
std::uint32_t crc32(std::string_view data, std::uint32_t before) {
  return static_cast<std::uint32_t>(add_crc(before, data));
}

Archive::Archive(std::size_t room) {
  out_.reserve(room);
}

void Archive::add(std::string_view name, std::string_view data) {
  open(name) += data;
  close();
}

// Returns the output buffer itself, for the caller to append the entry's data to. Call `close`
// before the next `open`, which overwrites the offsets and CRC of the current entry.
std::string& Archive::open(std::string_view name) {
  open_name_ = name;
  header_at_ = out_.size();
  u32(out_, 0x04034b50);
  common(out_, 0, 0, open_name_);  // the CRC and sizes are put in by `close`
  out_ += open_name_;
  data_at_ = out_.size();
  checked_to_ = data_at_;
  crc_ = ::crc32(0L, Z_NULL, 0);
  return out_;
}

// Covers just the bytes added since `checked_to_`, so calling it repeatedly while an entry is
// being written hashes nothing twice.
void Archive::checksum_written() {
  crc_ = add_crc(crc_, std::string_view(out_).substr(checked_to_));
  checked_to_ = out_.size();
}

// Adds data whose CRC is already known without reading it again. The bytes before it must be
// hashed first, as the combine step joins two finished CRCs.
void Archive::append_checked(std::string&& bulk, std::uint32_t crc) {
  checksum_written();
  // Must precede the insert, while `bulk.size()` is still the length of the new data alone.
  crc_ = ::crc32_combine(crc_, crc, static_cast<z_off_t>(bulk.size()));
  // The output so far goes in front of `bulk`, whose buffer then becomes the output. The reference
  // from `open` stays valid, since `out_` is still the same object.
  bulk.insert(0, out_);
  out_.swap(bulk);
  checked_to_ = out_.size();
}

void Archive::close() {
  checksum_written();
  const std::string_view data = std::string_view(out_).substr(data_at_);
  const auto crc = static_cast<std::uint32_t>(crc_);
  std::string fields;
  common(fields, crc, data.size(), open_name_);
  // Skips the 4-byte signature. The 26 bytes replace 26 placeholder bytes, so no offset moves.
  out_.replace(header_at_ + 4, fields.size(), fields);

  u32(directory_, 0x02014b50);
  u16(directory_, version);  // made by
  directory_ += fields;
  u16(directory_, 0);  // comment
  u16(directory_, 0);  // disk number start
  u16(directory_, 0);  // internal attributes
  u32(directory_, 0);  // external attributes
  u32(directory_, static_cast<std::uint32_t>(header_at_));
  directory_ += open_name_;
  ++count_;
}

std::string Archive::finish() && {
  // Taken before the append, while the size still equals the directory's start.
  const auto directory_at = static_cast<std::uint32_t>(out_.size());
  out_ += directory_;
  u32(out_, 0x06054b50);
  u16(out_, 0);
  u16(out_, 0);
  u16(out_, count_);
  u16(out_, count_);
  u32(out_, static_cast<std::uint32_t>(directory_.size()));
  u32(out_, directory_at);
  u16(out_, 0);  // comment
  return std::move(out_);
}

std::string stored(std::vector<Entry>&& entries) {
  // The end record is 22 bytes; each entry adds a 30-byte local header, a 46-byte directory record
  // and its name twice. A 5-byte name with 10 data bytes gives 22 + 76 + 10 + 10 = 118.
  std::size_t total = 22;
  for (const auto& e : entries) total += 30 + 46 + 2 * e.name.size() + size_of(e);
  Archive archive(total);
  for (auto& e : entries) {
    std::string& out = archive.open(e.name);
    for (auto& piece : e.data) {
      out += piece;
      // Swapping with a temporary releases the piece's memory now, which `clear` need not do.
      std::string().swap(piece);
    }
    archive.close();
  }
  return std::move(archive).finish();
}

}  // namespace fin_report::zip
