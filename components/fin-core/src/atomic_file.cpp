// atomic_file.cpp: the bytes go to a hidden temporary made new in the target's folder and are
// synced through its one descriptor; then a rename puts it in place (replacing the target), or a
// link to that very file gives it the first free name. The folder is synced last.
#include "fin_core/atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <utility>

#include "file_calls.hpp"
#include "fin_core/result.hpp"

namespace fin_core {

namespace {

using file_io::Fd;
using file_io::single_component;

std::atomic<int> fail_step{-1};
std::atomic<int> fail_countdown{0};

// True when the test hook says this occurrence of `step` must fail.
bool injected(FileStep step) {
  if (fail_step.load() != static_cast<int>(step)) return false;
  return fail_countdown.fetch_sub(1) == 1;
}

std::error_code os_error(int err) {
  return {err, std::system_category()};
}

std::string os_text(int err) {
  return os_error(err).message();
}

std::string random_hex() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  return suffix;
}

constexpr std::size_t kHexDigits = 16;

bool hex_digits(std::string_view text) {
  return text.size() == kHexDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// One of the two temporary names below: ".marlow-{hex}.tmp" or ".{target}.tmp-{hex}".
bool temporary_name(std::string_view name) {
  constexpr std::string_view kNew = ".marlow-";
  constexpr std::string_view kNewEnd = ".tmp";
  if (name.size() == kNew.size() + kHexDigits + kNewEnd.size() && name.starts_with(kNew) &&
      name.ends_with(kNewEnd) && hex_digits(name.substr(kNew.size(), kHexDigits)))
    return true;
  constexpr std::string_view kReplaced = ".tmp-";
  return name.size() > 1 + kReplaced.size() + kHexDigits && name.front() == '.' &&
         name.substr(name.size() - kHexDigits - kReplaced.size(), kReplaced.size()) == kReplaced &&
         hex_digits(name.substr(name.size() - kHexDigits));
}

// Not named after the target, so a long name cannot make the temporary's name too long.
std::string new_temporary() {
  return ".marlow-" + random_hex() + ".tmp";  // as temporary_name reads it
}

// Writes all of `bytes` to `fd`, then syncs it when `sync`; 0 or the errno of the step that
// failed. Large contents go in pieces, so each piece is a step the tests can fail.
int fill(int fd, std::string_view bytes, bool sync) {
  constexpr std::size_t piece = std::size_t{1} << 20;
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (injected(FileStep::Write)) return EIO;
    const ssize_t n = ::write(fd, bytes.data() + done, std::min(piece, bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!sync) return 0;
  if (injected(FileStep::Fsync)) return EIO;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

bool taken(int dir, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Where a link of an open file cannot be made: a file system without links (FAT, some shares),
// or no /proc to name the open file by.
bool no_links(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOENT ||
         error == EXDEV;
}

}  // namespace

void fail_file_step_for_tests(FileStep step, int nth) {
  fail_step.store(nth > 0 ? static_cast<int>(step) : -1);
  fail_countdown.store(nth);
}

// ---- NewFile ----

NewFile::NewFile(int dir, std::string name, Fd fd, const struct stat& made)
    : dir_(dir),
      name_(std::move(name)),
      fd_(std::move(fd)),
      device_(made.st_dev),
      inode_(made.st_ino) {}

NewFile::NewFile(NewFile&& other) noexcept
    : dir_(other.dir_),
      name_(std::move(other.name_)),
      fd_(std::move(other.fd_)),
      device_(other.device_),
      inode_(other.inode_),
      placed_(std::exchange(other.placed_, true)) {}

NewFile::~NewFile() {
  if (!placed_) discard();
}

tl::expected<NewFile, int> NewFile::make(int dir, std::string name, mode_t mode) {
  if (!single_component(name)) return tl::unexpected(EINVAL);
  Fd fd = file_io::calls::made_file(dir, name.c_str(), mode, false);
  if (fd.get() < 0) return tl::unexpected(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    const int error = errno;
    (void)file_io::calls::removed(dir, name.c_str(), false);
    return tl::unexpected(error);
  }
  return NewFile(dir, std::move(name), std::move(fd), st);
}

tl::expected<void, std::string> NewFile::write(std::string_view piece) {
  if (const int err = fill(fd_.get(), piece, false); err != 0) return tl::unexpected(os_text(err));
  return {};
}

tl::expected<std::uint64_t, int> NewFile::flush() {
  if (const int err = fill(fd_.get(), {}, true); err != 0) return tl::unexpected(err);
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return tl::unexpected(errno);
  return static_cast<std::uint64_t>(st.st_size);
}

bool NewFile::named(const std::string& name) const {
  struct stat st {};
  return single_component(name) && ::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_;
}

tl::expected<bool, int> NewFile::place_as(const std::string& final) {
  if (placed_ || !single_component(final)) return tl::unexpected(EINVAL);
  const int linked = injected(FileStep::Link) ? EIO
                     : injected(FileStep::NoLinks)
                         ? EPERM
                         : file_io::calls::linked(fd_, dir_, final.c_str());
  if (linked == EEXIST) return false;
  if (linked == 0) {
    (void)file_io::remove_if_still(dir_, name_, fd_);
  } else if (no_links(linked)) {
    if (!named(name_)) return tl::unexpected(file_io::kReplaced);
    auto moved = file_io::rename_at(dir_, name_, dir_, final, false);
    if (!moved && moved.error() == EEXIST) return false;
    if (!moved) return tl::unexpected(moved.error());
    // Swapped between the look and the rename: what came in goes back under the first name.
    if (!named(final)) {
      (void)file_io::rename_at(dir_, final, dir_, name_, false);
      return tl::unexpected(file_io::kReplaced);
    }
  } else {
    return tl::unexpected(linked);
  }
  placed_ = true;
  name_ = final;
  ::fsync(dir_);
  return true;
}

tl::expected<void, int> NewFile::replace_as(const std::string& target) {
  if (placed_ || !single_component(target)) return tl::unexpected(EINVAL);
  if (!named(name_)) return tl::unexpected(file_io::kReplaced);
  if (injected(FileStep::Rename)) return tl::unexpected(EIO);
  MARLOW_TRY(file_io::rename_at(dir_, name_, dir_, target, true));
  placed_ = true;
  name_ = target;
  return {};
}

void NewFile::discard() {
  if (!placed_) (void)file_io::remove_if_still(dir_, name_, fd_);
  placed_ = true;
}

// ---- Writing a file ----

namespace {

// The system's code of a layer's failure; a file that took the temporary's place counts as
// stale.
std::error_code code_of(int error) {
  return os_error(error > 0 ? error : ESTALE);
}

// A new temporary holding the whole content, flushed; the error text, or the writer's own.
tl::expected<NewFile, std::string> written_temporary(int dir, const WriteContent& content) {
  auto file = NewFile::make(dir, new_temporary());
  if (!file) return tl::unexpected(os_text(file.error()));
  MARLOW_TRY(content([&](std::string_view piece) { return file->write(piece); }));
  if (auto flushed = file->flush(); !flushed) return tl::unexpected(os_text(flushed.error()));
  return std::move(*file);
}

}  // namespace

tl::expected<void, std::error_code> write_file_at(int dir, std::string_view name,
                                                  std::string_view bytes, const AtomicWrite& how) {
  const std::string target(name);
  if (!single_component(target)) return tl::unexpected(os_error(EINVAL));
  if (!how.replace && taken(dir, target)) return tl::unexpected(os_error(EEXIST));
  const auto mode = static_cast<mode_t>(how.perms) & 07777;
  auto file = NewFile::make(dir, "." + target + ".tmp-" + random_hex(), mode);
  if (!file) return tl::unexpected(os_error(file.error()));
  if (const int err = fill(file->fd(), bytes, how.sync); err != 0)
    return tl::unexpected(os_error(err));
  // Keep the target's permissions when replacing it.
  struct stat st {};
  if (how.replace && how.keep_mode &&
      ::fstatat(dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    ::fchmod(file->fd(), st.st_mode & 07777);
  if (how.replace) {
    if (auto moved = file->replace_as(target); !moved)
      return tl::unexpected(code_of(moved.error()));
  } else {
    if (injected(FileStep::Rename)) return tl::unexpected(os_error(EIO));
    auto placed = file->place_as(target);
    if (!placed) return tl::unexpected(code_of(placed.error()));
    if (!*placed) return tl::unexpected(os_error(EEXIST));
  }
  if (how.sync) ::fsync(dir);
  return {};
}

tl::expected<void, std::error_code> write_file_atomic(const std::filesystem::path& target,
                                                      std::string_view bytes,
                                                      const AtomicWrite& how) {
  auto parent = file_io::open_parent(target);
  if (!parent) return tl::unexpected(os_error(parent.error()));
  return write_file_at(parent->dir.get(), parent->name, bytes, how);
}

tl::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                             std::string_view bytes) {
  return write_file_atomic(target, bytes, AtomicWrite{}).map_error([](const std::error_code& e) {
    return e.message();
  });
}

tl::expected<std::string, std::string> write_new(int dir, const CandidateName& name,
                                                 const WriteContent& content) {
  std::string candidate = name(1);
  if (!single_component(candidate)) return tl::unexpected(os_text(EINVAL));
  MARLOW_ASSIGN_OR_RETURN(auto file, written_temporary(dir, content));
  for (std::uint64_t n = 2;; ++n) {
    auto placed = file.place_as(candidate);
    if (!placed) return tl::unexpected(file_io::opening_text(placed.error()));
    if (*placed) return candidate;
    candidate = name(n);
    if (!single_component(candidate)) return tl::unexpected(os_text(EINVAL));
  }
}

tl::expected<std::string, std::string> write_new(int dir, const CandidateName& name,
                                                 std::string_view bytes) {
  return write_new(dir, name, [&](const PutPiece& put) { return put(bytes); });
}

tl::expected<bool, std::string> create_at(int dir, std::string_view name, std::string_view bytes) {
  const std::string target(name);
  if (!single_component(target)) return tl::unexpected(os_text(EINVAL));
  MARLOW_ASSIGN_OR_RETURN(auto file,
                          written_temporary(dir, [&](const PutPiece& put) { return put(bytes); }));
  auto placed = file.place_as(target);
  if (!placed) return tl::unexpected(file_io::opening_text(placed.error()));
  return *placed;
}

file_io::Done rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  MARLOW_ASSIGN_OR_RETURN(auto source, file_io::open_parent(from));
  MARLOW_ASSIGN_OR_RETURN(auto target, file_io::open_parent(to));
  struct stat st {};
  if (::fstatat(source.dir.get(), source.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return tl::unexpected(errno);
  if (!S_ISREG(st.st_mode)) return tl::unexpected(file_io::kNotRegular);
  if (injected(FileStep::Rename)) return tl::unexpected(EIO);
  MARLOW_TRY(
      file_io::rename_at(source.dir.get(), source.name, target.dir.get(), target.name, true));
  // The rename is done; a folder that cannot be synced does not undo it.
  ::fsync(target.dir.get());
  return {};
}

tl::expected<void, std::string> sync_file(const std::filesystem::path& path) {
  auto fd = file_io::open_for_reading(path);
  if (!fd) return tl::unexpected(std::move(fd.error()));
  if (injected(FileStep::Fsync)) return tl::unexpected(os_text(EIO));
  if (::fsync(fd->get()) != 0) return tl::unexpected(os_text(errno));
  return {};
}

std::size_t remove_interrupted_writes(int dir) {
  std::size_t removed = 0;
  const auto listed = file_io::entries(dir);
  if (!listed) return 0;
  for (const auto& entry : *listed) {
    if (entry.type != std::filesystem::file_type::regular || !temporary_name(entry.name)) continue;
    if (file_io::remove_at(dir, entry.name)) ++removed;
  }
  return removed;
}

}  // namespace fin_core
