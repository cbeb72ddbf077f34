// folder_files.hpp: reading files out of folders the user drops things into, through the folder
// opened without links (fin_core/file_io.hpp), and setting aside or removing exactly the file
// that was read.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/file_io.hpp"

namespace fin_app::folder_files {

// Who a file was when it was read.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const Identity&) const = default;
};

struct FileRead {
  std::string bytes;
  Identity identity;
};

// The regular file `path`'s last component names in the open folder `dir`, opened without
// following a link, at most `limit` bytes (a file that grows past it while being read is refused
// too). The system's text, "That file is over 25 MB.", or the store's own sentence for a file
// that is the books' database.
tl::expected<FileRead, std::string> read_file_at(int dir, const std::filesystem::path& path,
                                                 std::size_t limit);

// That file's identity as it is now, without following a link; none when it can't be read or
// is not a regular file.
std::optional<Identity> identity_at(int dir, const std::filesystem::path& path);

// Deletes that file only when it is still the file that was read; whether it was deleted.
bool remove_if_same_at(int dir, const std::filesystem::path& path, const Identity& was);

// Moves the entry (a link moves as itself) from the open folder `dir` into the open folder
// `aside` under its own name, or " (2)", " (3)", ... before the extension, never replacing an
// entry there. Whether it moved.
bool move_aside_at(int dir, const std::filesystem::path& path, int aside);

// The regular files and the links directly in the open folder `dir`, each judged by its own type
// (a link is never taken for what it points at), named `folder` / its name, with its own
// modification time; the system's text when the folder can't be listed.
struct Entry {
  std::filesystem::path path;
  std::optional<std::filesystem::file_time_type> modified;
  bool link = false;
};
tl::expected<std::vector<Entry>, std::string> files_at(int dir,
                                                       const std::filesystem::path& folder);

// The entries to file, in path order: a valid UTF-8 name that starts with neither "." nor "~",
// an extension (ASCII case ignored) among `extensions`, and, unless `settle_seconds` is 0, left
// unchanged that long (a time unknown or in the future waits).
std::vector<Entry> candidates(const std::vector<Entry>& entries,
                              std::span<const std::string_view> extensions,
                              std::uint64_t settle_seconds);

}  // namespace fin_app::folder_files
