// folder_files.cpp: link-proof reads and moves in dropped-into folders.
#include "import/folder_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "fin_app/library/inbox.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"

namespace fin_app::folder_files {

namespace fs = std::filesystem;

namespace {

// Works inside folders that are already open, through their descriptors. A listing is narrowed to
// the entries worth filing, a file is read together with an identity taken from its open
// descriptor, and that identity later decides whether the name may be deleted; a rename into a
// second open folder sets an entry aside instead. Where a path comes with a descriptor, only its
// last component picks the entry, so the directory part never decides which folder is touched.
// Nothing is kept between calls: the caller holds the descriptors and the identity.
Identity identity(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size,
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::string system_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

namespace {

tl::expected<FileRead, std::string> read_open(
    tl::expected<fin_core::file_io::Fd, std::string> opened, std::size_t limit) {
  if (!opened) return tl::unexpected(opened.error());
  const int fd = opened->get();
  struct stat st {};
  // Asked of the descriptor, not the name, so type, size and identity belong to the very file
  // whose bytes are read, even if the name is given to another file meanwhile.
  if (::fstat(fd, &st) != 0) return tl::unexpected(system_text(errno));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(std::string(fin_core::file_io::kNotRegularFile));
  if (static_cast<std::uint64_t>(st.st_size) > limit)
    return tl::unexpected(std::string("That file is over 25 MB."));
  FileRead out{{}, identity(st)};
  // The spare byte lets the end be seen without growing the buffer: a 100-byte file gets 101, the
  // first full read takes 100, and the next asks for 1 and gets 0.
  out.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t have = 0;
  // One byte past the limit at most: a file that grew since the check is refused, not read whole.
  const std::size_t cap = limit + 1;
  for (;;) {
    // Reached only when the file outgrew its checked size: a full 101-byte buffer becomes 203,
    // never more than the cap.
    if (have == out.bytes.size()) out.bytes.resize(std::min(cap, out.bytes.size() * 2 + 1));
    if (have == cap) break;
    const ssize_t n = ::read(fd, out.bytes.data() + have, out.bytes.size() - have);
    if (n < 0) {
      // A signal came before any byte was read, so the same position is tried again.
      if (errno == EINTR) continue;
      return tl::unexpected(system_text(errno));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > limit) return tl::unexpected(std::string("That file is over 25 MB."));
  out.bytes.resize(have);
  return out;
}

std::string name_of(const fs::path& path) {
  return path.filename().string();
}

}  // namespace

tl::expected<FileRead, std::string> read_file_at(int dir, const fs::path& path, std::size_t limit) {
  const auto name = name_of(path);
  if (!fin_core::file_io::single_component(name)) return tl::unexpected(system_text(EINVAL));
  return read_open(fin_core::file_io::open_for_reading_at(dir, name), limit);
}

std::optional<Identity> identity_at(int dir, const fs::path& path) {
  struct stat st {};
  // A link put in the file's place is judged as a link and gives none, even if it leads to the
  // same file.
  if (::fstatat(dir, name_of(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return identity(st);
}

bool remove_if_same_at(int dir, const fs::path& path, const Identity& was) {
  const auto now = identity_at(dir, path);
  // Device, inode, size and modification time must all match, so a file edited or replaced since
  // the read stays; one already gone also answers false.
  if (!now || !(*now == was)) return false;
  return fin_core::file_io::remove_at(dir, name_of(path)).has_value();
}

bool move_aside_at(int dir, const fs::path& path, int aside) {
  const auto stem = path.stem().string();
  const auto ext = path.extension().string();
  for (int n = 1; n < 1000; ++n) {
    // Only the last extension is split off: "x.tar.gz" is tried as itself, then "x.tar (2).gz", up
    // to "x.tar (999).gz".
    const auto name = n == 1 ? name_of(path) : fmt::format("{} ({}){}", stem, n, ext);
    const auto moved = fin_core::file_io::rename_at(dir, name_of(path), aside, name, false);
    if (moved) return true;
    // Only a taken name is worth another try; any other error would meet the next name too.
    if (moved.error() != EEXIST) return false;
  }
  return false;
}

tl::expected<std::vector<Entry>, std::string> files_at(int dir, const fs::path& folder) {
  auto names = fin_core::file_io::entry_names(dir);
  if (!names) return tl::unexpected(names.error());
  std::vector<Entry> out;
  for (const auto& name : *names) {
    struct stat st {};
    // The entry's own type: a link is never taken for the file or folder it points at.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
      continue;
    const auto since =
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    const std::chrono::system_clock::time_point at(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
    // Converted to the file clock, the one candidates() compares against.
    out.push_back({folder / name, fs::file_time_type::clock::from_sys(at), S_ISLNK(st.st_mode)});
  }
  return out;
}

std::vector<Entry> candidates(const std::vector<Entry>& entries,
                              std::span<const std::string_view> extensions,
                              std::uint64_t settle_seconds) {
  // Taken once, so the whole list is judged against the same moment.
  const auto now = fs::file_time_type::clock::now();
  std::vector<Entry> out;
  for (const auto& entry : entries) {
    const auto name = entry.path.filename().string();
    if (name.empty() || name.front() == '.' || name.front() == '~') continue;
    if (fin_core::text::valid_utf8(name) != name) continue;
    if (std::ranges::find(extensions, inbox::extension(name)) == extensions.end()) continue;
    if (settle_seconds > 0) {
      // Dropping future times also keeps the age from being negative; cast to unsigned below, a
      // negative age would turn huge and pass as settled.
      if (!entry.modified || *entry.modified > now) continue;
      // Cut to whole seconds: an age of 9.9 counts as 9 and still waits when 10 are asked.
      const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - *entry.modified);
      if (static_cast<std::uint64_t>(age.count()) < settle_seconds) continue;
    }
    out.push_back(entry);
  }
  std::ranges::sort(out, {}, &Entry::path);
  return out;
}

}  // namespace fin_app::folder_files
