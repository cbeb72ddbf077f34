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

// An archive made in one text, entry after entry: an entry's data is either given whole or
// written by the caller straight after its header (so a large part is never copied), then the
// central directory and its end record.
class Archive {
 public:
  // `room`: the bytes to make room for at once (an estimate; the text grows past it if needed).
  explicit Archive(std::size_t room = 0);

  void add(std::string_view name, std::string_view data);
  // Begins an entry whose data the caller appends to the answer; `close` ends it.
  std::string& open(std::string_view name);
  // Takes the open entry's bytes appended since the last call into its CRC while they are still
  // in the cache (a large entry is otherwise read a second time at `close`).
  void checksum_written();
  // Puts `bulk`, whose CRC-32 is `crc`, after what the open entry holds so far: for an entry
  // whose bulk was written before its place in the archive was known. The archive takes over the
  // bulk's room, its bytes moved up once by what precedes them.
  void append_checked(std::string&& bulk, std::uint32_t crc);
  void close();
  // The archive's bytes; nothing may be added after.
  std::string finish() &&;

 private:
  std::string out_;
  std::string directory_;
  std::string open_name_;
  std::size_t header_at_ = 0;
  std::size_t data_at_ = 0;
  std::size_t checked_to_ = 0;  // the open entry's bytes before this are in `crc_`
  unsigned long crc_ = 0;
  std::uint16_t count_ = 0;
};

// The archive's bytes: each entry's local header and data in the order given, then the central
// directory and its end record. Each piece is released once copied, so the peak is little more
// than the archive's size.
std::string stored(std::vector<Entry>&& entries);

// The standard ZIP CRC-32 (0 for empty data), of `data` after bytes whose CRC-32 is `before`.
std::uint32_t crc32(std::string_view data, std::uint32_t before = 0);

}  // namespace fin_report::zip
