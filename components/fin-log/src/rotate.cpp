// rotate.cpp: the log's file writer and its tail reader, over POSIX file descriptors.
#include "fin_log/rotate.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"

namespace fin_log::rotate {
namespace {

// Call it straight after the failing system call, before another call can change errno.
std::error_code last_error() {
  return {errno, std::generic_category()};
}

// Values of zero or below carry no errno; they become EINVAL, since an error_code of 0 would read
// as success.
std::error_code code(int error) {
  return {error > 0 ? error : EINVAL, std::generic_category()};  // a link, a store's file
}

// The log is the owner's alone: made 0600, and a file an earlier build left readable to others
// loses that.
tl::expected<int, std::error_code> open_for_append(int folder, const std::string& name) {
  auto opened =
      fin_core::file_io::open_writing_at(folder, name, fin_core::file_io::WriteOpen::append);
  if (!opened) return tl::unexpected(code(opened.error()));
  // Ownership passes to the caller, who must put the descriptor in an Fd or it leaks.
  const int fd = opened->release();
  struct stat st {};
  // Mode 0644 has bits in 077 and becomes 0600. A failure here is ignored, so logging goes on with
  // the old mode.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) (void)::fchmod(fd, st.st_mode & 0700);
  return fd;
}

// write may take only part of the bytes or be interrupted by a signal, so it is repeated until
// nothing is left. After an error, part of the bytes may already be in the file.
tl::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(last_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::optional<std::string> read_whole(int folder, const std::string& name) {
  const auto content = fin_core::file_io::read_at(folder, name);
  if (!content) return std::nullopt;
  // A line cut short by a crash must not cost the whole file, so bad bytes become U+FFFD.
  return fin_core::text::valid_utf8(*content);
}

// Splits at line feeds, dropping a carriage return before one; a final line feed ends the
// last line rather than starting an empty one.
std::vector<std::string> split_lines(std::string_view content) {
  std::vector<std::string> lines;
  // "a\r\n\nb" gives "a", "" and "b"; empty content gives no lines.
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

// The source is left at -1, so its destructor does not close the descriptor a second time.
RotatingFile::Fd::Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// Closes the descriptor held so far, which is how rotate lets go of the old file.
RotatingFile::Fd& RotatingFile::Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

RotatingFile::Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

RotatingFile::RotatingFile(Fd folder, std::string base, std::uint64_t limit, std::size_t keep,
                           std::uint64_t size, Fd fd)
    : folder_(std::move(folder)),
      base_(std::move(base)),
      limit_(limit),
      keep_(keep),
      size_(size),
      fd_(std::move(fd)) {}

tl::expected<RotatingFile, std::error_code> RotatingFile::open(const std::filesystem::path& folder,
                                                               std::string base,
                                                               std::uint64_t limit,
                                                               std::size_t keep) {
  auto opened = fin_core::file_io::open_chosen_folder(folder, true, 0700);
  if (!opened) return tl::unexpected(code(opened.error()));
  Fd dir(opened->release());
  struct stat st {};
  // An existing folder is narrowed as well, for example from 0755 to 0700.
  if (::fstat(dir.get(), &st) == 0 && (st.st_mode & 077) != 0)
    (void)::fchmod(dir.get(), st.st_mode & 0700);
  const auto fd = open_for_append(dir.get(), fmt::format("{}.log", base));
  if (!fd) return tl::unexpected(fd.error());
  // Owned from here on, so the early return below closes it.
  Fd owned(*fd);
  if (::fstat(owned.get(), &st) != 0) return tl::unexpected(last_error());
  // st now describes the log file, not the folder. Its length counts towards the limit, so a file
  // kept from an earlier run rotates on time.
  RotatingFile file(std::move(dir), std::move(base), limit, std::max<std::size_t>(keep, 1),
                    static_cast<std::uint64_t>(st.st_size), std::move(owned));
  for (std::size_t j = 1; j <= file.keep_; ++j)
    fin_core::file_io::restrict_to_owner_at(file.folder_.get(), file.name_of(j));
  return file;
}

std::string RotatingFile::name_of(std::size_t j) const {
  return j == 0 ? fmt::format("{}.log", base_) : fmt::format("{}.{}.log", base_, j);
}

tl::expected<void, std::error_code> RotatingFile::rotate() {
  const int dir = folder_.get();
  (void)fin_core::file_io::remove_at(dir, name_of(keep_));  // usually it does not exist yet
  // Goes from the oldest to the newest so that each target name is already free. With 5 kept,
  // B.5.log is removed, B.4.log becomes B.5.log, and so on until B.log becomes B.1.log.
  for (std::size_t j = keep_; j-- > 0;) {
    const auto source = name_of(j);
    struct stat st {};
    // A gap in the numbering is passed over. The entry itself is looked at, not what a link points
    // to.
    if (::fstatat(dir, source.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (auto moved = fin_core::file_io::rename_at(dir, source, dir, name_of(j + 1), true); !moved)
      return tl::unexpected(code(moved.error()));
  }
  const auto fresh = open_for_append(dir, name_of(0));
  if (!fresh) return tl::unexpected(fresh.error());  // keep writing to the old handle
  // Replaced only once the new file is open, so fd_ holds an open file after a failure too.
  fd_ = Fd(*fresh);
  size_ = 0;
  return {};
}

tl::expected<void, std::error_code> RotatingFile::append(std::string_view line) {
  const std::uint64_t bytes = line.size() + 1;
  // At a limit of 1,000,000 and a size of 999,990, a line of 9 characters plus its feed still fits
  // and one of 10 rotates. An empty file takes a line of any length, since rotating would not make
  // room for it.
  if (size_ > 0 && size_ + bytes > limit_) {
    if (auto rotated = rotate(); !rotated) return rotated;
  }
  // Line and feed go out from one buffer, so they normally reach the file in a single write.
  std::string record;
  record.reserve(bytes);
  record.append(line);
  record.push_back('\n');
  if (auto written = write_all(fd_.get(), record); !written) return written;
  size_ += bytes;
  return {};
}

std::string RotatingFile::tail(std::size_t n) const {
  std::vector<std::string> lines;
  // Reads from the newest file back and stops once enough lines are held; n of 0 reads nothing.
  for (std::size_t i = 0; i <= keep_ && lines.size() < n; ++i) {
    const auto content = read_whole(folder_.get(), name_of(i));
    if (!content) continue;
    auto older = split_lines(*content);
    // Each further file is older, so its lines go in front.
    lines.insert(lines.begin(), std::make_move_iterator(older.begin()),
                 std::make_move_iterator(older.end()));
  }
  std::string out;
  // Files are taken whole, so there may be too many lines: with 3 in the current file, 10 in
  // B.1.log and n of 5, first is 8, which keeps the last 2 of B.1.log and all 3 current ones.
  const std::size_t first = lines.size() > n ? lines.size() - n : 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace fin_log::rotate
